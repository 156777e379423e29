// Which DBMS a connection reaches, decided from the few facts the provider
// reports: the DBMS name and version, the ODBC driver's file name, the
// completed connection string and whether procedures are supported. The
// query window applies the answer to its DBMS flags once per connection
// (CChildFrame::IdentifyDbms); here it is a plain function over values, so
// it can be checked without a database.
//
// Pure functions, any thread, nothing throws.
#pragma once

#include <QString>

// What the identification reads.
struct DbmsFacts
{
    QString m_strDbmsName; // upper case, as the window keeps it
    QString m_strDbmsVersion;
    QString m_strDriverName;
    QString m_strConnectionString;
    bool m_bMsdasqlProvider = false;
    bool m_bStoredProcedures = true;
};

// What it decides. Every flag starts clear; at most one DBMS row applies,
// apart from the file-database flag which follows the row or the driver.
struct DbmsIdentification
{
    bool m_bDbmsText = false;
    bool m_bDbmsAccess = false;
    bool m_bDbmsExcel = false;
    bool m_bDbmsParadox = false;
    bool m_bDbmsDBase = false;
    bool m_bDbmsFirebird = false;
    bool m_bDbmsPervasive = false;
    bool m_bDbmsIngres = false;
    bool m_bDbmsMimer = false;
    bool m_bDbmsInterBase = false;
    bool m_bDbmsPostgreSql = false;
    bool m_bPostgreSqlViaMsdasql = false;
    bool m_bDbmsSqlServer = false;
    bool m_bSqlServer7 = false;
    bool m_bDbmsOracle = false;
    bool m_bOracle92 = false;
    bool m_bDbmsSybase = false;
    bool m_bSybase15 = false;
    bool m_bDbmsSqlAnywhere = false;
    bool m_bDbmsMySql = false;
    bool m_bDbmsAnalysisServices = false;
    bool m_bDbmsVisualFoxPro = false;
    bool m_bDbmsDb2 = false;
    // SQLite keeps its database in one file, as the desktop databases do.
    bool m_bDbmsSqlite = false;
    bool m_bFileDatabase = false;
    // MySQL 5 and later has procedures even when the driver says otherwise.
    bool m_bRaiseStoredProcedures = false;
    // "ASE SERVER" connections take their version from the server's own
    // "select @@version" text (CChildFrame::ReadSybaseVersion).
    bool m_bReadSybaseVersion = false;
};

DbmsIdentification IdentifyDbms(const DbmsFacts& facts);

// The leading integer of the version text before its first '.', as atoi
// reads it (blanks, an optional sign, digits; none gives 0). False when the
// text has no '.', so no version rule applies.
bool DbmsMajorVersion(const QString& version, int& major);

// The part of a "select @@version" text between its first two '/',
// trimmed; empty when the text has fewer than two.
QString SybaseVersionFromBanner(const QString& banner);
