// Sorting a report-style list by the text of one column, as a click on a
// column's heading does: a CListSortHelper made for the list and the
// column, its Sort with the wanted direction, then its end. Every column
// sorts as text without regard to case ("10" before "9"); equal texts keep
// no defined order.
//
// While a helper exists, each row's item data is the helper's own
// CListSortItem; the rows get their own data back when the helper ends, so
// nothing may read the rows' item data in between. UI thread only; a
// failure of the string class passes to the caller.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CListCtrl;

// What a row carries while it is sorted: its text in the sort column and
// its own item data, given back afterwards.
class CListSortItem
{
public:
    virtual ~CListSortItem() = default;

    QString m_strText;
    std::intptr_t m_lParam = 0;
};

class CListSortHelper
{
public:
    // Wraps every row of pList (not owned) with its text in column nColumn
    // (0: the item's own text). A null list sorts nothing.
    CListSortHelper(CListCtrl* pList, int nColumn);
    // Gives every row its own item data back.
    virtual ~CListSortHelper();
    CListSortHelper(const CListSortHelper&) = delete;
    CListSortHelper& operator=(const CListSortHelper&) = delete;

    void Sort(bool bAscending);

private:
    CListCtrl* m_pList;
    int m_nColumn;
    std::vector<std::unique_ptr<CListSortItem>> m_items;
};
