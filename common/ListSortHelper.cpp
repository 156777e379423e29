/*
 * Sorts a list's rows by lending each row a pointer to a record that holds its column text and its
 * own item data. The constructor swaps the pointers in, Sort compares through them, and the
 * destructor puts the data back.
 */
#include "common/ListSortHelper.h"

#include "platform/ui/ListCtrl.h"

CListSortHelper::CListSortHelper(CListCtrl* pList, int nColumn) : m_pList(pList), m_nColumn(nColumn)
{
    if (!m_pList)
        return;
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
    {
        auto item = std::make_unique<CListSortItem>();
        item->m_lParam = m_pList->GetItemData(i);
        item->m_strText = m_pList->GetItemText(i, m_nColumn);
        m_pList->SetItemData(i, reinterpret_cast<std::intptr_t>(item.get()));
        // Moving the unique_ptr leaves the record at its address, so the pointer already given to
        // the row stays valid.
        m_items.push_back(std::move(item));
    }
}

CListSortHelper::~CListSortHelper()
{
    if (!m_pList)
        return;
    for (int i = 0; i < m_pList->GetItemCount(); ++i)
    {
        // The record is found through the row, not through its place in m_items, because sorting
        // has changed the order of the rows.
        const auto* item = reinterpret_cast<const CListSortItem*>(m_pList->GetItemData(i));
        if (item)
            m_pList->SetItemData(i, item->m_lParam);
    }
}

void CListSortHelper::Sort(bool bAscending)
{
    if (!m_pList)
        return;
    m_pList->SortItems(
        [bAscending](std::intptr_t first, std::intptr_t second)
        {
            const auto* a = reinterpret_cast<const CListSortItem*>(first);
            const auto* b = reinterpret_cast<const CListSortItem*>(second);
            // Descending order swaps the operands instead of reversing the list.
            return bAscending ? QString::compare(a->m_strText, b->m_strText, Qt::CaseInsensitive)
                              : QString::compare(b->m_strText, a->m_strText, Qt::CaseInsensitive);
        });
}
