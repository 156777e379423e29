// Fails every test of a test program in which a database driver was
// entered on the window's thread (the thread that runs main, where the
// tests make their windows): the window's thread makes no driver call,
// whatever a test has it do. A test area installs it once, at start-up,
// from a source file of its own; it routes the driver manager's entry
// points through the watch of DriverEntryWatch.h, so the area's program
// must export them (--export-dynamic-symbol=SQL*, tests/CMakeLists.txt).
// A fixture's own driver calls are left out (TestsOwnDriverCalls.h).
// It is on when OV_WATCH_WINDOW_THREAD=1 is set: some tests of these areas
// still make driver calls on the thread that runs main (their own, or
// the program's), which have yet to move off it.
#pragma once

namespace testsupport
{
// With OV_WATCH_WINDOW_THREAD=1: names the calling thread as the window's
// and adds the check after each test; answers whether it did. Call it on
// the thread that runs main.
bool CheckDriverEntriesOnWindowThread();
} // namespace testsupport
