// Reading what goes under an explorer node, and doing so on a worker
// thread.
//
// ReadFolderRows reads the TABLES rowset (the five table-like folders,
// keeping the rows of the folder's types) or the PROCEDURES rowset and
// answers the folder's rows in the order the tree shows them: by node text
// ignoring case, rows of equal text in the provider's order. ReadColumnRows
// reads an object's columns (COLUMNS, marked from PRIMARY_KEYS and
// FOREIGN_KEYS) or a procedure's parameters and result columns
// (PROCEDURE_PARAMETERS, PROCEDURE_COLUMNS) in the provider's order. Names
// reach the rowsets as restriction values, never as patterns or SQL. Both
// throw what the provider throws for the main rowset; the key and result-
// column reads never fail the load. They run on any thread that has
// initialised the data layer; the caller keeps every other thread but a
// canceller off the connection meanwhile.
//
// CSchemaNodeLoad runs one of them on a thread of its own, so a large
// folder or table never stalls the window while its catalog is read. When
// the thread is done it calls onDone on that thread (a caller posts from
// there to its own thread). Stop asks it to end early; the rows are then
// dropped. StopWithin and the destructor stop it and wait a moment only: a
// thread still inside the driver then (a server that stopped answering) is
// given up. It keeps the connection and what it reads alive until the
// driver returns, and never calls onDone. Its results are read after Join.
#pragma once

#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaColumnInfo.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace ADODB
{
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
} // namespace ADODB

// One node of a folder: its text and its record; for a procedure also
// whether its own row came with a definition text, and the row's place in
// the provider's order.
struct SchemaFolderRow
{
    QString text;
    CSchemaObjectInfo record;
    bool bDefinition = false;
    size_t nRead = 0;
};

// One column, parameter or result column: its node text and its record.
struct SchemaColumnRow
{
    QString text;
    CSchemaColumnInfo record;
};

// What is read: the node's kind (a folder, an object or a procedure),
// whether the connection goes through the OLE DB provider for ODBC (which
// takes a list of table types), whether the DBMS is Oracle (whose packages
// get their own type text) or MySQL (whose names may hold the catalog
// separator), the catalog a table-like folder is restricted to, and for an
// object its record.
struct SchemaLoadRequest
{
    int nFolderKind = 0; // the node's kind
    bool bMsdasql = false;
    bool bOracle = false;
    bool bMySql = false;
    // Sybase ASE 15 or later, whose procedures' columns its server lists.
    bool bSybase15 = false;
    QString strCatalogSeparator;
    // Empty for no restriction. MySQL's catalogs are its databases, and
    // MariaDB's driver answers an unrestricted TABLES rowset with the tables
    // and views of every database (its procedures come from the current one
    // only); the tree shows the window's current database's, which the
    // generated statements name without a database.
    QString strCatalog;
    CSchemaObjectInfo object;
};

// The TABLES rowset as read for one table-like folder, kept so that the
// other table-like folders of the same search take their rows from it: the
// five folders read the same rowset and keep different types, and each
// read of it costs a catalog call over every table of the database. It is
// filled only by a read that went to the end; through the ODBC provider
// that read's type list names the types of all five folders. One load at a
// time uses it; the caller joins each load before the next one starts.
struct SchemaTablesRead
{
    struct Row
    {
        QString type;
        QString name;
        QString schema;
        QString catalog;
        QString description;
    };
    bool bWhole = false;
    // The provider refused the type list of all five folders.
    bool bRefused = false;
    QString strCatalog; // the catalog restriction it was read with
    std::vector<Row> rows;
};

// The folder's rows. pStop, when given and set, ends the reading early.
// pTables, when given, is the TABLES rowset kept for the rest of a search:
// a table-like folder takes its rows from it when it holds the rowset read
// with the same restriction, and fills it when it reads the rowset.
std::vector<SchemaFolderRow> ReadFolderRows(const ADODB::ConnectionPtr& connection,
                                            const SchemaLoadRequest& request,
                                            const std::atomic<bool>* pStop = nullptr,
                                            SchemaTablesRead* pTables = nullptr);

// Marks the procedures that count as having a definition: those from the
// first row, in the provider's order, that came with one, among the rows
// given (the ones the folder shows, after its filter). Answers whether such
// a row is there.
bool MarkProcedureDefinitions(std::vector<SchemaFolderRow>& rows);

// The columns of the object named in the request, or the parameters and
// result columns of a procedure (kind 8).
std::vector<SchemaColumnRow> ReadColumnRows(const ADODB::ConnectionPtr& connection,
                                            const SchemaLoadRequest& request);

// The node text of a column, parameter or result column of that name.
QString ColumnNodeText(const QString& name);

// The name an object is restricted by: the name the catalog gave, on MySQL
// without a leading part naming the object's own database
// (MySqlObjectName), as the generated statements name it.
QString RestrictionName(const SchemaLoadRequest& request);

class CSchemaNodeLoad
{
public:
    // pTables, when given, goes to ReadFolderRows (see there).
    CSchemaNodeLoad(ADODB::ConnectionPtr connection, SchemaLoadRequest request,
                    std::function<void()> onDone,
                    std::shared_ptr<SchemaTablesRead> pTables = nullptr);
    ~CSchemaNodeLoad();
    CSchemaNodeLoad(const CSchemaNodeLoad&) = delete;
    CSchemaNodeLoad& operator=(const CSchemaNodeLoad&) = delete;

    // How long StopWithin waits by default before it gives the thread up.
    static constexpr int kStopWaitMs = 100;

    void Stop();
    bool IsStopped() const;
    bool IsDone() const;
    // After done: waits for the thread's last act (onDone) to end and takes
    // its results.
    void Join();
    // Stops the thread and waits up to milliseconds for it to end; answers
    // false when it was given up instead (see above).
    bool StopWithin(int milliseconds = kStopWaitMs);
    bool IsGivenUp() const { return m_bGivenUp; }
    // Whether the thread has ended, asked from any thread also after this
    // load has gone (a load given up still runs on).
    std::function<bool()> EndedProbe() const;

    const SchemaLoadRequest& Request() const { return m_request; }
    // Valid once done: the rows of a folder or of an object, or the
    // failure.
    std::vector<SchemaFolderRow> m_rows;
    std::vector<SchemaColumnRow> m_columns;
    std::exception_ptr m_error;

private:
    // What the thread works on: shared with it, so a thread given up never
    // writes into a freed load.
    struct Work;

    SchemaLoadRequest m_request;
    std::shared_ptr<Work> m_pWork;
    bool m_bTaken = false;
    bool m_bGivenUp = false;
};
