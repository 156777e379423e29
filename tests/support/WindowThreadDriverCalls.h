// What a test's window thread (the thread that runs main, where the tests
// make their windows) asked of a database driver from the moment a
// WindowThreadDriverCalls is made: the driver manager's entry points, by
// name, in order. The test program must route them through the watch
// (DriverEntryWatch.h). Test main thread only.
#pragma once

#include "platform/ado/DriverCall.h"
#include "tests/support/DriverEntryWatch.h"

#include <string>
#include <vector>

namespace testsupport
{
class WindowThreadDriverCalls
{
public:
    WindowThreadDriverCalls() : m_bWatched(DriverEntryWatchInstalled())
    {
        ADODB::RegisterWindowThread();
        ADODB::TakeDriverEntriesOnWindowThread();
    }

    // Whether the entry points are watched at all; without it Take always
    // answers nothing.
    bool Watched() const { return m_bWatched; }

    // The entry points reached since the last Take (or the start), joined
    // by spaces.
    static std::string Take()
    {
        std::string text;
        for (const std::string& name : ADODB::TakeDriverEntriesOnWindowThread())
            text += (text.empty() ? "" : " ") + name;
        return text;
    }

private:
    bool m_bWatched;
};
} // namespace testsupport
