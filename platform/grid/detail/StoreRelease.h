// Hands a grid's cell store to a thread of its own to be freed. A grid of a
// million rows holds hundreds of megabytes in its store; giving them back
// (and the allocator's spare room after them) takes the freeing thread a
// noticeable time, which the window's thread must not spend when a grid is
// closed or replaced. The store goes when its last reference does, so every
// holder on the window's thread hands its reference here once nothing of it
// reads the store any more; whichever reference is dropped last is dropped on
// the freeing thread.
//
// The allocator's freed room is handed back (malloc_trim) once, when no store
// has come for a moment after the last free, not after each store: a closing
// window frees thousands one after another.
//
// The thread starts with the first hand-over and ends at program exit, after
// freeing what it still holds (the exit waits for it: the frees are finite
// and bounded by what the grids held). A hand-over during or after that exit
// frees on the caller's thread.
//
// Threads: ReleaseStore may be called from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace grid::detail
{

class CellStore;

void ReleaseStore(std::shared_ptr<CellStore> store);

// Owes a look at the allocator's free room once the frees have settled (as
// after a store): when it is much (32 MiB) and the process grew by as much
// since the last hand-back, it is handed back. For a window whose run or close freed what no grid
// held (a script's text, its messages), off the caller's thread.
void OfferFreedRoom();

// How much growth the look above counts as much.
void SetMuchFreedForTesting(std::size_t nBytes);

// Waits until every store handed over so far has been freed and the freed
// room handed back (without waiting for the frees to settle).
void WaitForStoreReleases();

// Keeps the freed room from being handed back while the token lives (a
// window deleting many widgets, whose frees would wait on the hand-back);
// the hand-back owed comes a moment after the last token goes. Any thread.
std::shared_ptr<void> HoldTrim();

// Whether the freed room is being handed back now (the allocator's locks
// are held by the walk): a caller about to free much waits for its end.
bool IsTrimming();

// Called on the freeing thread after each hand-back of freed room (still
// counted as under way while the hook runs).
void SetTrimHookForTesting(std::function<void()> hook);

// How long no store must come before the hand-back (300 ms unless set).
void SetTrimSettleForTesting(std::chrono::milliseconds settle);

} // namespace grid::detail
