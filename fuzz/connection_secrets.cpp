// Any text given as a connection string loses every password when its
// password is removed or split off: the secret never survives in what the
// program shows or stores. Nor does the rewrite blow up: nesting is limited,
// so no form outgrows the quote doubling of the levels allowed (run with
// -timeout=2 for a time budget per input as well).
#include "common/ConnectionStrings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A marker password planted in a string built around the fuzzed text.
    const QString secret = QStringLiteral("Zq9secretQx");
    const QString withSecret = text + QStringLiteral(";PWD=") + secret;
    QString masked;
    QString stripped;
    QString password;
    SplitConnectionStringPassword(withSecret, masked, stripped, password);
    if (stripped.contains(secret) || masked.contains(secret) ||
        RemoveConnectionStringPassword(withSecret).contains(secret))
        std::abort();
    const qsizetype bound = (withSecret.size() + 16) << (kMaxConnectionStringNesting + 1);
    if (masked.size() > bound || stripped.size() > bound)
        std::abort();
    return 0;
}
