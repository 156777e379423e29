// Helpers that drive report-style list controls the same way throughout the
// program: a row inserted from one text, the copy of a row, the place of a
// keyboard context menu and the test for several selected rows.
//
// A row text (ListRowText) holds the fields of one row in order; every field,
// the last one included, ends with '|'. Field 0 is the item's text, field k
// the text of column k; text after the last '|' is ignored and an empty field
// gives an empty cell.
//
// UI thread only. None keeps state; a null list is allowed where it says so.
// CopyListRowToClipboard never throws; the others pass a failure of the
// string class (std::bad_alloc) to the caller.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class CListCtrl;

// The row text of the fields. A field cannot hold '|', so each '|' inside a
// field becomes U+00A6 (the broken bar), which keeps the cells in their
// columns.
QString ListRowText(const QStringList& fields);

// Inserts the row at nIndex (-1: at the end) with image nImage (-1: none).
// Answers the new row's index, or -1 when the text holds no '|', the list is
// null or the insertion fails. Fields beyond the list's columns are dropped.
int InsertListRow(const QString& row, CListCtrl* pList, int nImage = -1, int nIndex = -1);

// Puts the first selected row on the clipboard as plain text: every column's
// text followed by a tab, then white space cut at the right end (so no
// trailing tab and no empty trailing cells). Without a selected row the
// clipboard gets an empty text. Failures leave the clipboard as it was.
void CopyListRowToClipboard(CListCtrl* pList);

// A point from the mouse (anything but (-1, -1)) stays as it is. For (-1, -1)
// (the keyboard's menu key) the point becomes, in screen coordinates, the
// centre of the first selected row (its width cut to the list's), or the
// centre of the list when no row is selected or that centre lies outside it.
void GetListContextMenuPoint(QPoint& point, CListCtrl* pList);

// True when the list exists and at least two rows are selected.
bool HasMultipleSelection(const CListCtrl* pList);

// Runs sizeColumns with the width of the list's client area now, and once
// more when the list is first shown: a list whose dialog has not been laid
// out yet has no size of its own, so widths taken from it then are far too
// narrow. A shown list is sized at once only.
void SizeColumnsOnceShown(CListCtrl* pList, std::function<void(int nClientWidth)> sizeColumns);
