/*
 * Turns the reported DBMS name into one family through an ordered table, then sets that family's
 * flags. IdentifyDbms walks the rows with Matches and hands the first hit to Apply, which refines
 * some families by version, provider or connection string. SQLite and the file-database flag are
 * worked out after the walk, because the latter reads flags set before it. The version rules go
 * through DbmsMajorVersion, so a version text without a dot satisfies none of them.
 */
#include "querywindow/DbmsIdentification.h"

#include <climits>

namespace
{
// atoi's reading: leading white space, an optional sign, then digits.
int LeadingInteger(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at].isSpace())
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
    {
        negative = text[at] == u'-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
    {
        value = value * 10 + (text[at].unicode() - u'0');
        // Clamping after each digit keeps the next multiplication within long long, however many
        // digits follow: "99999999999" gives INT_MAX, and with a minus sign -INT_MAX.
        if (value > INT_MAX)
            value = INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// How a row's text is held against the DBMS name: Equal ignores case, Contains does not.
enum class Match
{
    Equal,
    Contains
};

// Several names can lead to one family. SQLite has no entry, as IdentifyDbms tests for it apart
// from the table.
enum class Family
{
    Text,
    Access,
    Excel,
    Paradox,
    DBase,
    SqlServer,
    Oracle,
    SybaseAse15,
    Sybase,
    SqlAnywhere,
    MySql,
    PostgreSql,
    Pervasive,
    Firebird,
    Mimer,
    Ingres,
    InterBase,
    AnalysisServices,
    VisualFoxPro,
    Db2
};

struct Row
{
    Match match;
    const char* text;
    Family family;
};

// Tested top to bottom; the first row that matches decides.
constexpr Row kRows[] = {
    {Match::Equal, "TEXT", Family::Text},
    {Match::Equal, "ACCESS", Family::Access},
    {Match::Equal, "MS JET", Family::Access},
    {Match::Equal, "EXCEL", Family::Excel},
    {Match::Equal, "PARADOX", Family::Paradox},
    {Match::Equal, "DBASE", Family::DBase},
    {Match::Equal, "MICROSOFT SQL SERVER", Family::SqlServer},
    {Match::Equal, "MS SQL SERVER", Family::SqlServer},
    {Match::Equal, "ORACLE", Family::Oracle},
    {Match::Equal, "ORAC", Family::Oracle},
    {Match::Contains, "ORACLE", Family::Oracle},
    {Match::Equal, "ASE SERVER", Family::SybaseAse15},
    {Match::Equal, "SQL SERVER", Family::Sybase},
    {Match::Equal, "ADAPTIVE SERVER ENTERPRISE", Family::Sybase},
    {Match::Equal, "SYBASE SQL ANYWHERE", Family::SqlAnywhere},
    {Match::Equal, "SQL ANYWHERE", Family::SqlAnywhere},
    {Match::Equal, "ADAPTIVE SERVER ANYWHERE", Family::SqlAnywhere},
    {Match::Equal, "MYSQL", Family::MySql},
    // MariaDB's own driver names the server so; it speaks MySQL's SQL.
    {Match::Equal, "MARIADB", Family::MySql},
    {Match::Equal, "POSTGRESQL", Family::PostgreSql},
    {Match::Equal, "PERVASIVE.SQL", Family::Pervasive},
    {Match::Equal, "FIREBIRD", Family::Firebird},
    {Match::Equal, "MIMER SQL ENGINE", Family::Mimer},
    {Match::Equal, "INGRES", Family::Ingres},
    {Match::Equal, "INTERBASE", Family::InterBase},
    {Match::Equal, "ANALYSIS SERVER", Family::AnalysisServices},
    {Match::Equal, "OLAP SERVER", Family::AnalysisServices},
    {Match::Equal, "MICROSOFT ANALYSIS SERVER", Family::AnalysisServices},
    {Match::Contains, "VISUAL FOXPRO", Family::VisualFoxPro},
    {Match::Contains, "DB2", Family::Db2},
};

// The Contains test is case sensitive and so relies on the name being upper case already: "DB2/NT"
// matches the DB2 row, "db2/nt" does not.
bool Matches(const Row& row, const QString& name)
{
    const QString text = QString::fromLatin1(row.text);
    if (row.match == Match::Equal)
        return name.compare(text, Qt::CaseInsensitive) == 0;
    return name.contains(text);
}

// Oracle 9.2 or later: 9 with a minor of 2 or more, or any later major.
bool IsOracle92(const QString& version)
{
    int major = 0;
    if (!DbmsMajorVersion(version, major))
        return false;
    if (major > 9)
        return true;
    if (major < 9)
        return false;
    // The dot exists, since DbmsMajorVersion succeeded. Two characters after it are enough for a
    // padded minor: "9.2.0" yields "2." and "09.02.00" yields "02", both read as 2, while "9.0.1"
    // yields 0 and fails.
    const qsizetype dot = version.indexOf(u'.');
    return LeadingInteger(QStringView(version).mid(dot + 1, 2)) >= 2;
}

// False also when the version has no dot: for a minimum of 15, "15.0" passes but "15" does not.
bool MajorAtLeast(const QString& version, int minimum)
{
    int major = 0;
    return DbmsMajorVersion(version, major) && major >= minimum;
}

// Only sets flags and clears none of another family, so result must come in fresh and this runs at
// most once for it.
void Apply(Family family, const DbmsFacts& facts, DbmsIdentification& result)
{
    switch (family)
    {
    case Family::Text:
        result.m_bDbmsText = true;
        break;
    case Family::Access:
        result.m_bDbmsAccess = true;
        break;
    case Family::Excel:
        result.m_bDbmsExcel = true;
        break;
    case Family::Paradox:
        result.m_bDbmsParadox = true;
        break;
    case Family::DBase:
        result.m_bDbmsDBase = true;
        break;
    case Family::SqlServer:
        result.m_bDbmsSqlServer = true;
        // A leading zero does no harm: "08.00" reads as 8 and passes.
        result.m_bSqlServer7 = MajorAtLeast(facts.m_strDbmsVersion, 7);
        break;
    case Family::Oracle:
        result.m_bDbmsOracle = true;
        result.m_bOracle92 = IsOracle92(facts.m_strDbmsVersion);
        break;
    case Family::SybaseAse15:
        result.m_bDbmsSybase = true;
        // The name alone decides here; the reported version is not consulted, unlike in the Sybase
        // case below.
        result.m_bSybase15 = true;
        result.m_bReadSybaseVersion = true;
        break;
    case Family::Sybase:
        result.m_bDbmsSybase = true;
        result.m_bSybase15 = MajorAtLeast(facts.m_strDbmsVersion, 15);
        break;
    case Family::SqlAnywhere:
        result.m_bDbmsSqlAnywhere = true;
        break;
    case Family::MySql:
        result.m_bDbmsMySql = true;
        // Raised only where support was reported as missing: version "5.7" without procedures sets
        // it, "4.1" does not, and with procedures reported it stays clear.
        result.m_bRaiseStoredProcedures =
            !facts.m_bStoredProcedures && MajorAtLeast(facts.m_strDbmsVersion, 5);
        break;
    case Family::PostgreSql:
        result.m_bDbmsPostgreSql = true;
        // Both are needed: the MSDASQL provider and a DATABASE= entry, in any case, in the
        // connection string.
        result.m_bPostgreSqlViaMsdasql =
            facts.m_bMsdasqlProvider &&
            facts.m_strConnectionString.contains(QStringLiteral("DATABASE="), Qt::CaseInsensitive);
        break;
    case Family::Pervasive:
        result.m_bDbmsPervasive = true;
        break;
    case Family::Firebird:
        result.m_bDbmsFirebird = true;
        break;
    case Family::Mimer:
        result.m_bDbmsMimer = true;
        break;
    case Family::Ingres:
        result.m_bDbmsIngres = true;
        break;
    case Family::InterBase:
        result.m_bDbmsInterBase = true;
        break;
    case Family::AnalysisServices:
        result.m_bDbmsAnalysisServices = true;
        break;
    case Family::VisualFoxPro:
        result.m_bDbmsVisualFoxPro = true;
        break;
    case Family::Db2:
        result.m_bDbmsDb2 = true;
        break;
    }
}
} // namespace

bool DbmsMajorVersion(const QString& version, int& major)
{
    const qsizetype dot = version.indexOf(u'.');
    // major is left as it was, so callers must check the result before reading it.
    if (dot < 0)
        return false;
    major = LeadingInteger(QStringView(version).left(dot));
    return true;
}

QString SybaseVersionFromBanner(const QString& banner)
{
    const qsizetype first = banner.indexOf(u'/');
    if (first < 0)
        return {};
    // Searching from first + 1 keeps the same slash from being found again.
    const qsizetype second = banner.indexOf(u'/', first + 1);
    if (second < 0)
        return {};
    // For "ASE/15.7 /x" the slashes are at 3 and 9, so five characters from 4 are taken and
    // trimmed to "15.7".
    return banner.mid(first + 1, second - first - 1).trimmed();
}

DbmsIdentification IdentifyDbms(const DbmsFacts& facts)
{
    DbmsIdentification result;
    for (const Row& row : kRows)
    {
        if (Matches(row, facts.m_strDbmsName))
        {
            Apply(row.family, facts, result);
            // Stopping here makes row order the priority: a name holding both ORACLE and DB2 is
            // Oracle, as that row comes first.
            break;
        }
    }
    result.m_bDbmsSqlite =
        facts.m_strDbmsName.compare(QStringLiteral("SQLITE"), Qt::CaseInsensitive) == 0;
    // Must follow the loop and the SQLite test, whose flags it reads. Either driver name sets it
    // too, even when no row matched the DBMS name.
    result.m_bFileDatabase =
        result.m_bDbmsSqlite || result.m_bDbmsText || result.m_bDbmsAccess || result.m_bDbmsExcel ||
        result.m_bDbmsParadox || result.m_bDbmsDBase ||
        facts.m_strDriverName.compare(QStringLiteral("ACEODBC.DLL"), Qt::CaseInsensitive) == 0 ||
        facts.m_strDriverName.compare(QStringLiteral("ODBCJT32.DLL"), Qt::CaseInsensitive) == 0;
    return result;
}
