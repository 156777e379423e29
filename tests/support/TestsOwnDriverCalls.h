// A test's own driver calls (a fixture's direct ODBC set-up and reads) are
// not the window's: made inside a TestsOwnDriverCalls scope they are not
// recorded by the check of WindowThreadDriverCheck.h. Only test code may run
// inside the scope. Scopes nest; without the check installed they do
// nothing. Any thread.
#pragma once

namespace testsupport
{
class TestsOwnDriverCalls
{
public:
    TestsOwnDriverCalls();
    ~TestsOwnDriverCalls();
    TestsOwnDriverCalls(const TestsOwnDriverCalls&) = delete;
    TestsOwnDriverCalls& operator=(const TestsOwnDriverCalls&) = delete;

    // What the check installs: called as the outermost scope on the
    // watched thread begins (true) and ends (false).
    using Hook = void (*)(bool begins);
    static void InstallHook(Hook hook);

private:
    bool m_bOuter = false;
};
} // namespace testsupport
