// The table view of a flex-grid: a QTableView that can be asked to lay out
// its rows now, so that scrolling to a row just added works at once, and
// that takes rows added below its last one without laying out and painting
// again every cell it shows. UI thread only.
#pragma once

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace grid::detail
{

// The row header (the grid's fixed column). While the grid fixes its width,
// that width is its size hint: Qt's own hint measures the texts of the
// first and last hundred rows again each time rows are added.
class GridRowHeader : public QHeaderView
{
public:
    explicit GridRowHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(true);
    }

    QSize sizeHint() const override
    {
        if (minimumWidth() == maximumWidth())
            return {maximumWidth(), defaultSectionSize()};
        return QHeaderView::sizeHint();
    }
};

class GridView : public QTableView
{
public:
    explicit GridView(QWidget* parent) : QTableView(parent)
    {
        setVerticalHeader(new GridRowHeader(this));
        // Qt answers every change of the row count with a layout of the
        // whole view and a paint of every cell shown; a filling grid adds
        // rows several times a second, below the rows shown.
        QObject::disconnect(verticalHeader(), &QHeaderView::sectionCountChanged, this, nullptr);
        QObject::connect(verticalHeader(), &QHeaderView::sectionCountChanged, this,
                         [this](int oldCount, int newCount)
                         { OnRowCountChanged(oldCount, newCount); });
    }

    void LayOutNow()
    {
        executeDelayedItemsLayout();
        updateGeometries();
    }

private:
    void OnRowCountChanged(int oldCount, int newCount)
    {
        if (newCount < oldCount || oldCount <= 0)
        {
            rowCountChanged(oldCount, newCount);
            return;
        }
        // The rows shown stay as they were: the scroll bars take the new
        // count, and only new rows that come into sight are painted.
        updateGeometries();
        const int last = oldCount - 1;
        const int top = std::max(0, rowViewportPosition(last) + rowHeight(last));
        if (top < viewport()->height())
            viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }
};

} // namespace grid::detail
