// The files of the databases a query window's connection has open, named as
// the DBMS itself resolved them when it opened them: a command-line run
// compares them with its output and log, which must never replace one.
// The question is the program's own call, off the window's thread.
#include "querywindow/ChildFrame.h"

#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "querywindow/DbmsIdentification.h"

#include <memory>

std::optional<QStringList> CChildFrame::OpenedDatabaseFiles()
{
    DbmsFacts dbms;
    dbms.m_strDbmsName = m_strDbmsName;
    // A server's databases are no files of this machine's that a run
    // could name.
    if (!m_pConnection || !::IdentifyDbms(dbms).m_bDbmsSqlite)
        return QStringList();
    auto files = std::make_shared<QStringList>();
    try
    {
        // SQLite walks a name its own way (links followed as met, ".." taken
        // after them, even past a folder that does not exist): only it can
        // say which file it opened. Its list names each database's file as
        // it resolved it; the temporary one has none.
        if (!CallOwnDriver(
                [connection = m_pConnection, files]
                {
                    auto rows = std::make_shared<ADODB::Recordset>();
                    rows->Open(QStringLiteral("PRAGMA database_list"), connection,
                               ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, ADODB::adCmdText);
                    for (; !rows->BOF() && !rows->EndOfFile(); rows->MoveNext())
                    {
                        const QString file = ADODB::ValueToText(rows->Collect(_variant_t(2L)));
                        if (!file.isEmpty())
                            files->push_back(file);
                    }
                    rows->Close();
                }))
            return std::nullopt;
    }
    catch (...)
    {
        return std::nullopt;
    }
    return *files;
}
