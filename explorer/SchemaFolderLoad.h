// Reading the rows of an explorer folder, and doing so on a worker thread.
//
// ReadFolderRows reads the TABLES rowset (the five table-like folders,
// keeping the rows of the folder's types) or the PROCEDURES rowset and
// answers the folder's rows in the order the tree shows them: by node text
// ignoring case, rows of equal text in the provider's order. It throws what
// the provider throws. It runs on any thread that has initialised the data
// layer; the caller keeps every other thread but a canceller off the
// connection meanwhile.
//
// CSchemaFolderLoad runs ReadFolderRows on a thread of its own, so a large
// folder never stalls the window while its catalog is read. When the thread
// is done it calls onDone on that thread (a caller posts from there to its
// own thread). Stop asks it to end early; the rows are then dropped. The
// destructor stops and joins it. Its results are read after done.
#pragma once

#include "explorer/SchemaObjectInfo.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace ADODB
{
class Connection;
using ConnectionPtr = std::shared_ptr<Connection>;
} // namespace ADODB

// One node of a folder: its text and its record.
struct SchemaFolderRow
{
    QString text;
    CSchemaObjectInfo record;
};

// How a folder is read: its kind, whether the connection goes through the
// OLE DB provider for ODBC (which takes a list of table types), whether the
// DBMS is Oracle (whose packages get their own type text).
struct SchemaFolderRequest
{
    int nFolderKind = 0;
    bool bMsdasql = false;
    bool bOracle = false;
};

// The folder's rows; bDefinitionSeen tells whether a procedure came with
// its definition text. pStop, when given and set, ends the reading early.
std::vector<SchemaFolderRow> ReadFolderRows(const ADODB::ConnectionPtr& connection,
                                            const SchemaFolderRequest& request,
                                            bool& bDefinitionSeen,
                                            const std::atomic<bool>* pStop = nullptr);

class CSchemaFolderLoad
{
public:
    CSchemaFolderLoad(ADODB::ConnectionPtr connection, SchemaFolderRequest request,
                      std::function<void()> onDone);
    ~CSchemaFolderLoad();
    CSchemaFolderLoad(const CSchemaFolderLoad&) = delete;
    CSchemaFolderLoad& operator=(const CSchemaFolderLoad&) = delete;

    void Stop() { m_bStop = true; }
    bool IsStopped() const { return m_bStop; }
    bool IsDone() const { return m_bDone; }
    // Waits for the thread to end.
    void Join();

    const SchemaFolderRequest& Request() const { return m_request; }
    // Valid once done: the rows, or the failure.
    std::vector<SchemaFolderRow> m_rows;
    std::exception_ptr m_error;
    bool m_bDefinitionSeen = false;

private:
    ADODB::ConnectionPtr m_connection;
    SchemaFolderRequest m_request;
    std::atomic<bool> m_bStop = false;
    std::atomic<bool> m_bDone = false;
    std::thread m_thread;
};
