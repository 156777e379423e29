// The column header of a flex-grid view: a QHeaderView that draws the
// control's sort mark (SetSortMark) on one section. The mark is the
// control's own state, set only when the control is told so; Qt's own
// sort indicator, which a header click flips, stays hidden and unused.
// UI thread only.
#pragma once

#include <QHeaderView>
#include <QStyleOptionHeader>

namespace grid::detail
{

class GridHeader : public QHeaderView
{
public:
    explicit GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true);
    }

    // Section (view column) carrying the mark, -1 for none.
    void SetMark(int section, bool bAscending)
    {
        if (section == m_nSection && bAscending == m_bAscending)
            return;
        m_nSection = section;
        m_bAscending = bAscending;
        viewport()->update();
    }
    int MarkSection() const { return m_nSection; }
    bool MarkAscending() const { return m_bAscending; }

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->sortIndicator = MarkIndicator(logicalIndex);
    }

public:
    // What the section draws: an arrow pointing up (SortUp) over an
    // ascending column, down over a descending one, as the user reads a
    // sort mark.
    QStyleOptionHeader::SortIndicator MarkIndicator(int logicalIndex) const
    {
        return logicalIndex != m_nSection ? QStyleOptionHeader::None
               : m_bAscending             ? QStyleOptionHeader::SortUp
                                          : QStyleOptionHeader::SortDown;
    }

private:
    int m_nSection = -1;
    bool m_bAscending = true;
};

} // namespace grid::detail
