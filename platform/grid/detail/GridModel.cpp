#include "platform/grid/detail/GridModel.h"

#include "platform/grid/detail/StoreRelease.h"

#include "platform/ui/ThreadHandoff.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>
#include <utility>

namespace grid::detail
{

namespace
{

constexpr int kWorkerSyncMs = 100;
// How soon a sync that found the store held by a writer looks again.
constexpr int kBusyRetryMs = 20;

constexpr int kGeneralAlignment = 9;

QEvent::Type StoreChangedEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A change of the store, posted to the model's thread. An event of our own
// rather than a queued function: the thread that changed the store marks the
// hand-over at the event's address (ThreadHandoff.h), which a function
// queued inside Qt does not let it do.
class StoreChangedEvent : public QEvent
{
public:
    explicit StoreChangedEvent(bool fromUi) : QEvent(StoreChangedEventType()), m_fromUi(fromUi) {}
    bool FromUi() const { return m_fromUi; }

private:
    bool m_fromUi;
};

bool LooksNumeric(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

} // namespace

GridModel::GridModel(std::shared_ptr<CellStore> store, QObject* parent)
    : QAbstractTableModel(parent), m_store(std::move(store)), m_uiThread(std::this_thread::get_id())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &GridModel::Sync);
    m_store->SetChangeCallback([this] { OnStoreChanged(); });
}

GridModel::~GridModel()
{
    // Taking the store's lock here also waits out a worker inside the callback.
    m_store->SetChangeCallback({});
    // The model holds the store's last reference (the control's member goes
    // before the control's children), and freeing a big grid's cells is not
    // the window thread's work.
    ReleaseStore(std::move(m_store));
}

void GridModel::OnStoreChanged()
{
    auto* event = new StoreChangedEvent(std::this_thread::get_id() == m_uiThread);
    ui::ReleaseToReceiver(event);
    QCoreApplication::postEvent(this, event);
}

