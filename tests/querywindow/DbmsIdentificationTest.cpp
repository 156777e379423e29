// DBMS identification from fake sets of connection facts: every name the
// window recognises, the version rules that raise the version flags, and the
// file-database rule of the driver.
#include "querywindow/DbmsIdentification.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
// The raised flags of an identification, by name, so a case can list
// exactly the flags it expects and every other flag is checked to be clear.
std::map<std::string, bool> RaisedFlags(const DbmsIdentification& d)
{
    // A new flag of DbmsIdentification has to be added here too; a flag missing from this list is
    // not checked by any row.
    std::map<std::string, bool> all = {
        {"Text", d.m_bDbmsText},
        {"Access", d.m_bDbmsAccess},
        {"Excel", d.m_bDbmsExcel},
        {"Paradox", d.m_bDbmsParadox},
        {"DBase", d.m_bDbmsDBase},
        {"Firebird", d.m_bDbmsFirebird},
        {"Pervasive", d.m_bDbmsPervasive},
        {"Ingres", d.m_bDbmsIngres},
        {"Mimer", d.m_bDbmsMimer},
        {"InterBase", d.m_bDbmsInterBase},
        {"PostgreSql", d.m_bDbmsPostgreSql},
        {"PostgreSqlViaMsdasql", d.m_bPostgreSqlViaMsdasql},
        {"SqlServer", d.m_bDbmsSqlServer},
        {"SqlServer7", d.m_bSqlServer7},
        {"Oracle", d.m_bDbmsOracle},
        {"Oracle92", d.m_bOracle92},
        {"Sybase", d.m_bDbmsSybase},
        {"Sybase15", d.m_bSybase15},
        {"SqlAnywhere", d.m_bDbmsSqlAnywhere},
        {"MySql", d.m_bDbmsMySql},
        {"AnalysisServices", d.m_bDbmsAnalysisServices},
        {"VisualFoxPro", d.m_bDbmsVisualFoxPro},
        {"Db2", d.m_bDbmsDb2},
        {"Sqlite", d.m_bDbmsSqlite},
        {"FileDatabase", d.m_bFileDatabase},
        {"RaiseStoredProcedures", d.m_bRaiseStoredProcedures},
        {"ReadSybaseVersion", d.m_bReadSybaseVersion},
    };
    // Only set flags are kept, so comparing this map with the expected one catches a missing flag
    // and an extra one alike.
    std::map<std::string, bool> raised;
    for (const auto& [name, set] : all)
        if (set)
            raised[name] = true;
    return raised;
}

// One set of facts and the exact flags it must raise. The rows are filled by position, so the
// order of the fields matters, and a row may stop early and leave the rest at the defaults below.
struct Case
{
    const char* name; // as the window keeps it: upper case
    const char* version;
    // The list does not own its names; they live as long as the array of cases it was written in,
    // so a Case must not be copied to outlive that array.
    std::initializer_list<const char*> expected;
    const char* driver = "";
    // True by default, so MySQL rows that leave it out do not expect RaiseStoredProcedures.
    bool storedProcedures = true;
    bool msdasql = true;
    const char* connectionString = "";
};

// Turns a row into DbmsFacts and compares the whole set of flags. A misspelt name in a row fails,
// because RaisedFlags cannot return it.
void Check(const Case& c)
{
    SCOPED_TRACE(std::string("name \"") + c.name + "\" version \"" + c.version + "\" driver \"" +
                 c.driver + "\"");
    DbmsFacts facts;
    facts.m_strDbmsName = QString::fromUtf8(c.name);
    facts.m_strDbmsVersion = QString::fromUtf8(c.version);
    facts.m_strDriverName = QString::fromUtf8(c.driver);
    facts.m_bStoredProcedures = c.storedProcedures;
    facts.m_bMsdasqlProvider = c.msdasql;
    facts.m_strConnectionString = QString::fromUtf8(c.connectionString);
    std::map<std::string, bool> expected;
    for (const char* flag : c.expected)
        expected[flag] = true;
    EXPECT_EQ(RaisedFlags(IdentifyDbms(facts)), expected);
}
} // namespace

