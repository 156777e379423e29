// Any bytes given as the settings file either parse or are refused; what
// parses formats back to text that parses to the same tree.
#include "platform/registry/detail/RegFileFormat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace reg::detail;
    const std::vector<HiveMapping> mappings{{QStringLiteral("HKEY_CURRENT_USER"), {}}};
    KeyNode first;
    QString error;
    if (!ParseRegFile(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)),
                      mappings, first, error))
        return 0;
    const QByteArray text = FormatRegFile(first, QStringLiteral("HKEY_CURRENT_USER"));
    KeyNode second;
    if (!ParseRegFile(text, mappings, second, error))
        std::abort();
    if (FormatRegFile(second, QStringLiteral("HKEY_CURRENT_USER")) != text)
        std::abort();
    return 0;
}
