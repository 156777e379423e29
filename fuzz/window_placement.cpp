// Any text stored as the main window's placement: it is read as ten numbers
// or refused; what is read is stored back as text that reads the same; any
// ten numbers survive storing and reading; and the window is put back only
// on a rectangle that is what the numbers say and lies at least partly on
// the screen.
#include "app/WindowPlacement.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool Same(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b)
{
    return a.flags == b.flags && a.showCmd == b.showCmd &&
           std::memcmp(a.ptMinPosition, b.ptMinPosition, sizeof a.ptMinPosition) == 0 &&
           std::memcmp(a.ptMaxPosition, b.ptMaxPosition, sizeof a.ptMaxPosition) == 0 &&
           std::memcmp(a.rcNormalPosition, b.rcNormalPosition, sizeof a.rcNormalPosition) == 0;
}

void CheckRestore(const WINDOWPLACEMENT& placement)
{
    const QRect screen(0, 0, 1920, 1080);
    QRect normal;
    if (!PlacementNormalRect(placement, screen, normal))
        return;
    const int* r = placement.rcNormalPosition;
    if (!normal.isValid() || !normal.intersects(screen) || normal.left() != r[0] ||
        normal.top() != r[1] || static_cast<long long>(normal.right()) + 1 != r[2] ||
        static_cast<long long>(normal.bottom()) + 1 != r[3])
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WINDOWPLACEMENT read;
    if (ParseWindowPlacement(text, read))
    {
        WINDOWPLACEMENT again;
        if (!ParseWindowPlacement(FormatWindowPlacement(read), again) || !Same(read, again))
            std::abort();
        CheckRestore(read);
    }
    // The bytes as the numbers themselves.
    WINDOWPLACEMENT numbers;
    std::memcpy(&numbers, data, std::min(size, sizeof numbers));
    WINDOWPLACEMENT stored;
    if (!ParseWindowPlacement(FormatWindowPlacement(numbers), stored) || !Same(numbers, stored))
        std::abort();
    CheckRestore(numbers);
    return 0;
}
