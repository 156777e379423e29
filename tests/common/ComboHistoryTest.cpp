// The two ways a combo box's history is kept: one profile value per entry
// (most recent first, at most 21, a text used again moving to the top
// whatever its case) and one string of "<entry/>" pieces (the default
// history, at most 16 entries read, duplicates without regard to case
// dropped).
#include "common/ComboHistory.h"

#include "platform/registry/Profile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>

namespace
{
// Drives the combo history functions with real QComboBox objects and checks both the combo's items
// and what was stored. The fixture points the profile at a fixed key and name once, then gives
// each test its own section, so that stored values don't mix. Items reads a combo in order and
// Stored reads the numbered profile values in order, which lets one expected list check both. The
// history string test needs no section, since it passes its text directly.
class ComboHistoryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetRegistryKey(QStringLiteral("Velkora"));
        SetProfileName(QStringLiteral("Orvane (using ADO) 6.1"));
    }
    void SetUp() override { m_section = QStringLiteral("Test\\History%1").arg(++s_counter); }

    static QStringList Items(const QComboBox& combo)
    {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }

    // The stored values prefix_0, prefix_1, ... up to the first missing one.
    QStringList Stored(const QString& prefix) const
    {
        QStringList values;
        // The bound lies above the 21 entries the history may hold, so a surplus value would be
        // read and fail the size check instead of going unseen.
        for (int i = 0; i < 30; ++i)
        {
            const QString value =
                GetProfileString(m_section, prefix + QStringLiteral("_%1").arg(i), QString());
            if (value.isEmpty())
                break;
            values << value;
        }
        return values;
    }

    QString m_section;
    // Static because googletest builds a new fixture object for each test; a plain member would
    // restart at 0 and every test would get section Test\History1.
    static inline int s_counter = 0;
};
} // namespace

TEST_F(ComboHistoryTest, ProfileHistoryKeepsTheNewestFirstOnceWhateverTheCase)
{
    const struct
    {
        const char* name;
        QStringList before;
        QString text;
        QStringList after;
    } cases[] = {
        {"a text in another case moves to the top", {"ABC", "x"}, "abc", {"abc", "x"}},
        {"every copy goes", {"a", "b", "A", "c"}, "a", {"a", "b", "c"}},
        {"an empty text writes the list unchanged", {"p", "q"}, "", {"p", "q"}},
        {"a new text comes first", {"p"}, "new", {"new", "p"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Moves to a new section for each case. Otherwise a Find_2 left by the three-entry case
        // could be read as part of the two-entry list that follows.
        SetUp();
        QComboBox combo;
        combo.addItems(c.before);
        SaveComboHistoryToProfile(c.text, &combo, m_section, QStringLiteral("Find"));
        EXPECT_EQ(Items(combo), c.after);
        EXPECT_EQ(Stored(QStringLiteral("Find")), c.after);

        // Starts empty, so whatever it shows after loading came from the profile and not from the
        // combo that was saved.
        QComboBox reloaded;
        LoadComboHistoryFromProfile(QStringLiteral("Find"), &reloaded, m_section);
        EXPECT_EQ(Items(reloaded), c.after);
    }
}

TEST_F(ComboHistoryTest, ProfileHistoryHoldsTheTwentyOneNewest)
{
    QComboBox combo;
    // One save more than fits: the 22nd pushes out "text 1", leaving "text 22" down to "text 2".
    for (int i = 1; i <= 22; ++i)
        SaveComboHistoryToProfile(QStringLiteral("text %1").arg(i), &combo, m_section,
                                  QStringLiteral("Filter"));
    ASSERT_EQ(combo.count(), 21);
    const QStringList stored = Stored(QStringLiteral("Filter"));
    ASSERT_EQ(stored.size(), 21);
    EXPECT_EQ(stored.first(), QStringLiteral("text 22"));
    EXPECT_EQ(stored.last(), QStringLiteral("text 2"));
    EXPECT_FALSE(Items(combo).contains(QStringLiteral("text 1")));
}

TEST_F(ComboHistoryTest, HistoryStringReadsAndWritesItsPieces)
{
    QStringList twenty;
    QString twentyText;
    for (int i = 0; i < 20; ++i)
    {
        twenty << QStringLiteral("e%1").arg(i);
        twentyText += QStringLiteral("<e%1/>").arg(i);
    }
    const struct
    {
        const char* name;
        QString history;
        QStringList items;
    } cases[] = {
        {"empty: the default history", "  ", {",", "\t", "|", ";", "~", "aaa", "bbbb", "ZZZZZ"}},
        {"at most sixteen", twentyText, twenty.mid(0, 16)},
        {"a copy in another case is dropped", "<a/><A/>", {"a"}},
        {"no piece, no entry", "abc", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QComboBox combo;
        LoadComboHistory(&combo, c.history);
        EXPECT_EQ(Items(combo), c.items);
    }

    QComboBox combo;
    combo.addItems({",", "|"});
    EXPECT_EQ(SaveComboHistory(";", &combo), QStringLiteral("<;/><,/><|/>"));
    // The ";" in the result shows that the first call also put its text into the combo. "|" keeps
    // its last place here, whereas the profile history would move it to the top.
    EXPECT_EQ(SaveComboHistory("|", &combo), QStringLiteral("<;/><,/><|/>")) << "already there";
}