bool GridModel::event(QEvent* event)
{
    if (event->type() != StoreChangedEventType())
        return QAbstractTableModel::event(event);
    if (static_cast<const StoreChangedEvent*>(event)->FromUi())
        m_timer.start(0);
    else if (!m_timer.isActive())
        m_timer.start(kWorkerSyncMs);
    return true;
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const long header = std::min(m_nFixedRows, 1L);
    return int(std::max(0L, m_nShownRows - header));
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    const long header = std::min(m_nFixedCols, 1L);
    return int(std::max(0L, m_nShownCols - header));
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const long row = index.row() + std::min(m_nFixedRows, 1L);
    const long col = index.column() + std::min(m_nFixedCols, 1L);
    switch (role)
    {
    case Qt::DisplayRole:
        return m_displayText ? m_displayText(CellText(row, col)) : CellText(row, col);
    case Qt::TextAlignmentRole:
    {
        const int alignment = ColAlignment(col);
        if (alignment == kGeneralAlignment)
            return QVariant::fromValue(LooksNumeric(CellText(row, col))
                                           ? Qt::AlignRight | Qt::AlignVCenter
                                           : Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(AlignmentOf(col));
    }
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    ++m_nFlagsAsked;
    return QAbstractTableModel::flags(index);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const bool horizontal = orientation == Qt::Horizontal;
    if ((horizontal ? m_nFixedRows : m_nFixedCols) == 0)
        return {};
    switch (role)
    {
    case Qt::DisplayRole:
        if (horizontal)
            return CellText(0, section + std::min(m_nFixedCols, 1L));
        ++m_nRowCaptionsAsked;
        return m_store->Text(section + std::min(m_nFixedRows, 1L), 0);
    case Qt::BackgroundRole:
        return m_fixedBack.isValid() ? QVariant(m_fixedBack) : QVariant();
    case Qt::ForegroundRole:
        return m_fixedFore.isValid() ? QVariant(m_fixedFore) : QVariant();
    default:
        return {};
    }
}

const QString& GridModel::CellText(long row, long col) const
{
    if (row != m_nCachedRow)
    {
        m_store->RowTexts(row, m_cachedRow);
        m_nCachedRow = row;
        if (!m_bDropPosted)
        {
            m_bDropPosted = true;
            // The row is kept for the rest of this turn of the event loop.
            auto* self = const_cast<GridModel*>(this);
            QMetaObject::invokeMethod(
                self,
                [self]
                {
                    self->m_bDropPosted = false;
                    self->DropRowCache();
                },
                Qt::QueuedConnection);
        }
    }
    static const QString empty;
    return col >= 0 && std::size_t(col) < m_cachedRow.size() ? m_cachedRow[std::size_t(col)]
                                                             : empty;
}

void GridModel::DropRowCache()
{
    m_nCachedRow = -1;
    m_cachedRow.clear();
}

void GridModel::SetFixed(long nFixedRows, long nFixedCols)
{
    beginResetModel();
    m_nFixedRows = std::max(0L, nFixedRows);
    m_nFixedCols = std::max(0L, nFixedCols);
    endResetModel();
}

void GridModel::SetDisplayText(std::function<QString(const QString&)> displayText)
{
    m_displayText = std::move(displayText);
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void GridModel::SetRedraw(bool bRedraw)
{
    m_bRedraw = bRedraw;
    if (m_bRedraw)
        Sync();
}

void GridModel::Sync()
{
    DropRowCache();
    if (!m_bRedraw)
        return;
    m_store->AcknowledgeChange();
    const long rows = std::min(m_store->Rows(), m_store->RowsWritten());
    const long cols = m_store->Cols();
    // Only rows shown before this sync can show stale texts: rows added now
    // are painted as they arrive, and a reset repaints everything. A sync
    // that could not take the changed rows leaves them, and the rows shown
    // before it, to the next.
    long shownBefore = m_nShownRows;
    if (m_nShownAtMiss >= 0)
        shownBefore = std::min(shownBefore, m_nShownAtMiss);
    if (cols != m_nShownCols)
    {
        beginResetModel();
        m_nShownRows = rows;
        m_nShownCols = cols;
        endResetModel();
        shownBefore = 0;
    }
    else if (rows != m_nShownRows)
    {
        const long header = std::min(m_nFixedRows, 1L);
        const int before = rowCount();
        const int after = int(std::max(0L, rows - header));
        if (after > before)
        {
            beginInsertRows({}, before, after - 1);
            m_nShownRows = rows;
            endInsertRows();
        }
        else if (after < before)
        {
            beginRemoveRows({}, after, before - 1);
            m_nShownRows = rows;
            endRemoveRows();
        }
        else
            m_nShownRows = rows;
    }
    long first = 0;
    long last = 0;
    bool bChanged = false;
    if (!m_store->TryTakeChangedRows(first, last, bChanged))
    {
        // A writer holds the store: the changed rows are taken at the next
        // look, never waited for here.
        m_nShownAtMiss = shownBefore;
        if (!m_timer.isActive())
            m_timer.start(kBusyRetryMs);
    }
    else
    {
        m_nShownAtMiss = -1;
        if (bChanged)
            RepaintRows(first, std::min(last, shownBefore - 1));
    }
    emit Synced();
}

void GridModel::RepaintRows(long first, long last)
{
    if (last < first)
        return;
    // The fixed row is the column header; the view's rows follow it. The
    // signals name only the rows asked for: a header view walks every
    // section it is told about, which a million rows make slow.
    const long header = std::min(m_nFixedRows, 1L);
    if (first < header && columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    const long top = std::max(first, header) - header;
    const long bottom = std::min(last - header, long(rowCount()) - 1);
    if (bottom < top)
        return;
    if (columnCount() > 0)
        emit dataChanged(index(int(top), 0), index(int(bottom), columnCount() - 1));
    emit headerDataChanged(Qt::Vertical, int(top), int(bottom));
}

void GridModel::SetColAlignment(long col, int alignment)
{
    if (col < 0)
        return;
    if (std::size_t(col) >= m_alignments.size())
        m_alignments.resize(std::size_t(col) + 1, kGeneralAlignment);
    m_alignments[std::size_t(col)] = std::clamp(alignment, 0, kGeneralAlignment);
    Sync();
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::TextAlignmentRole});
}

int GridModel::ColAlignment(long col) const
{
    return col >= 0 && std::size_t(col) < m_alignments.size() ? m_alignments[std::size_t(col)]
                                                              : kGeneralAlignment;
}

Qt::Alignment GridModel::AlignmentOf(long col) const
{
    // Values run left, centre, right in threes; within each, top, centre, bottom.
    const int alignment = ColAlignment(col);
    static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return horizontal[alignment / 3] | vertical[alignment % 3];
}

void GridModel::SetFixedColors(QColor back, QColor fore)
{
    m_fixedBack = back;
    m_fixedFore = fore;
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

} // namespace grid::detail
