// Handing the room a finished fetch freed back to the system, on the
// fetch's own thread. Any thread.
#pragma once

// Values read in one run from which the run's worker gives the room back:
// a driver's blocks go by value, so a few wide rows count as many narrow.
constexpr long kReturnFreedMemoryValues = 100000;

// Whether a run should give the room back: it read many values, or it
// ended before the last row (stopped, failed, or cut at the maximum rows),
// when the driver may have read far more rows than the run did.
bool ShouldReturnFreedMemory(long nValuesRead, bool bEndedEarly);

// Gives the allocator's free room back to the system. Some drivers read a
// whole result into many small blocks before the first row is fetched; the
// allocator keeps them apart when they are freed and merges them at the
// next large free, which would then be the connection's close on the
// window's thread, stopping it for a noticeable time at a million rows.
// Called by the worker after its recordset is closed, before it reports
// the run done, so that the merge happens here instead.
void ReturnFreedMemory();

// Merges the small blocks this thread's heap holds freed but apart (the
// allocator's fast bins) into free room, now. They stay apart until the next
// large allocation or free merges them all, which takes that call time in
// proportion to how many piled up: a window freeing tens of thousands of
// widgets in slices calls this after each slice, so that each slice pays
// for its own frees, not the last free (or a menu's first allocation) for
// all of them. Costs what the blocks freed since the last merge take.
void MergeFreedBlocks();
