/*
 * Checks the helpers that insert, read, select, search and clear items of an image combo box, and
 * the one that fits the width of its drop-down list. Most tests build a fresh combo, load it
 * through Fill and compare both the helper's return value and the combo's selection afterwards. An
 * index of -1 stands for no item in results and selections, but means append when inserting.
 */
#include "common/ImageComboBoxEx.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>

#include <initializer_list>

namespace
{
void Fill(CComboBoxEx& combo, std::initializer_list<const char*> texts)
{
    // The data values count up from 10, so each item gets its own and none is the 0 that a failed
    // read returns.
    std::intptr_t data = 10;
    for (const char* text : texts)
        ASSERT_GE(InsertComboBoxExItem(QString::fromUtf8(text), 0, combo, -1, data++), 0);
}
} // namespace

TEST(ImageComboBoxEx, StartsWithNoFittedWidth)
{
    CImageComboBoxEx combo;
    EXPECT_EQ(combo.m_nDroppedWidth, -1);
}

TEST(ImageComboBoxEx, InsertKeepsTextImageAndData)
{
    CImageComboBoxEx combo;
    EXPECT_EQ(InsertComboBoxExItem(QStringLiteral("master"), 3, combo, -1, 100), 0);
    // Inserting at 0 pushes "master" down to index 1, which is why the reads below look for it
    // there.
    EXPECT_EQ(InsertComboBoxExItem(QStringLiteral("model"), 4, combo, 0, 200), 0);
    // Index 7 lies past the end; the item is refused with -1, not appended.
    EXPECT_EQ(InsertComboBoxExItem(QStringLiteral("x"), 0, combo, 7, 0), -1);

    QString text;
    GetComboBoxExItemText(text, combo, 1);
    EXPECT_EQ(text, QStringLiteral("master"));
    EXPECT_EQ(GetComboBoxExItemData(combo, 0), 200);
    COMBOBOXEXITEM item;
    // The mask names the fields GetItem is to fill. One image number was passed on insert, and it
    // must come back as both the normal and the selected image.
    item.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iItem = 1;
    ASSERT_TRUE(combo.GetItem(&item));
    EXPECT_EQ(item.iImage, 3);
    EXPECT_EQ(item.iSelectedImage, 3);
}

TEST(ImageComboBoxEx, ReadingAnItemThatIsNotThereGivesEmptyAndZero)
{
    CImageComboBoxEx combo;
    Fill(combo, {"only"});
    // These are one before the first item, one just past the last, and one far beyond.
    for (int index : {-1, 1, 50})
    {
        SCOPED_TRACE(index);
        QString text = QStringLiteral("stale");
        GetComboBoxExItemText(text, combo, index);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(GetComboBoxExItemData(combo, index), 0);
    }
}

TEST(ImageComboBoxEx, LongTextsAreReadCutTo519Characters)
{
    CImageComboBoxEx combo;
    const QString longText(700, QLatin1Char('n'));
    ASSERT_EQ(InsertComboBoxExItem(longText, 0, combo, -1, 0), 0);
    QString text;
    GetComboBoxExItemText(text, combo, 0);
    EXPECT_EQ(text, longText.left(COMBOBOXEX_TEXT_MAX - 1));
    // A select by the whole text therefore cannot find it.
    EXPECT_EQ(SelectComboBoxExItem(combo, longText), -1);
    EXPECT_EQ(SelectComboBoxExItem(combo, longText.left(519)), 0);
}

