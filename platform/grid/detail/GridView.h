// The table view of a flex-grid: a QTableView that can be asked to lay out
// its rows now, so that scrolling to a row just added works at once, and
// that takes rows added below its last one without laying out and painting
// again every cell it shows. While the user cannot see it (its window
// minimized, or the view hidden) rows added wait until it shows again: with
// many windows filling grids at once behind a minimized main window, each
// new block would otherwise cost its scroll bars and header work no one
// sees. UI thread only.
#pragma once

#include <QHeaderView>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <utility>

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
        // A minimized window gets no event its views see when it comes back,
        // so a view holding rows not yet taken in looks now and then.
        m_unseenRowsCheck.setInterval(200);
        QObject::connect(&m_unseenRowsCheck, &QTimer::timeout, this,
                         [this]
                         {
                             if (IsSeen())
                                 TakeInAddedRows();
                         });
    }

    void LayOutNow()
    {
        TakeInAddedRows();
        executeDelayedItemsLayout();
        updateGeometries();
    }

    // How many times rows added have been taken into the view's geometry
    // (scroll bars and row header).
    long RowGeometryUpdates() const { return m_nRowGeometryUpdates; }

    // The colour the lines between cells are drawn in (see GridLineStyle).
    QColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(const QColor& color)
    {
        if (color == m_gridLineColor)
            return;
        m_gridLineColor = color;
        viewport()->update();
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QTableView::showEvent(event);
        if (IsSeen())
            TakeInAddedRows();
    }

private:
    bool IsSeen() const { return isVisible() && !window()->isMinimized(); }

    void OnRowCountChanged(int oldCount, int newCount)
    {
        if (newCount < oldCount || oldCount <= 0)
        {
            m_nUnseenFrom = -1;
            m_unseenRowsCheck.stop();
            rowCountChanged(oldCount, newCount);
            return;
        }
        if (m_nUnseenFrom < 0)
            m_nUnseenFrom = oldCount;
        if (IsSeen())
            TakeInAddedRows();
        else if (!m_unseenRowsCheck.isActive())
            m_unseenRowsCheck.start();
    }

    void TakeInAddedRows()
    {
        m_unseenRowsCheck.stop();
        const int oldCount = std::exchange(m_nUnseenFrom, -1);
        if (oldCount <= 0)
            return;
        ++m_nRowGeometryUpdates;
        // The rows shown stay as they were: the scroll bars take the new
        // count, and only new rows that come into sight are painted.
        updateGeometries();
        const int last = oldCount - 1;
        const int top = std::max(0, rowViewportPosition(last) + rowHeight(last));
        if (top < viewport()->height())
            viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }

    QTimer m_unseenRowsCheck;
    QColor m_gridLineColor;
    int m_nUnseenFrom = -1; // the row count before rows not yet taken in
    long m_nRowGeometryUpdates = 0;
};

} // namespace grid::detail
