// Sorting a list by one column's text: both directions without regard to
// case, numbers as text, the rows' own item data moving with them and
// given back, and an empty list.
#include "common/ListSortHelper.h"

#include "common/ListHelpers.h"
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
class ListSortHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
        m_list.InsertColumn(1, "Size", LVCFMT_LEFT, 80);
    }

    // Adds rows of (name, size), each with its own item data 100 + its place.
    void AddRows(const QStringList& rows)
    {
        for (const QString& row : rows)
        {
            const int nItem = InsertListRow(row, &m_list);
            m_list.SetItemData(nItem, 100 + nItem);
        }
    }

    QStringList Column(int nColumn) const
    {
        QStringList texts;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            texts << m_list.GetItemText(i, nColumn);
        return texts;
    }

    CListCtrl m_list;
};
} // namespace

TEST_F(ListSortHelperTest, SortsByOneColumnsTextEitherWayWithoutRegardToCase)
{
    AddRows({"b|9|", "A|10|", "c|2|"});
    const struct
    {
        int column;
        bool ascending;
        QStringList names;
    } cases[] = {
        {0, true, {"A", "b", "c"}},
        {0, false, {"c", "b", "A"}},
        // Numbers sort as text: "10" before "2" before "9".
        {1, true, {"A", "c", "b"}},
        {1, false, {"b", "c", "A"}},
    };
    // Each row's own data, by its name, as it was put in.
    const std::map<QString, std::intptr_t> data = {{"b", 100}, {"A", 101}, {"c", 102}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.column) + (c.ascending ? " ascending" : " descending"));
        {
            CListSortHelper sorter(&m_list, c.column);
            sorter.Sort(c.ascending);
        }
        EXPECT_EQ(Column(0), c.names);
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            EXPECT_EQ(m_list.GetItemData(i), data.at(m_list.GetItemText(i, 0))) << i;
    }
}

TEST_F(ListSortHelperTest, EmptyListAndNullListSortWithoutEffect)
{
    {
        CListSortHelper sorter(&m_list, 0);
        sorter.Sort(true);
    }
    EXPECT_EQ(m_list.GetItemCount(), 0);
    CListSortHelper none(nullptr, 0);
    none.Sort(false);
}
