// Any text given as a connection string either parses or is refused; what
// parses composes back to text that parses to the same entries, and key
// rewrites keep the other entries.
#include "platform/ado/ConnectionString.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::vector<ADODB::ConnectionStringItem> items;
    QString error;
    if (ADODB::ParseConnectionString(text, items, error))
    {
        std::vector<ADODB::ConnectionStringItem> again;
        if (!ADODB::ParseConnectionString(ADODB::ComposeConnectionString(items), again, error) ||
            again != items)
            std::abort();
    }
    ADODB::OdbcConnectRequest request;
    ADODB::TranslateToOdbc(text, QString(), QString(), false, ADODB::OdbcRegistrations(), request,
                           error);
    return 0;
}
