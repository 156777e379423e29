// Sorting the grid shown in the results pane as the user does it: a click
// on a column's caption (real mouse events on the grid's header) and the
// four sort items of the grid menu, chosen through the menu's actions. It
// covers the items' labels and states in each menu state, the direction a
// second sort of the same column takes, the header's sort mark, selection
// sorts, grids that may not be sorted, and captions holding " >" or " <"
// that stay whole in the grid, its copies and its exports.
#include "platform/registry/Profile.h"
#include "platform/ui/Commands.h"
#include "results/HtmlTableWriter.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include <memory>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

const QString kLongCaption = QStringLiteral("a caption of forty characters, long one!");

// Captions with marks of their own, numbers as text, a date field, a long
// and an empty caption.
ResultSet People()
{
    return ResultSet{{"id", "name >", "born", "code <", kLongCaption, ""},
                     {{"3", "carol", "1999-12-31 23:59:59", "10", "x", "q"},
                      {"1", "Alice", "2024-02-29", "9", "y", "r"},
                      {"4", "", "", "100", "z", "s"},
                      {"2", "bob", "1999-12-31", "0", "w", "t"}}};
}

class GridSortViewTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(ShowGrid(People(), QString(), QString()));
        GridColumnKinds kinds;
        kinds.integers = {1};
        kinds.dates = {3};
        Grid()->Facts().SetColumnKinds(kinds);
    }

    CMSHFlexGrid* Grid() const { return WindowStateOf(*window).m_gridList.front(); }

    // The texts of column col, data rows top to bottom.
    QStringList Column(long col) const
    {
        QStringList texts;
        for (long row = 1; row < Control()->GetRows(); ++row)
            texts << Control()->GetTextMatrix(row, col);
        return texts;
    }

    // A press and release of button on the caption of column col, through
    // the header's viewport as the mouse delivers them.
    void ClickCaption(long col, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QHeaderView* header = Control()->View()->horizontalHeader();
        const int section = int(col - 1);
        const QPoint point(header->sectionViewportPosition(section) +
                               header->sectionSize(section) / 2,
                           header->height() / 2);
        const QPoint global = header->viewport()->mapToGlobal(point);
        QMouseEvent press(QEvent::MouseButtonPress, point, global, button, button, modifiers);
        QApplication::sendEvent(header->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, point, global, button, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(header->viewport(), &release);
        SettleEvents();
    }

    // The grid menu as a right click on the caption of column col opens it.
    std::unique_ptr<QMenu> MenuOnCaption(long col)
    {
        ClickCaption(col, Qt::RightButton);
        return std::unique_ptr<QMenu>(View()->GetContextMenu(false, QPoint()));
    }

    static QAction* Item(const std::unique_ptr<QMenu>& menu, UINT nID)
    {
        return menu ? testsupport::FindCommandItem(menu.get(), nID) : nullptr;
    }

    // Chooses the item nID of menu; false when it is missing or greyed.
    static bool Choose(const std::unique_ptr<QMenu>& menu, UINT nID)
    {
        QAction* item = Item(menu, nID);
        if (!item || !item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        return true;
    }
};

TEST_F(GridSortViewTest, CaptionClicksSortByTheColumnsKindAndReverseOnTheSameColumn)
{
    struct Step
    {
        const char* name;
        long col;
        QStringList column; // the clicked column afterwards
        int mark;
    };
    // The pane starts with a descending direction.
    const Step steps[] = {
        {"integer field, first click", 1, {"4", "3", "2", "1"}, flexSortMarkDescending},
        {"same caption again", 1, {"1", "2", "3", "4"}, flexSortMarkAscending},
        {"numbers in a text column", 4, {"0", "9", "10", "100"}, flexSortMarkAscending},
        {"and back", 4, {"100", "10", "9", "0"}, flexSortMarkDescending},
        {"date field with and without times",
         3,
         {"2024-02-29", "1999-12-31 23:59:59", "1999-12-31", ""},
         flexSortMarkDescending},
        {"and back, NULL first",
         3,
         {"", "1999-12-31", "1999-12-31 23:59:59", "2024-02-29"},
         flexSortMarkAscending},
        {"text without case, NULL first", 2, {"", "Alice", "bob", "carol"}, flexSortMarkAscending},
    };
    for (const Step& s : steps)
    {
        ClickCaption(s.col);
        EXPECT_EQ(Column(s.col), s.column) << s.name;
        EXPECT_EQ(Control()->GetSortMarkCol(), s.col) << s.name;
        EXPECT_EQ(Control()->GetSortMark(), s.mark) << s.name;
    }
    // Rows move whole: each name keeps its id, its row number and the rest.
    EXPECT_EQ(Column(1), (QStringList{"4", "1", "2", "3"}));
    EXPECT_EQ(Column(0), (QStringList{"3", "2", "4", "1"}));
    EXPECT_EQ(Column(6), (QStringList{"s", "r", "t", "q"}));
    // The captions never change; the mark is the header's.
    for (long col = 1; col <= 6; ++col)
        EXPECT_EQ(Control()->GetTextMatrix(0, col), People().captions.value(int(col - 1))) << col;
}

TEST_F(GridSortViewTest, CaptionClicksThatDoNotSort)
{
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"Ctrl held", [] {}, Qt::ControlModifier},
        {"Shift held", [] {}, Qt::ShiftModifier},
        {"Sort Column off", [] { WriteProfileInt("Options\\Results\\Grid", "Sort Column", 0); },
         Qt::NoModifier},
        {"the run still fills the grid",
         [&]
         {
             WindowStateOf(*window).m_bRunning = 1;
             WindowStateOf(*window).m_batchParams.m_pGrid = Grid();
         },
         Qt::NoModifier},
    };
    for (const Case& c : cases)
    {
        c.setUp();
        ClickCaption(1, Qt::LeftButton, c.modifiers);
        WindowStateOf(*window).m_bRunning = 0;
        WindowStateOf(*window).m_batchParams.m_pGrid = nullptr;
        WriteProfileInt("Options\\Results\\Grid", "Sort Column", 1);
        EXPECT_EQ(Column(1), (QStringList{"3", "1", "4", "2"})) << c.name;
        EXPECT_EQ(Control()->GetSortMarkCol(), -1) << c.name;
    }
    // The same click without any of them sorts.
    ClickCaption(1);
    EXPECT_EQ(Column(1), (QStringList{"4", "3", "2", "1"}));
}