TEST(ImageComboBoxEx, SelectMatchesTheWholeTextIgnoringCase)
{
    const struct
    {
        const char* text;
        // Case is ignored letter by letter, so "Straße" finds "straße" but "STRASSE", one letter
        // longer, does not. The start of an item's text, or an empty text, is no match.
        int selected;
    } cases[] = {{"Northwind", 1}, {"NORTHWIND", 1}, {"northwind", 1}, {"pubs", 0}, {"Straße", 2},
                 {"STRASSE", -1},  {"north", -1},    {"", -1},         {"ÉCOLE", 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CImageComboBoxEx combo;
        Fill(combo, {"pubs", "Northwind", "straße", "école"});
        combo.SetCurSel(0);
        EXPECT_EQ(SelectComboBoxExItem(combo, QString::fromUtf8(c.text)), c.selected);
        // No match leaves the selection as it was.
        EXPECT_EQ(combo.GetCurSel(), c.selected < 0 ? 0 : c.selected);
    }
}

TEST(ImageComboBoxEx, FindNextMovesByFirstLetterAndWraps)
{
    const struct
    {
        const char* name;
        int selectedBefore;
        const char* typed;
        int found;
        int selectedAfter;
    } cases[] = {
        {"from beta to Bravo", 1, "b", 2, 2},
        {"from Bravo wraps to beta", 2, "b", 1, 1},
        {"upper case typed", 1, "B", 2, 2},
        {"nothing selected starts at the top", -1, "b", 1, 1},
        {"only the current item starts with it", 0, "a", 0, 0},
        {"no item starts with it", 1, "z", -1, 1},
        {"more than one character never matches", 1, "br", -1, 1},
        {"more than one character from nothing", -1, "Alpha", -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CImageComboBoxEx combo;
        Fill(combo, {"Alpha", "beta", "Bravo"});
        combo.SetCurSel(c.selectedBefore);
        EXPECT_EQ(FindNextComboBoxExItem(combo, QString::fromUtf8(c.typed)), c.found);
        EXPECT_EQ(combo.GetCurSel(), c.selectedAfter);
    }
}

TEST(ImageComboBoxEx, FindNextOnAnEmptyComboFindsNothing)
{
    CImageComboBoxEx combo;
    EXPECT_EQ(FindNextComboBoxExItem(combo, QStringLiteral("a")), -1);
}

TEST(ImageComboBoxEx, ClearSelectionLeavesNoItemSelectedAndTheItemsAsTheyWere)
{
    // An editable combo also shows text in its line edit, which has to be emptied along with the
    // selection.
    for (bool editable : {false, true})
    {
        SCOPED_TRACE(editable);
        CImageComboBoxEx combo;
        combo.setEditable(editable);
        Fill(combo, {"master", "model", "msdb"});
        combo.SetCurSel(1);
        ClearComboBoxExSelection(combo);
        EXPECT_EQ(combo.GetCurSel(), -1);
        ASSERT_EQ(combo.GetCount(), 3);
        EXPECT_EQ(combo.itemText(2), QStringLiteral("msdb"));
        if (editable)
        {
            EXPECT_TRUE(combo.lineEdit()->text().isEmpty());
        }
    }
}

TEST(ImageComboBoxEx, ClearSelectionKeepsAnItemThatIsOneBlankItself)
{
    // The helper's blank is found first when an item " " already exists; that
    // item goes and the helper's own stays, so the count is unchanged.
    CImageComboBoxEx combo;
    Fill(combo, {"a", " ", "b"});
    combo.SetCurSel(0);
    ClearComboBoxExSelection(combo);
    EXPECT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST(ImageComboBoxEx, FittedWidthIsTheWidestTextPlusBordersAndScrollBar)
{
    CImageComboBoxEx empty;
    const QStyle* style = empty.style();
    // Room is kept for a frame and a scroll bar on both sides. An empty combo gets exactly this
    // much, so its result checks the allowance by itself.
    const int allowance = 2 * (style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &empty) +
                               style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &empty));
    EXPECT_GT(allowance, 0);
    EXPECT_EQ(SetComboDroppedWidthToFit(empty), allowance);
    EXPECT_EQ(empty.m_nDroppedWidth, allowance);

    CImageComboBoxEx combo;
    // The combo is made only 40 pixels wide, so the expected width has to come from the texts and
    // not from the control.
    combo.resize(40, combo.sizeHint().height());
    Fill(combo, {"ab", "AdventureWorksDW2008R2", "x"});
    const QFontMetrics metrics(combo.font());
    // With items present, one average character width is added to the widest text before the
    // allowance.
    const int expected = metrics.horizontalAdvance(QStringLiteral("AdventureWorksDW2008R2")) +
                         metrics.averageCharWidth() + allowance;
    EXPECT_EQ(SetComboDroppedWidthToFit(combo), expected);
    EXPECT_EQ(combo.m_nDroppedWidth, expected);
    EXPECT_EQ(combo.GetDroppedWidth(), expected);
}
