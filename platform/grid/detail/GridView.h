// The table view of a flex-grid: a QTableView that can be asked to lay out
// its rows now, so that scrolling to a row just added works at once.
// UI thread only.
#pragma once

#include <QTableView>

namespace grid::detail
{

class GridView : public QTableView
{
public:
    using QTableView::QTableView;

    void LayOutNow()
    {
        executeDelayedItemsLayout();
        updateGeometries();
    }
};

} // namespace grid::detail
