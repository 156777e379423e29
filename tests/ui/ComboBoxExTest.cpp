/*
 * Checks that CComboBoxEx keeps the Windows extended combo box's rules for positions, return
 * values, text limits, images, selection and dropped width on top of a Qt combo box. Items go in
 * through a COMBOBOXEXITEM whose mask names the fields in use, and come back through GetItem or
 * the Qt accessors. Each test builds its own control, so no state passes between them.
 */
#include "platform/ui/ComboBoxEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>

namespace
{
// Sets all four mask bits, so a test that wants no image passes -1 instead of leaving the field
// out.
COMBOBOXEXITEM Item(int index, const QString& text, int image, std::intptr_t data)
{
    COMBOBOXEXITEM item;
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = index;
    item.pszText = text;
    item.iImage = image;
    item.iSelectedImage = image;
    item.lParam = data;
    return item;
}

// A single flat colour lets a test tell from one pixel which icon it got.
QIcon Swatch(Qt::GlobalColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}
} // namespace

TEST(ComboBoxEx, InsertPlacesItemsAndRejectsPositionsPastTheEnd)
{
    CComboBoxEx combo;
    // Position -1 appends, and 0 puts "model" before "master" and "tempdb". Position 3 equals the
    // count at that point, so it is still valid and appends "msdb"; 5 is past the count of 4, and
    // -2 is no position at all.
    const struct
    {
        int position;
        const char* text;
        int result;
    } cases[] = {{-1, "master", 0}, {-1, "tempdb", 1},      {0, "model", 0},
                 {3, "msdb", 3},    {5, "nowhere", CB_ERR}, {-2, "nowhere", CB_ERR}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        COMBOBOXEXITEM item = Item(c.position, QString::fromLatin1(c.text), 0, 7);
        EXPECT_EQ(combo.InsertItem(&item), c.result);
    }
    ASSERT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.itemText(0), QStringLiteral("model"));
    EXPECT_EQ(combo.itemText(1), QStringLiteral("master"));
    EXPECT_EQ(combo.itemText(3), QStringLiteral("msdb"));
}

TEST(ComboBoxEx, GetItemReadsWhatTheMaskNamesAndCutsTheText)
{
    CComboBoxEx combo;
    COMBOBOXEXITEM in = Item(-1, QString(600, QLatin1Char('x')), 2, -42);
    ASSERT_EQ(combo.InsertItem(&in), 0);

    COMBOBOXEXITEM out;
    out.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    out.iItem = 0;
    // The limit includes a terminating null, so 519 of the 600 characters come back.
    out.cchTextMax = 520;
    ASSERT_TRUE(combo.GetItem(&out));
    EXPECT_EQ(out.pszText.size(), 519);
    EXPECT_EQ(out.iImage, 2);
    EXPECT_EQ(out.iSelectedImage, 2);
    EXPECT_EQ(out.lParam, -42);

    out.iItem = 1;
    EXPECT_FALSE(combo.GetItem(&out));
    // Position -1 means "append" to InsertItem but names no item when reading.
    out.iItem = -1;
    EXPECT_FALSE(combo.GetItem(&out));
}

TEST(ComboBoxEx, ImagesComeFromTheImageList)
{
    CComboBoxEx combo;
    COMBOBOXEXITEM first = Item(-1, QStringLiteral("a"), 1, 0);
    COMBOBOXEXITEM none = Item(-1, QStringLiteral("b"), -1, 0);
    COMBOBOXEXITEM beyond = Item(-1, QStringLiteral("c"), 9, 0);
    combo.InsertItem(&first);
    combo.InsertItem(&none);
    combo.InsertItem(&beyond);
    // The image index is kept even while there is no list, so setting the list later gives the
    // items already inserted their icons: index 1 takes the blue swatch, while -1 and 9 get none.
    EXPECT_TRUE(combo.itemIcon(0).isNull());
    combo.SetImageList({Swatch(Qt::red), Swatch(Qt::blue)});
    EXPECT_FALSE(combo.itemIcon(0).isNull());
    EXPECT_EQ(combo.itemIcon(0).pixmap(16, 16).toImage().pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_TRUE(combo.itemIcon(1).isNull());
    EXPECT_TRUE(combo.itemIcon(2).isNull());
}

TEST(ComboBoxEx, DeletingTheSelectedItemLeavesNoSelection)
{
    // An editable combo also holds text in its line edit, which has to be cleared along with the
    // selection.
    for (bool editable : {false, true})
    {
        SCOPED_TRACE(editable);
        CComboBoxEx combo;
        combo.setEditable(editable);
        for (const char* text : {"one", "two", "three"})
        {
            COMBOBOXEXITEM item = Item(-1, QString::fromLatin1(text), -1, 0);
            combo.InsertItem(&item);
        }
        EXPECT_EQ(combo.SetCurSel(1), 1);
        // The return value is the number of items left, here 2 of 3.
        EXPECT_EQ(combo.DeleteItem(1), 2);
        EXPECT_EQ(combo.GetCurSel(), -1);
        if (editable)
        {
            EXPECT_TRUE(combo.lineEdit()->text().isEmpty());
        }

        // Deleting another item keeps the selected one.
        combo.SetCurSel(1);
        // "one" and "three" remain with "three" selected at 1; removing "one" moves the selection
        // to 0, so the index changes but the item does not.
        EXPECT_EQ(combo.DeleteItem(0), 1);
        EXPECT_EQ(combo.GetCurSel(), 0);
        EXPECT_EQ(combo.currentText(), QStringLiteral("three"));
        EXPECT_EQ(combo.DeleteItem(4), CB_ERR);
    }
}

TEST(ComboBoxEx, SetCurSelOutsideTheItemsClearsTheSelection)
{
    CComboBoxEx combo;
    COMBOBOXEXITEM item = Item(-1, QStringLiteral("only"), -1, 0);
    combo.InsertItem(&item);
    EXPECT_EQ(combo.SetCurSel(0), 0);
    // A position past the end is an error and still drops the selection of item 0.
    EXPECT_EQ(combo.SetCurSel(3), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST(ComboBoxEx, DroppedWidthIsAtLeastTheControlsWidth)
{
    CComboBoxEx combo;
    combo.resize(120, combo.sizeHint().height());
    EXPECT_EQ(combo.SetDroppedWidth(300), 300);
    EXPECT_EQ(combo.GetDroppedWidth(), 300);
    // The control is 120 wide, so a request for 50 is raised to 120, while 300 above stands as
    // given.
    EXPECT_EQ(combo.SetDroppedWidth(50), 120);
    EXPECT_EQ(combo.SetDroppedWidth(-1), CB_ERR);
}
