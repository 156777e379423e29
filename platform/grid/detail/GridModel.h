// The table model between a flex-grid's cell store and its view. The view
// sees the scrollable cells only; the fixed row and column (the first of
// each) are its header texts. Row and column counts are the model's own
// copies, brought up to date on the user-interface thread by Sync: on the
// next turn of the event loop for changes made on that thread, within 100 ms
// for changes made by a worker, and never while redraw is off. Rows reserved
// beyond the rows written are never shown.
//
// A view asks for every cell of a row in turn, each for its text and its
// alignment; the model reads a row's cells under one store lock and keeps
// them until the event loop's next turn, a Sync, or a change made on the UI
// thread (DropRowCache). A Sync never waits for the store: it reads the
// counts without its lock, and while a worker holds the store it takes the
// changed rows at its next look. A worker's change reaches the view through
// the Sync that follows it.
//
// UI thread only; the store it reads may be written by any thread.
#pragma once

#include "platform/grid/detail/CellStore.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QTimer>

#include <climits>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace grid::detail
{

class GridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    GridModel(std::shared_ptr<CellStore> store, QObject* parent);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Every cell is selectable and enabled; counts the cells asked about.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // How many cells' flags the views have asked for: a paint asks for the
    // cells it shows, so a count near the row count means a paint walked
    // the whole grid.
    long FlagsAsked() const { return m_nFlagsAsked; }
    // How many row captions (the fixed column's texts) the views have read.
    long RowCaptionsAsked() const { return m_nRowCaptionsAsked; }

    void SetFixed(long nFixedRows, long nFixedCols);
    long FixedRows() const { return m_nFixedRows; }
    long FixedCols() const { return m_nFixedCols; }

    void SetRedraw(bool bRedraw);
    bool Redraw() const { return m_bRedraw; }

    // Brings the counts up to the store (when redraw is on).
    void Sync();

    // Grid alignment values (0..9) per grid column; 9 is general.
    void SetColAlignment(long col, int alignment);
    int ColAlignment(long col) const;

    void SetFixedColors(QColor back, QColor fore);

    // Turns a scrollable cell's kept text into the text the view shows;
    // without one the kept text shows.
    void SetDisplayText(std::function<QString(const QString&)> displayText);

    // Forgets the row read last; called after every change made on the UI
    // thread, which the next read must see.
    void DropRowCache();

    // Rows shown, counting the fixed rows.
    long ShownRows() const { return m_nShownRows; }
    long ShownCols() const { return m_nShownCols; }

signals:
    void Synced();

protected:
    bool event(QEvent* event) override;

private:
    void OnStoreChanged();
    // Tells the views that grid rows first..last (shown ones) changed.
    void RepaintRows(long first, long last);
    Qt::Alignment AlignmentOf(long col) const;
    // The text of a cell through the row read last.
    const QString& CellText(long row, long col) const;

    std::shared_ptr<CellStore> m_store;
    std::function<QString(const QString&)> m_displayText;
    QTimer m_timer;
    std::thread::id m_uiThread;
    long m_nFixedRows = 0;
    long m_nFixedCols = 0;
    long m_nShownRows = 0;
    long m_nShownCols = 0;
    // The rows shown before a sync that found the store held (-1: none).
    long m_nShownAtMiss = -1;
    bool m_bRedraw = true;
    std::vector<int> m_alignments;
    QColor m_fixedBack;
    QColor m_fixedFore;
    mutable long m_nCachedRow = -1;
    mutable std::vector<QString> m_cachedRow;
    mutable bool m_bDropPosted = false;
    mutable long m_nFlagsAsked = 0;
    mutable long m_nRowCaptionsAsked = 0;
};

} // namespace grid::detail