using GridSortOneRowTest = resultstest::ResultWindowTest;

TEST_F(GridSortOneRowTest, OneDataRowIsNeverSorted)
{
    ASSERT_NO_FATAL_FAILURE(ShowGrid(ResultSet{{"n"}, {{"1"}}}, QString(), QString()));
    ASSERT_EQ(View()->m_pGrid->GetRows(), 2);
    CMSHFlexGridCtrl* control = View()->m_pGrid->GetControl();
    QHeaderView* header = control->View()->horizontalHeader();
    const QPoint point(header->sectionSize(0) / 2, header->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, point, header->viewport()->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    }
    SettleEvents();
    EXPECT_EQ(control->GetSortMarkCol(), -1);
    const std::unique_ptr<QMenu> menu(View()->GetContextMenu(false, QPoint()));
    for (const UINT nID : {ID_SORT_ASCENDING, ID_SORT_DESCENDING})
    {
        const QAction* item = testsupport::FindCommandItem(menu.get(), nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_FALSE(item->isEnabled()) << nID;
    }
}

TEST_F(GridSortViewTest, SortItemsAreLabelledAndOfferedAsTheMenuWasOpened)
{
    struct Label
    {
        const char* text;
        bool bEnabled;
    };
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QMenu>()> open;
        Label ascending, descending, selectionAscending, selectionDescending;
    };
    const Label greyedColumnAscending{"Sort &Ascending", false};
    const Label greyedColumnDescending{"Sort &Descending", false};
    const Label greyedSelectionAscending{"Sort Se&lection Ascending", false};
    const Label greyedSelectionDescending{"Sort Selec&tion Descending", false};
    const auto keyboard = [&](long row, long col, long rowSel, long colSel)
    {
        return [=, this]
        {
            Select(row, col, rowSel, colSel);
            return std::unique_ptr<QMenu>(View()->GetContextMenu(true, QPoint()));
        };
    };
    const Case cases[] = {
        {"caption holding \" >\"",
         [&] { return MenuOnCaption(2); },
         {"Sort 'name >' &Ascending", true},
         {"Sort 'name >' &Descending", true},
         greyedSelectionAscending,
         greyedSelectionDescending},
        {"caption of 40 characters",
         [&] { return MenuOnCaption(5); },
         {"Sort 'a caption of forty characters,...' &Ascending", true},
         {"Sort 'a caption of forty characters,...' &Descending", true},
         greyedSelectionAscending,
         greyedSelectionDescending},
        {"empty caption",
         [&] { return MenuOnCaption(6); },
         {"Sort &Ascending", true},
         {"Sort &Descending", true},
         greyedSelectionAscending,
         greyedSelectionDescending},
        {"keyboard on one cell", keyboard(2, 2, 2, 2), greyedColumnAscending,
         greyedColumnDescending, greyedSelectionAscending, greyedSelectionDescending},
        {"keyboard on several rows",
         keyboard(3, 4, 2, 2),
         greyedColumnAscending,
         greyedColumnDescending,
         {"Sort Se&lection by 'name >' Ascending", true},
         {"Sort Selec&tion by 'name >' Descending", true}},
        {"keyboard on several cells of one row", keyboard(2, 2, 2, 4), greyedColumnAscending,
         greyedColumnDescending, greyedSelectionAscending, greyedSelectionDescending},
        {"caption while the run fills the grid",
         [&]
         {
             WindowStateOf(*window).m_bRunning = 1;
             WindowStateOf(*window).m_batchParams.m_pGrid = Grid();
             return MenuOnCaption(2);
         },
         greyedColumnAscending, greyedColumnDescending, greyedSelectionAscending,
         greyedSelectionDescending},
        {"several rows while the run fills the grid",
         [&]
         {
             WindowStateOf(*window).m_bRunning = 1;
             WindowStateOf(*window).m_batchParams.m_pGrid = Grid();
             return keyboard(1, 3, 4, 3)();
         },
         greyedColumnAscending, greyedColumnDescending, greyedSelectionAscending,
         greyedSelectionDescending},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<QMenu> menu = c.open();
        WindowStateOf(*window).m_bRunning = 0;
        WindowStateOf(*window).m_batchParams.m_pGrid = nullptr;
        const std::pair<UINT, Label> expected[] = {
            {ID_SORT_ASCENDING, c.ascending},
            {ID_SORT_DESCENDING, c.descending},
            {ID_SORT_SELECTION_ASCENDING, c.selectionAscending},
            {ID_SORT_SELECTION_DESCENDING, c.selectionDescending},
        };
        for (const auto& [nID, label] : expected)
        {
            const QAction* action = Item(menu, nID);
            ASSERT_NE(action, nullptr) << c.name;
            EXPECT_EQ(action->text(), QString::fromUtf8(label.text)) << c.name << ": " << nID;
            EXPECT_EQ(action->isEnabled(), label.bEnabled) << c.name << ": " << nID;
        }
    }
}

