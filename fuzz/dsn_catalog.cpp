// The data-source helpers and the catalog rewrite, on any text and on
// strings composed from any names:
// - the DSN named at the top level or inside Extended Properties reads back
//   as composed, and a string is DSN-less exactly when it names a driver and
//   no DSN (a DB2 driver's DSN being its database alias);
// - the DB2 adjustment leaves the string's other entries alone and blanks
//   the alias;
// - the catalog rewrite refuses a name holding ';', and otherwise gives the
//   DATABASE entry the new name and keeps every other entry, at the top
//   level of an ODBC string and inside quoted Extended Properties;
// - whatever either rewrite makes of a string the user did not type hides no
//   refused key from any driver.
#include "FuzzInput.h"
#include "UntypedKeys.h"

#include "common/ConnectionStrings.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using Items = std::vector<ADODB::ConnectionStringItem>;

void CheckSentSafely(const QString& adoString)
{
    ADODB::OdbcConnectRequest request;
    QString error;
    if (ADODB::TranslateToOdbc(adoString, QString(), QString(), false, fuzz::Registered(), request,
                               error) &&
        !fuzz::IsSafeForEveryDriver(request.odbcConnectString))
        std::abort();
}

QString ExtendedPropertiesOf(const QString& adoString)
{
    return ADODB::GetConnectionStringValue(adoString, QStringLiteral("Extended Properties"));
}

Items OdbcItems(const QString& odbc)
{
    Items items;
    QString error;
    if (!ADODB::ParseOdbcConnectString(odbc, items, error))
        std::abort();
    return items;
}

// The catalog rewrite of a string holding DATABASE=current among others:
// the new name in place, every other entry as it was.
void CheckCatalogRewrite(const Items& entries, const QString& current, const QString& name)
{
    Items expected = entries;
    for (auto& item : expected)
    {
        if (item.key == QStringLiteral("DATABASE"))
            item.value = name;
    }
    const QString odbc = ADODB::ComposeOdbcConnectString(entries);
    QString output;
    const bool replaced = ReplaceDatabaseKeyword(odbc, current, name, output);
    if (name.contains(u';'))
    {
        if (replaced)
            std::abort();
        return;
    }
    if (!replaced || OdbcItems(output) != expected)
        std::abort();
    // The same string as the Extended Properties of an ADO string, quoted
    // as the program quotes them.
    const QString ado =
        ADODB::ComposeConnectionString({{QStringLiteral("Provider"), QStringLiteral("MSDASQL")},
                                        {QStringLiteral("Extended Properties"), odbc}});
    if (!ReplaceDatabaseKeyword(ado, current, name, output) ||
        OdbcItems(ExtendedPropertiesOf(output)) != expected)
        std::abort();
    CheckSentSafely(output);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QString> f = fuzz::TextFields(data, size, 5);
    const QString& text = f[0];
    const QString& first = f[1];
    const QString& second = f[2];
    const QString& third = f[3];

    // Any text.
    GetDsnFromConnectionString(text, true);
    GetDsnFromConnectionString(text, false);
    IsDsnLessOdbcConnectionString(text);
    QString adjusted = text;
    if (BlankDb2DsnAndAlias(adjusted))
        CheckSentSafely(adjusted);
    QString output;
    if (ReplaceDatabaseKeyword(text, first, second, output))
    {
        if (second.contains(u';'))
            std::abort();
        CheckSentSafely(output);
    }

    // Names composed into strings.
    const ADODB::ConnectionStringItem provider{QStringLiteral("Provider"),
                                               QStringLiteral("MSDASQL")};
    if (GetDsnFromConnectionString(
            ADODB::ComposeConnectionString({provider, {QStringLiteral("DSN"), first}}), true) !=
            first ||
        GetDsnFromConnectionString(
            ADODB::ComposeConnectionString(
                {provider,
                 {QStringLiteral("Extended Properties"),
                  ADODB::ComposeOdbcConnectString({{QStringLiteral("FILEDSN"), first}})}}),
            false) != first)
        std::abort();
    const QString& driver = second;
    const QString dsnLess = ADODB::ComposeConnectionString(
        {provider,
         {QStringLiteral("Extended Properties"),
          ADODB::ComposeOdbcConnectString(
              {{QStringLiteral("DRIVER"), driver}, {QStringLiteral("DSN"), first}})}});
    const bool expectDsnLess =
        !driver.trimmed().isEmpty() &&
        (driver.contains(QStringLiteral("DB2"), Qt::CaseInsensitive) || first.trimmed().isEmpty());
    if (IsDsnLessOdbcConnectionString(dsnLess) != expectDsnLess)
        std::abort();

    // A DB2 string naming an alias: DSN and DBALIAS blanked, nothing else
    // touched, as long as no other value spells those keys out.
    const QString db2Driver = QStringLiteral("IBM DB2 ODBC DRIVER") + third.left(8);
    const Items db2Entries{{QStringLiteral("DRIVER"), db2Driver},
                           {QStringLiteral("DSN"), first},
                           {QStringLiteral("DBALIAS"), second},
                           {QStringLiteral("UID"), third}};
    QString db2 = ADODB::ComposeConnectionString(
        {provider,
         {QStringLiteral("Extended Properties"), ADODB::ComposeOdbcConnectString(db2Entries)}});
    const QString db2Before = db2;
    // (The adjustment finds the values as written, so only values written
    // bare, without braces, are expected blanked.)
    const bool plainValues = first == first.trimmed() && second == second.trimmed() &&
                             !(first + second + third).contains(QStringLiteral("DSN=")) &&
                             !(first + second + third).contains(QStringLiteral("DBALIAS=")) &&
                             !(first + second + third).contains(u'"') &&
                             !(first + second + third).contains(u';') &&
                             !(first + second + third).contains(u'{') &&
                             !(first + second + third).contains(QStringLiteral("AUTHENTICATION"));
    if (BlankDb2DsnAndAlias(db2))
    {
        CheckSentSafely(db2);
        if (plainValues)
        {
            Items expected = db2Entries;
            expected[1].value.clear();
            expected[2].value.clear();
            if (OdbcItems(ExtendedPropertiesOf(db2)) != expected)
                std::abort();
        }
    }
    else if (db2 != db2Before)
        std::abort();

    // The catalog rewrite, when no other entry spells out the key.
    if (!first.isEmpty() && !(first + second + third).contains(QStringLiteral("DATABASE=")) &&
        !(first + third).contains(u'"'))
        CheckCatalogRewrite({{QStringLiteral("DSN"), QStringLiteral("x")},
                             {QStringLiteral("DATABASE"), first},
                             {QStringLiteral("UID"), third}},
                            first, second);
    return 0;
}
