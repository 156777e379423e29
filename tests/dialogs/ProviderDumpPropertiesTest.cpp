// The property blocks of the provider-properties dump: four lines per
// property, numbered from 001, and no password left in a value at any
// nesting level of a connection string.
#include "dialogs/DumpProviderPropertiesDlg.h"
#include "platform/ado/Ado.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace
{
// Builds a string property with read access. The type gives the dump its "(adBSTR)" and adPropRead
// gives the "Read " asserted below, so the callers supply a name and a value.
ADODB::PropertyPtr Text(const QString& name, const QString& value)
{
    return std::make_shared<ADODB::Property>(name, ADODB::adBSTR, _variant_t(value),
                                             ADODB::adPropRead);
}
} // namespace

TEST(ProviderDumpProperties, FourLinesEachAndEveryCredentialEmptied)
{
    // The first four values place the credential differently: as the whole value, inside a flat
    // connection string, inside a quoted string nested in another, and as the last part with no
    // semicolon after it. The fifth holds none and must come through whole.
    auto properties = std::make_shared<ADODB::Properties>(std::vector<ADODB::PropertyPtr>{
        Text("Password", "Top-S3cret"),
        Text("Extended Properties", "DSN=x;PWD=Mid-S3cret;UID=me"),
        Text("Provider String",
             "Provider=MSDASQL;Extended Properties=\"DRIVER={d};pwd=Deep-S3cret;Port=5\""),
        Text("Init String", "Data Source=db;User ID=me;Password=Other-S3cret"),
        Text("Current Catalog", "main"),
    });
    const QString text = DumpPropertiesCollection(properties, false);
    for (const char* secret : {"Top-S3cret", "Mid-S3cret", "Deep-S3cret", "Other-S3cret"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    const QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 21); // four lines each, then the last line end
    EXPECT_EQ(lines[0], "Property 001: Password");
    EXPECT_TRUE(lines[1].startsWith("\t\t  Type       = (adBSTR) "));
    EXPECT_EQ(lines[2], "\t\t  Value      = ");
    EXPECT_EQ(lines[3], "\t\t  Attributes = Read ");
    EXPECT_EQ(lines[6], "\t\t  Value      = DSN=x;PWD=;UID=me");
    // Port=5 stands behind the nested password, so finding it proves that emptying the password
    // did not cut off the rest.
    EXPECT_TRUE(lines[10].contains("Port=5")) << lines[10].toStdString();
    EXPECT_TRUE(lines[10].contains(
        QRegularExpression("pwd=[;\"]", QRegularExpression::CaseInsensitiveOption)))
        << lines[10].toStdString();
    EXPECT_EQ(lines[14], "\t\t  Value      = Data Source=db;User ID=me;Password=");
    EXPECT_EQ(lines[16], "Property 005: Current Catalog");
    EXPECT_EQ(lines[18], "\t\t  Value      = main");
}

TEST(ProviderDumpProperties, InformixThroughOdbcShowsConnectionStatusAsOne)
{
    auto properties = std::make_shared<ADODB::Properties>(std::vector<ADODB::PropertyPtr>{
        std::make_shared<ADODB::Property>("Connection Status", ADODB::adInteger,
                                          _variant_t(static_cast<LONG>(4)), ADODB::adPropRead)});
    // The line feed in the searched text keeps "1" from matching the start of a longer number such
    // as 10.
    EXPECT_TRUE(DumpPropertiesCollection(properties, true).contains("Value      = 1\n"));
    EXPECT_TRUE(DumpPropertiesCollection(properties, false).contains("Value      = 4\n"));
}