TEST_F(GridSortViewTest, MenuSortsOfferOnlyTheOtherDirectionOfTheMarkedColumn)
{
    ASSERT_TRUE(Choose(MenuOnCaption(4), ID_SORT_ASCENDING));
    EXPECT_EQ(Column(4), (QStringList{"0", "9", "10", "100"}));
    EXPECT_EQ(Control()->GetSortMark(), flexSortMarkAscending);
    {
        const std::unique_ptr<QMenu> menu = MenuOnCaption(4);
        EXPECT_FALSE(Item(menu, ID_SORT_ASCENDING)->isEnabled());
        ASSERT_TRUE(Choose(menu, ID_SORT_DESCENDING));
    }
    EXPECT_EQ(Column(4), (QStringList{"100", "10", "9", "0"}));
    EXPECT_EQ(Control()->GetSortMark(), flexSortMarkDescending);
    {
        const std::unique_ptr<QMenu> menu = MenuOnCaption(4);
        EXPECT_FALSE(Item(menu, ID_SORT_DESCENDING)->isEnabled());
        EXPECT_TRUE(Item(menu, ID_SORT_ASCENDING)->isEnabled());
    }
    // Another column sorts in the direction asked; the first loses its mark.
    ASSERT_TRUE(Choose(MenuOnCaption(2), ID_SORT_DESCENDING));
    EXPECT_EQ(Column(2), (QStringList{"carol", "bob", "Alice", ""}));
    EXPECT_EQ(Control()->GetSortMarkCol(), 2);
    EXPECT_EQ(Control()->GetSortMark(), flexSortMarkDescending);
}