TEST(DbmsIdentificationTest, EachKnownNameRaisesItsOwnFlagsOnly)
{
    // Similar names part ways here: SQL SERVER alone is Sybase, while MS SQL SERVER is SqlServer.
    // ASE SERVER raises Sybase15 even with 12.5 and asks for the version to be read, whereas
    // ADAPTIVE SERVER ENTERPRISE with 12.5.3 raises Sybase alone.
    const Case cases[] = {
        {"TEXT", "", {"Text", "FileDatabase"}},
        {"ACCESS", "", {"Access", "FileDatabase"}},
        {"MS JET", "", {"Access", "FileDatabase"}},
        {"EXCEL", "", {"Excel", "FileDatabase"}},
        {"PARADOX", "", {"Paradox", "FileDatabase"}},
        {"DBASE", "", {"DBase", "FileDatabase"}},
        {"MICROSOFT SQL SERVER", "09.00.3042", {"SqlServer", "SqlServer7"}},
        {"MS SQL SERVER", "07.00.623", {"SqlServer", "SqlServer7"}},
        {"ORACLE", "10.1.0", {"Oracle", "Oracle92"}},
        {"ORAC", "8.1.7", {"Oracle"}},
        {"ORACLE8I ENTERPRISE EDITION", "8.1.7", {"Oracle"}},
        {"ORACLE 9I", "09.02.0010", {"Oracle", "Oracle92"}},
        {"ASE SERVER", "12.5", {"Sybase", "Sybase15", "ReadSybaseVersion"}},
        {"SQL SERVER", "15.0", {"Sybase", "Sybase15"}},
        {"ADAPTIVE SERVER ENTERPRISE", "12.5.3", {"Sybase"}},
        {"SYBASE SQL ANYWHERE", "", {"SqlAnywhere"}},
        {"SQL ANYWHERE", "", {"SqlAnywhere"}},
        {"ADAPTIVE SERVER ANYWHERE", "", {"SqlAnywhere"}},
        {"MYSQL", "5.0.45", {"MySql"}},
        {"MARIADB", "10.11.6", {"MySql"}},
        {"POSTGRESQL", "15.4", {"PostgreSql"}},
        {"PERVASIVE.SQL", "", {"Pervasive"}},
        {"FIREBIRD", "", {"Firebird"}},
        {"MIMER SQL ENGINE", "", {"Mimer"}},
        {"INGRES", "", {"Ingres"}},
        {"INTERBASE", "", {"InterBase"}},
        {"ANALYSIS SERVER", "", {"AnalysisServices"}},
        {"OLAP SERVER", "", {"AnalysisServices"}},
        {"MICROSOFT ANALYSIS SERVER", "", {"AnalysisServices"}},
        {"MICROSOFT VISUAL FOXPRO DRIVER", "", {"VisualFoxPro"}},
        {"IBM DB2 FOR NT", "", {"Db2"}},
        {"DB2/NT", "", {"Db2"}},
        {"DB2", "", {"Db2"}},
        // SQLite keeps a database in one file.
        {"SQLITE", "3.40.1", {"Sqlite", "FileDatabase"}},
        // The name is compared whole: a trailing blank or a longer name is
        // not the same DBMS, and unknown names use the generic paths.
        {"EXCEL ", "", {}},
        {"SQLITE3", "3.40.1", {}},
        {"INFORMIX DYNAMIC SERVER", "11.50", {}},
        {"", "", {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, EqualityRowsIgnoreCaseAndContainsRowsFindTheTextAnywhere)
{
    // The first three rows differ from the known names only in case. The last two carry ORACLE and
    // DB2 in the middle of a longer name, and the empty Oracle version leaves Oracle92 clear.
    const Case cases[] = {
        {"PostgreSQL", "", {"PostgreSql"}},
        {"MySQL", "", {"MySql"}},
        {"Microsoft SQL Server", "6.50.201", {"SqlServer"}},
        {"MY ORACLE GATEWAY", "", {"Oracle"}},
        {"IBMDB2UDB", "", {"Db2"}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, VersionRulesRaiseVersionFlagsOnlyFromTheMajorBeforeTheFirstDot)
{
    // A version without a dot gives no major, so 16 and 11 raise no version flag. For Oracle 9 the
    // minor also counts: 02, 2 and 10 raise Oracle92, while 1 and 0 do not; 19.3.0 raises it
    // through the major alone. ASE SERVER raises Sybase15 even with an empty version.
    const Case cases[] = {
        {"MICROSOFT SQL SERVER", "6.50.201", {"SqlServer"}},
        {"MICROSOFT SQL SERVER", "7.00", {"SqlServer", "SqlServer7"}},
        {"MICROSOFT SQL SERVER", "16", {"SqlServer"}},
        {"MICROSOFT SQL SERVER", " 10.50", {"SqlServer", "SqlServer7"}},
        {"MICROSOFT SQL SERVER", "x9.0", {"SqlServer"}},
        {"ORACLE", "09.02.0010", {"Oracle", "Oracle92"}},
        {"ORACLE", "9.2", {"Oracle", "Oracle92"}},
        {"ORACLE", "9.10", {"Oracle", "Oracle92"}},
        {"ORACLE", "9.1.7", {"Oracle"}},
        {"ORACLE", "9.0.1", {"Oracle"}},
        {"ORACLE", "9.  2", {"Oracle"}}, // only two characters after the dot count
        {"ORACLE", "9.", {"Oracle"}},
        {"ORACLE", "8.1.7", {"Oracle"}},
        {"ORACLE", "11", {"Oracle"}},
        {"ORACLE", "19.3.0", {"Oracle", "Oracle92"}},
        {"ADAPTIVE SERVER ENTERPRISE", "15.0", {"Sybase", "Sybase15"}},
        {"SQL SERVER", "12.5.4", {"Sybase"}},
        {"ASE SERVER", "", {"Sybase", "Sybase15", "ReadSybaseVersion"}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, MySqlFiveAndLaterGainsStoredProceduresTheDriverDenied)
{
    // The flag needs a driver that reports no stored procedures and a major of at least 5 followed
    // by a dot: 4.1.22 is too old, and a bare 5 yields no major. In the last row the driver
    // already reports them, so there is nothing to raise.
    const Case cases[] = {
        {"MYSQL", "5.0.45", {"MySql", "RaiseStoredProcedures"}, "", false},
        {"MYSQL", "8.0.36", {"MySql", "RaiseStoredProcedures"}, "", false},
        {"MARIADB", "10.11.6", {"MySql", "RaiseStoredProcedures"}, "", false},
        {"MYSQL", "4.1.22", {"MySql"}, "", false},
        {"MYSQL", "5", {"MySql"}, "", false},
        {"MYSQL", "5.0.45", {"MySql"}, "", true},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, PostgreSqlThroughOdbcWithADatabaseKeyIsMarkedForReconnectSwitching)
{
    // The mark needs both the ODBC provider and a database key in the connection string. The
    // second row lacks the key and the third lacks the provider; the first finds the key in lower
    // case inside the extended properties.
    const Case cases[] = {
        {"POSTGRESQL",
         "15.4",
         {"PostgreSql", "PostgreSqlViaMsdasql"},
         "",
         true,
         true,
         "Provider=MSDASQL;Extended Properties=\"DRIVER={PostgreSQL Unicode};database=sales\""},
        {"POSTGRESQL", "15.4", {"PostgreSql"}, "", true, true, "DSN=pg"},
        {"POSTGRESQL", "15.4", {"PostgreSql"}, "", true, false, "Provider=PGNP;Database=sales"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, JetAndAceDriversMakeAnyDbmsAFileDatabase)
{
    // H2 is not a recognised name, so FileDatabase can come only from the driver here. The driver
    // name is matched without regard to case but as a whole, so odbcjt32.dll.bak does not count.
    // The PostgreSQL row shows that the rule does not depend on the ODBC provider flag.
    const Case cases[] = {
        {"H2", "2.2", {"FileDatabase"}, "odbcjt32.dll"},
        {"H2", "2.2", {"FileDatabase"}, "ACEODBC.DLL"},
        {"TEXT", "", {"Text", "FileDatabase"}, "aceodbc.dll"},
        {"POSTGRESQL", "15.4", {"PostgreSql", "FileDatabase"}, "odbcjt32.dll", true, false},
        {"H2", "2.2", {}, "libsqlite3odbc.so"},
        {"H2", "2.2", {}, "odbcjt32.dll.bak"},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(DbmsIdentificationTest, MajorVersionReadsTheLeadingIntegerBeforeTheFirstDot)
{
    // Found tells whether there is a dot, not whether there are digits: abc.1 and .5 are found
    // with major 0, while 16 is not found. Reading stops at the first character that is not part
    // of the number, so 10a.2 gives 10.
    struct VersionCase
    {
        const char* text;
        bool found;
        int major;
    } cases[] = {
        {"09.00.3042", true, 9}, {"15.0", true, 15}, {"  12.5", true, 12}, {"+8.1", true, 8},
        {"-3.1", true, -3},      {"abc.1", true, 0}, {"10a.2", true, 10},  {".5", true, 0},
        {"16", false, 0},        {"", false, 0},     {"3,4", false, 0},
    };
    for (const VersionCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        // No row expects -99, so a call that reports success without setting the number is
        // noticed.
        int major = -99;
        EXPECT_EQ(DbmsMajorVersion(QString::fromUtf8(c.text), major), c.found);
        // When nothing is found only the return value is checked; what major then holds is left
        // open.
        if (c.found)
        {
            EXPECT_EQ(major, c.major);
        }
    }
}

TEST(DbmsIdentificationTest, SybaseVersionIsThePartBetweenTheFirstTwoSlashes)
{
    // Both slashes are needed, so a banner that ends after 15.7 gives an empty version, as does
    // a//b with nothing between them. Blanks around the part are dropped, but the one inside 16.0
    // SP03 stays.
    struct BannerCase
    {
        const char* banner;
        const char* version;
    } cases[] = {
        {"Adaptive Server Enterprise/15.0.2/EBF 1/P", "15.0.2"},
        {"Adaptive Server Enterprise/ 16.0 SP03 /EBF", "16.0 SP03"},
        {"Adaptive Server Enterprise/15.7", ""},
        {"no slashes", ""},
        {"a//b", ""},
    };
    for (const BannerCase& c : cases)
    {
        SCOPED_TRACE(c.banner);
        EXPECT_EQ(SybaseVersionFromBanner(QString::fromUtf8(c.banner)),
                  QString::fromUtf8(c.version));
    }
}
