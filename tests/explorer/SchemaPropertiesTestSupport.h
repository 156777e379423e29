// Helpers of the schema properties sheet's tests: opening the sheet the way
// a user does (the node's popup item), reading its tabs, name selector and
// list rows, and closing it by its keys. Test main thread only.
#pragma once

#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"
#include "tests/explorer/ExplorerTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTabWidget>

#include <string>
#include <vector>

namespace explorertest
{
inline std::vector<std::string> TabCaptions(const CPropertySheet& sheet)
{
    std::vector<std::string> captions;
    for (int i = 0; i < sheet.GetPageCount(); ++i)
        captions.push_back(sheet.GetPage(i)->GetCaption().toStdString());
    return captions;
}

// The name selector's item texts.
inline std::vector<std::string> ComboItems(const CComboBoxEx* combo)
{
    std::vector<std::string> items;
    if (!combo)
        return items;
    for (int i = 0; i < combo->GetCount(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

// The list's rows, cells joined by '|'.
inline std::vector<std::string> ListRows(const CListCtrl* list)
{
    std::vector<std::string> rows;
    if (!list)
        return rows;
    for (int row = 0; row < list->GetItemCount(); ++row)
    {
        QStringList cells;
        for (int col = 0; col < list->GetColumnCount(); ++col)
            cells.append(list->GetItemText(row, col));
        rows.push_back(cells.join(QLatin1Char('|')).toStdString());
    }
    return rows;
}

// Clicks the list's column heading with the mouse.
inline void ClickHeader(CListCtrl* list, int column)
{
    QHeaderView* header = list->header();
    const QPoint at(header->sectionViewportPosition(column) + 3, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
}

// Opens the tab of the page, as a click on it does.
inline void ClickTab(CSchemaPropertiesSheet* sheet, const CPropertyPage& page)
{
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    const int index = sheet->GetPageIndex(&page);
    ASSERT_GE(index, 0) << page.GetCaption().toStdString();
    tabs->setCurrentIndex(index);
    QApplication::processEvents();
}

// Moves the name selector to the item with the arrow keys, as a user does,
// which runs the page's selection handler at each step.
inline void ChooseItem(CComboBoxEx* combo, int index)
{
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(index >= 0 && index < combo->GetCount());
    while (combo->GetCurSel() < index)
        SendKey(combo, Qt::Key_Down);
    while (combo->GetCurSel() > index)
        SendKey(combo, Qt::Key_Up);
    QApplication::processEvents();
}
} // namespace explorertest