TEST_F(GridSortViewTest, SelectionSortsMoveOnlyTheSelectedRowsAndLeaveNoMark)
{
    // Rows 2..4 by column 4 ("9", "100", "0"), the anchor at the bottom right.
    Select(4, 5, 2, 4);
    std::unique_ptr<QMenu> menu(View()->GetContextMenu(true, QPoint()));
    ASSERT_TRUE(Choose(menu, ID_SORT_SELECTION_ASCENDING));
    EXPECT_EQ(Column(4), (QStringList{"10", "0", "9", "100"}));
    EXPECT_EQ(Column(1), (QStringList{"3", "2", "1", "4"}));
    EXPECT_EQ(Control()->GetSortMarkCol(), -1);

    // A marked column's selection sort takes the direction from its mark,
    // whichever item is chosen, and takes the mark off.
    // The click sorts in the direction the selection sort used.
    ClickCaption(1);
    ASSERT_EQ(Column(1), (QStringList{"1", "2", "3", "4"}));
    ASSERT_EQ(Control()->GetSortMark(), flexSortMarkAscending);
    Select(1, 1, 3, 1);
    menu.reset(View()->GetContextMenu(true, QPoint()));
    ASSERT_TRUE(Choose(menu, ID_SORT_SELECTION_ASCENDING));
    EXPECT_EQ(Column(1), (QStringList{"3", "2", "1", "4"}));
    EXPECT_EQ(Control()->GetSortMarkCol(), -1);
}

TEST_F(GridSortViewTest, AutoAdjustSizesAColumnAtItsFirstSortOnly)
{
    constexpr long kNarrow = 150; // twips: narrower than any text of the grid
    const auto narrow = [&]
    {
        for (long col = 0; col < Control()->GetCols(); ++col)
            Control()->SetColWidth(col, kNarrow);
        SettleEvents();
    };
    // Off: a sort leaves the widths alone.
    narrow();
    ClickCaption(2);
    EXPECT_EQ(Control()->GetColWidth(2), kNarrow);
    EXPECT_EQ(Control()->GetColWidth(0), kNarrow);

    // On: the first sort of a column sizes it and the row numbers, a later
    // sort of it does not, a selection sort never does.
    WindowStateOf(*window).m_bAutoAdjustColWidth = 1;
    narrow();
    ClickCaption(4);
    EXPECT_GT(Control()->GetColWidth(4), kNarrow);
    EXPECT_GT(Control()->GetColWidth(0), kNarrow);
    EXPECT_EQ(Control()->GetColWidth(2), kNarrow);
    narrow();
    ClickCaption(4);
    EXPECT_EQ(Control()->GetColWidth(4), kNarrow);
    EXPECT_EQ(Control()->GetColWidth(0), kNarrow);
    Select(1, 2, 4, 2);
    std::unique_ptr<QMenu> menu(View()->GetContextMenu(true, QPoint()));
    ASSERT_TRUE(Choose(menu, ID_SORT_SELECTION_ASCENDING));
    EXPECT_EQ(Control()->GetColWidth(2), kNarrow);
}

TEST_F(GridSortViewTest, CaptionsWithMarksStayWholeInCopiesAndExportsAfterASort)
{
    ClickCaption(2);
    ClickCaption(4);
    ASSERT_EQ(Control()->GetSortMarkCol(), 4);
    Select(1, 1, 2, 6);
    ASSERT_TRUE(ChooseFromMenu(ID_COPY_COLUMN_NAMES_AND_DATA));
    EXPECT_EQ(QApplication::clipboard()->text().section(QStringLiteral("\r\n"), 0, 0),
              QStringLiteral("id\tname >\tborn\tcode <\t") + kLongCaption + QStringLiteral("\t"));

    const QString table = ExportGridToHtmlTable(*View(), false);
    EXPECT_TRUE(table.contains(QStringLiteral("<TH align=\"left\">name &gt;</TH>")))
        << table.left(400).toStdString();
    EXPECT_TRUE(table.contains(QStringLiteral("<TH align=\"left\">code &lt;</TH>")))
        << table.left(400).toStdString();
}

} // namespace
