/*
 * Builds the table of caption cases from two small helpers: Facts fills in the texts and With sets
 * the flags on a copy. Each row pairs those facts with the two form switches and the exact caption
 * expected, so a change to the caption rule means changing the rows it touches. Nothing here
 * computes a caption; the expected texts are written out by hand, apart from the long path, which
 * is joined in.
 */
#include "tests/support/ConnectionCaptionCases.h"

namespace testsupport
{
namespace
{
// The last three texts default to empty, so a row names only the facts it is about. The provider,
// DB2 and disconnected flags are not set here but by With.
ConnectionCaptionFacts Facts(const char* catalog, const char* server, const char* dataSource,
                             const char* user, const char* dbms = "", const char* version = "",
                             const char* label = "")
{
    ConnectionCaptionFacts facts;
    facts.catalog = QString::fromUtf8(catalog);
    facts.server = QString::fromUtf8(server);
    facts.dataSource = QString::fromUtf8(dataSource);
    facts.user = QString::fromUtf8(user);
    facts.dbms = QString::fromUtf8(dbms);
    facts.version = QString::fromUtf8(version);
    facts.odbcSourceLabel = QString::fromUtf8(label);
    return facts;
}

// Takes the facts by value, so the caller's stay as they were. All three flags are set on each
// call, in the order ODBC provider, DB2, disconnected; a row must pass false for those it does not
// want.
ConnectionCaptionFacts With(ConnectionCaptionFacts facts, bool msdasql, bool db2, bool disconnected)
{
    facts.msdasqlProvider = msdasql;
    facts.db2 = db2;
    facts.disconnected = disconnected;
    return facts;
}

// A path longer than 115 characters: the full form would shorten it where
// short names exist; here it stays whole.
const QString kLongPath =
    QStringLiteral("/srv/databases/") + QString(120, QLatin1Char('x')) + QStringLiteral(".db");
} // namespace

// In each row the first switch is the full form and the second asks for the DBMS part. Either one
// brings that part in: the first three rows show it with TRUE, FALSE and with FALSE, TRUE, and its
// absence with FALSE, FALSE. The name says which rule a row covers.
std::vector<ConnectionCaptionCase> ConnectionCaptionCases()
{
    // Shared by the first three rows, so that only the switches differ between them and a
    // difference in the caption can come from nothing else.
    const ConnectionCaptionFacts known =
        Facts("sales", "dbhost", "", "sa", "Microsoft SQL Server", "09.00.1399");
    // Facts takes plain character pointers while the path is a QString, so the catalog is put in
    // afterwards. The path has 15 + 120 + 3 = 138 characters, well over the 115 limit.
    ConnectionCaptionFacts longFile = Facts("", "", "Access", "");
    longFile.catalog = kLongPath;
    // Some expected texts turn on small details. Two known parts are quoted and joined by a dot, a
    // single one stands bare. A label puts the text in parentheses, or in square brackets when the
    // text already has some, and the DBMS part stays outside: SalesDsn (sales) {PostgreSQL 15.4}.
    // A carriage return and a line feed each become a blank, so north\r\nwind has two. The
    // disconnected prefix takes the place of <Unknown> when no base text is known.
    return {
        {"server and catalog, full form", known, TRUE, FALSE,
         QStringLiteral("\"dbhost\".\"sales\" (sa) {Microsoft SQL Server 09.00.1399}")},
        {"server and catalog, short form", known, FALSE, FALSE,
         QStringLiteral("\"dbhost\".\"sales\" (sa)")},
        {"short form with the DBMS part", known, FALSE, TRUE,
         QStringLiteral("\"dbhost\".\"sales\" (sa) {Microsoft SQL Server 09.00.1399}")},
        {"DBMS name without a version", Facts("sales", "dbhost", "", "", "SQLite"), TRUE, FALSE,
         QStringLiteral("\"dbhost\".\"sales\" {SQLite}")},
        {"a version without a name adds nothing", Facts("sales", "dbhost", "", "", "", "3.40"),
         TRUE, TRUE, QStringLiteral("\"dbhost\".\"sales\"")},
        {"file database under a data source, full form",
         Facts("/data/north wind.mdb", "", "Access", ""), TRUE, FALSE,
         QStringLiteral("\"Access\".\"/data/north wind.mdb\"")},
        {"file database under a data source, short form",
         Facts("/data/north wind.mdb", "", "Access", ""), FALSE, FALSE,
         QStringLiteral("\"Access\".\"/data/north wind.mdb\"")},
        {"long file path stays whole", longFile, TRUE, FALSE,
         QStringLiteral("\"Access\".\"") + kLongPath + QLatin1Char('"')},
        {"catalog through the ODBC provider ignores the data source",
         With(Facts("/data/app.db", "", "OvCaption", "", "", "", "OvCaption"), true, false, false),
         FALSE, FALSE, QStringLiteral("OvCaption (/data/app.db)")},
        {"catalog alone", Facts("sales", "", "", ""), TRUE, FALSE, QStringLiteral("sales")},
        {"DB2 server and data source", With(Facts("", "db2host", "SAMPLE", ""), false, true, false),
         TRUE, FALSE, QStringLiteral("\"db2host\".\"SAMPLE\"")},
        {"server without a catalog", Facts("", "dbhost", "SAMPLE", "scott"), TRUE, FALSE,
         QStringLiteral("dbhost (scott)")},
        {"data source alone", Facts("", "", "Warehouse", ""), FALSE, FALSE,
         QStringLiteral("Warehouse")},
        {"nothing known", Facts("", "", "", ""), TRUE, TRUE, QStringLiteral("<Unknown>")},
        {"only the user known", Facts("", "", "", "sa"), FALSE, FALSE,
         QStringLiteral("<Unknown> (sa)")},
        {"label around a text without parentheses",
         Facts("", "", "Warehouse", "", "", "", "WarehouseDsn"), FALSE, FALSE,
         QStringLiteral("WarehouseDsn (Warehouse)")},
        {"label around a text with parentheses",
         With(Facts("sales", "dbhost", "", "sa", "", "", "SalesDsn"), true, false, false), FALSE,
         FALSE, QStringLiteral("SalesDsn [\"dbhost\".\"sales\" (sa)]")},
        {"label before the DBMS part",
         With(Facts("sales", "", "", "", "PostgreSQL", "15.4", "SalesDsn"), true, false, false),
         TRUE, FALSE, QStringLiteral("SalesDsn (sales) {PostgreSQL 15.4}")},
        {"blanks around the facts are trimmed",
         Facts("  sales\t", " dbhost ", "", " sa ", " SQLite ", " 3 "), TRUE, FALSE,
         QStringLiteral("\"dbhost\".\"sales\" (sa) {SQLite 3}")},
        {"blank facts count as empty", Facts("   ", " ", "\t", " "), FALSE, FALSE,
         QStringLiteral("<Unknown>")},
        {"line breaks become blanks", Facts("north\r\nwind", "db\nhost", "", "s\ra"), FALSE, FALSE,
         QStringLiteral("\"db host\".\"north  wind\" (s a)")},
        {"disconnected with nothing known", With(Facts("", "", "", ""), false, false, true), TRUE,
         TRUE, QStringLiteral("[Disconnected]")},
        {"disconnected with its facts",
         With(Facts("sales", "dbhost", "", "sa"), false, false, true), FALSE, FALSE,
         QStringLiteral("[Disconnected] \"dbhost\".\"sales\" (sa)")},
        {"disconnected with the user alone", With(Facts("", "", "", "sa"), false, false, true),
         FALSE, FALSE, QStringLiteral("[Disconnected] (sa)")},
        {"disconnected with the DBMS alone",
         With(Facts("", "", "", "", "SQLite", "3.40"), false, false, true), TRUE, FALSE,
         QStringLiteral("[Disconnected] {SQLite 3.40}")},
    };
}

} // namespace testsupport
