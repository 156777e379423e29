// The cell storage of one flex-grid: Rows x Cols texts kept compactly, with
// no object per cell. Rows are grouped in blocks of 1024; a block holds one
// 32-bit position per row into its byte chunks, where the row's record keeps
// its cells in column order, each a length header followed by its
// characters, one byte each when every character fits in Latin-1 (so ASCII
// costs one byte), else two (UTF-16). Writing some cells of a row writes its
// record anew. Blocks are allocated only when a row of theirs is first
// written, so rows reserved through Rows cost nothing until they are filled.
// The blocks' bytes are pieces of one CellArena, handed out in the order a
// fill writes them.
//
// A sort does not move records: the store keeps the order of its rows as a
// map from row number to the record's place (4 bytes a row once any rows
// were reordered), and a reordering rewrites that map alone. A change of
// the column count or a shrink below the reordered rows puts the records
// in row order again and drops the map.
//
// Threads: every member may be called from any thread; `m_lock` guards all
// the state, and each call holds it only for the cells it touches. `Rows`,
// `Cols`, `RowsWritten` and `AcknowledgeChange` do without it, and
// TryTakeChangedRows never waits for it: the view's sync on the window's
// thread reads through them, and a
// fetch worker (a thread of low priority) that the system leaves waiting
// while it holds the lock would stop the window with it.
// `RowsWritten` is the high-water mark of written rows: the view shows no
// reserved row beyond it. The change callback is called with the lock held
// (it must only post work elsewhere); it is set and cleared by the owner.
// Throws std::length_error when one block's text would need more than 4095
// chunks (about 4 GB).
#pragma once

#include "platform/grid/detail/CellArena.h"

#include <QString>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace grid::detail
{

class CellStore
{
public:
    CellStore();
    ~CellStore();
    CellStore(const CellStore&) = delete;
    CellStore& operator=(const CellStore&) = delete;

    long Rows() const;
    long Cols() const;
    // Negative counts are taken as 0. Shrinking drops the cells beyond.
    void SetRows(long nRows);
    void SetCols(long nCols);
    long RowsWritten() const;

    // Out-of-range cells read as empty; writing one answers false.
    QString Text(long row, long col) const;
    bool SetText(long row, long col, const QString& text);
    // The texts of column col in rows first..last under one lock (a
    // sort's keys); out-of-range cells read as empty.
    std::vector<QString> ColumnTexts(long col, long first, long last) const;
    // Every cell of row `row` under one lock (a painted row); an
    // out-of-range row reads as Cols empty texts.
    void RowTexts(long row, std::vector<QString>& texts) const;

    // Writes texts into row `row` from column `firstCol` on, under one
    // lock, so a reader sees the row whole or not at all.
    bool SetRowTexts(long row, long firstCol, const QString* texts, long count);

    // Reorders rows [first, first + order.size()): the row at first + i
    // receives the row that was at order[i] (absolute row numbers). An
    // order that is not a permutation of those rows copies rows instead.
    void ReorderRows(long first, const std::vector<long>& order);

    // Bytes held by the storage (indexes, bookkeeping, and the arena's
    // pieces, freed ones included until their mapping is given back).
    std::size_t MemoryBytes() const;

    // A function every store calls as its destruction begins, on the thread
    // that destroys it (null: none); for tests that check where and whether
    // stores are freed.
    using DestroyHook = void (*)();
    static void SetDestroyHook(DestroyHook hook);

    void SetChangeCallback(std::function<void()> onChange);
    // Called by the owner once it has consumed a change notification; the
    // next change notifies again.
    void AcknowledgeChange();
    // The rows whose cells changed since the last call (last may be
    // LONG_MAX: every row); false when none did.
    bool TakeChangedRows(long& first, long& last);
    // As TakeChangedRows into bChanged, but false at once, nothing taken,
    // while another thread holds the store (ask again later).
    bool TryTakeChangedRows(long& first, long& last, bool& bChanged);

    // A function called by every row write while it still holds the store
    // (null: none); for tests that hold a writer there.
    using WriteHook = void (*)();
    static void SetWriteHookForTesting(WriteHook hook);

private:
    struct Block;

    Block* BlockFor(long row, bool create);
    void StoreRowLocked(long row, long firstCol, const QString* texts, long count);
    QString TextLocked(long row, long col) const;
    void RebuildLocked(long nCols, const std::vector<long>* order, long first);
    // The place of row `row`'s record (the row itself while no map is kept).
    long PlaceOf(long row) const
    {
        return row >= 0 && std::size_t(row) < m_places.size() ? long(m_places[std::size_t(row)])
                                                              : row;
    }
    bool IsPermutation(long first, const std::vector<long>& order) const;
    void NotifyLocked();
    bool TakeChangedRowsLocked(long& first, long& last);
    // Copies the counts read without the lock.
    void PublishCountsLocked();
    void MarkChangedLocked(long first, long last);

    mutable std::mutex m_lock;
    // Written under the lock, read without it: the window's idle updates
    // ask for the row count often and must not wait behind a worker that
    // reads or moves a million rows.
    std::atomic<long> m_nRows{0};
    long m_nCols = 0;
    long m_nRowsWritten = 0;
    // Holds the blocks' chunks, so it outlives them.
    CellArena m_arena;
    std::vector<std::unique_ptr<Block>> m_blocks;
    // Row number to record place for the rows below its size; empty while
    // rows are in the order of their records.
    std::vector<std::uint32_t> m_places;
    // The cell read last, where the next read of its row may walk on from;
    // cleared by every write.
    struct ReadPlace
    {
        long row = -1;
        long col = 0;
        const char* cell = nullptr;
    };
    mutable ReadPlace m_read;
    std::size_t m_lastAppendBlock = SIZE_MAX;
    // The first chunk size of the next block a fill reaches.
    std::size_t m_nBlockBytesHint = 0;
    std::atomic<long> m_nColsSeen{0};
    std::atomic<long> m_nRowsWrittenSeen{0};
    std::atomic<bool> m_bNotifyPending{false};
    // The changed rows not yet taken; empty while last < first.
    long m_nChangedFirst = LONG_MAX;
    long m_nChangedLast = -1;
    std::function<void()> m_onChange;
};

} // namespace grid::detail
