/*
 * Counts open scopes per thread and calls the shared hook only at the outermost one's two ends.
 */
#include "tests/support/TestsOwnDriverCalls.h"

#include <atomic>

namespace testsupport
{
namespace
{
std::atomic<TestsOwnDriverCalls::Hook> g_hook{nullptr};
thread_local int t_depth = 0;
} // namespace

TestsOwnDriverCalls::TestsOwnDriverCalls()
{
    const Hook hook = g_hook.load();
    // The increment runs even without a hook, matching the destructor's decrement.
    m_bOuter = t_depth++ == 0 && hook;
    if (m_bOuter)
        hook(true);
}

TestsOwnDriverCalls::~TestsOwnDriverCalls()
{
    --t_depth;
    if (const Hook hook = g_hook.load(); m_bOuter && hook)
        hook(false);
}

void TestsOwnDriverCalls::InstallHook(Hook hook)
{
    g_hook = hook;
}
} // namespace testsupport
