// The column header of a flex-grid view: a QHeaderView that draws the
// control's sort mark (SetSortMark) on one section. The mark is the
// control's own state, set only when the control is told so; Qt's own
// sort indicator, which a header click flips, stays hidden and unused.
// UI thread only.
#pragma once

#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

namespace grid::detail
{

// Pixels a section of header takes beyond its text's width to paint the
// text whole, with room for the sort mark when bWithMark: what the style
// keeps around the label, or what the header keeps itself when it elides a
// text, whichever is more.
inline int HeaderTextRoom(const QHeaderView* header, bool bWithMark)
{
    constexpr int kProbe = 10000;
    QStyleOptionHeader option;
    option.initFrom(header);
    option.state = QStyle::State_Raised | QStyle::State_Enabled;
    option.orientation = header->orientation();
    if (option.orientation == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    // The caption row is as high as the header, a row as its section.
    const int height = header->orientation() == Qt::Horizontal
                           ? std::max(header->height(), header->sizeHint().height())
                           : header->defaultSectionSize();
    option.rect = QRect(0, 0, kProbe, height);
    option.sortIndicator = bWithMark ? QStyleOptionHeader::SortDown : QStyleOptionHeader::None;
    QStyle* style = header->style();
    const QRect label = style->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    int headerRoom = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    if (bWithMark)
        headerRoom += style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    return std::max(kProbe - label.width(), headerRoom);
}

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
