// With OV_WATCH_WINDOW_THREAD=1, every test of this area fails when a
// database driver was entered on the window's thread.
#include "tests/support/WindowThreadDriverCheck.h"

namespace
{
[[maybe_unused]] const bool g_checked = testsupport::CheckDriverEntriesOnWindowThread();
} // namespace
