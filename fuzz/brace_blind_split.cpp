// Any text given as a connection string the user did not type: what the
// data layer would hand to the driver holds no key that loads code or
// touches a file of the string's choosing, neither as the driver manager
// reads it (with braces) nor as a driver that knows no braces splits it (at
// every ';'). The Extended Properties are fuzzed apart as well, since hiding
// a key there takes two levels of quoting.
#include "FuzzInput.h"
#include "UntypedKeys.h"

#include <cstdint>
#include <cstdlib>

namespace
{
void Check(const QString& adoString)
{
    ADODB::OdbcConnectRequest request;
    QString error;
    if (!ADODB::TranslateToOdbc(adoString, QString(), QString(), false, fuzz::Registered(), request,
                                error))
        return;
    if (!fuzz::IsSafeForEveryDriver(request.odbcConnectString))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> fields = fuzz::TextFields(data, size, 2);
    Check(fields[0]);
    // The second field as the value of one entry, quoted the way the
    // program's own rewrites quote values.
    Check(ADODB::ComposeConnectionString({{QStringLiteral("Provider"), QStringLiteral("MSDASQL")},
                                          {QStringLiteral("Extended Properties"), fields[0]},
                                          {QStringLiteral("User ID"), fields[1]}}));
    Check(ADODB::ComposeConnectionString(
        {{QStringLiteral("Extended Properties"),
          ADODB::ComposeOdbcConnectString(
              {{QStringLiteral("DSN"), QStringLiteral("x")}, {QStringLiteral("PWD"), fields[1]}})},
         {QStringLiteral("Data Source"), fields[0]}}));
    return 0;
}
