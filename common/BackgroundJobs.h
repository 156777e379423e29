// Short jobs the window's thread hands off (joining a thread that is
// ending, ...), run by a few threads of the program's own. Making or
// detaching a thread on the window's thread waits on the C library's lock of
// its cache of thread stacks, which every other thread's start and end takes
// too: with fifty windows fetching, one such call stopped the window for most
// of a second. The helpers are made by a manager thread of their own, never
// by the caller; a job may block (a join): when no helper is free the manager
// makes one more, so a blocked job never holds up another. Helpers are kept
// for the program's life.
//
// StartBackgroundJobs makes the manager (at start-up; a first post makes it
// otherwise). PostBackgroundJob may be called from any thread; nothing here
// throws.
#pragma once

#include <functional>

void StartBackgroundJobs();
void PostBackgroundJob(std::function<void()> job);
