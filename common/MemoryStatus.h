// The memory figures the program's guards read: how full the commit limit
// (the page file's counterpart) is, and the memory snapshot that a fatal
// fetch error reports. Both come from the same counter files, which a test
// may point elsewhere to play a machine whose memory is full. The
// environment may name them too (OV_MEMINFO, OV_OVERCOMMIT_MEMORY), so that
// every program a test run starts reads the memory the run says.
//
// Any thread may read the figures; SetMemoryStatusFiles is called before any
// worker thread runs. A failed read sets the calling thread's last error.
#pragma once

#include "platform/shell/SystemInfo.h"

#include <QString>

// Percent of the commit limit in use, or -1 when it cannot be read. Any thread.
int GetPageFileUsagePercent();
// The memory figures, read from the same counter files as the page-file
// measure; false with the thread's last error set when they cannot be
// read. Any thread.
bool GetMemoryStatus(shell::MEMORYSTATUSEX& status);
// Points the page-file measure at other memory counter files in place of
// /proc/meminfo and /proc/sys/vm/overcommit_memory; an empty meminfo path
// restores those the environment names, or the system's. Call before any
// worker thread runs.
void SetMemoryStatusFiles(const QString& meminfoPath, const QString& overcommitPath);
