// Opening files and recently used entries: the Open commands of the File
// menu (each opens the chosen file in a window connected its own way), the
// shell's open path, the initial folder of the file dialogs, the openings
// the recently used lists call, and the routing of commands to the lists.
// Everything here runs on the user-interface thread.
#include "app/MainApp.h"

#include "app/MainFrame.h"
#include "app/Resource.h"
#include "common/CommandIds.h"
#include "common/FileHelpers.h"
#include "common/PrinterCheck.h"
#include "editor/OrvaneDoc.h"
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"
#include "querywindow/ConnectionCaption.h"

#include <QFileDialog>
#include <QFileInfo>

namespace
{
// The frame's GetActiveFrame answers with the frame itself when no child is active, so the cast
// turns that case into null. A null frame gives null as well, which lets callers make a single
// test.
CChildFrame* ActiveQueryWindow(CMainFrame* frame)
{
    return frame ? dynamic_cast<CChildFrame*>(frame->GetActiveFrame()) : nullptr;
}

// Returns an empty string both when the dialog is cancelled and when the chosen name is not an
// existing file, so callers only test for empty.
QString ChooseSqlFile(const QString& folder)
{
    const QString title = QStringLiteral("Open File");
    QFileDialog dialog(AfxGetSafeOwner(nullptr), title, folder,
                       QStringLiteral("SQL Files (*.sql);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setSizeGripEnabled(true);
    if (ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title) != IDOK)
        return QString();
    // value(0) yields an empty string for an empty selection, and an empty name is no file, so
    // that case needs no test of its own.
    const QString chosen = dialog.selectedFiles().value(0);
    return QFileInfo(chosen).isFile() ? chosen : QString();
}

// Loads path into the document of a window that has just been made.
CDocument* LoadIntoNewWindow(CChildFrame* window, const QString& path)
{
    // A missing window, a missing document and a failed load all end in null. The path is set only
    // after the load succeeds, so a document that could not be read never carries the file's name.
    // The window itself stays open either way.
    CDocument* document = window ? window->GetActiveDocument() : nullptr;
    if (!document || !document->OnOpenDocument(path))
        return nullptr;
    document->SetPathName(path);
    return document;
}

QString CurrentConnectionString(CChildFrame* window)
{
    return window ? window->GetOpenConnectionString() : QString();
}

CDocument* DocumentOf(CChildFrame* window)
{
    return window ? window->GetActiveDocument() : nullptr;
}
} // namespace

// Each command differs only in the mode it hands to OpenFileWithMode. OpenModeOdbcDriver is not
// bound here because it needs a connection string, which these calls do not pass.
void CMainApp::RegisterOpenCommands()
{
    ON_COMMAND(res::ID_FILE_OPEN, [this] { OpenFileWithMode(OpenModeActiveWindow); });
    ON_COMMAND(ID_FILE_OPEN_CURRENT_CONNECTION,
               [this] { OpenFileWithMode(OpenModeCurrentConnection); });
    ON_COMMAND(ID_FILE_OPEN_CHANGED_CONNECTION,
               [this] { OpenFileWithMode(OpenModeChangedConnection); });
    ON_COMMAND(ID_FILE_OPEN_DATALINK, [this] { OpenFileWithMode(OpenModeDataLink); });
    ON_COMMAND(ID_FILE_OPEN_DATALINK_FILE, [this] { OpenFileWithMode(OpenModeDataLinkFile); });
    ON_COMMAND(res::ID_OPEN_FILE_ODBC, [this] { OpenFileWithMode(OpenModeOdbcDataSources); });
    ON_COMMAND(ID_FILE_OPEN_CONNECTION_STRING,
               [this] { OpenFileWithMode(OpenModeConnectionString); });
    ON_COMMAND(ID_FILE_OPEN_DISCONNECTED, [this] { OpenFileWithMode(OpenModeDisconnected); });
    ON_COMMAND(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(); });
}

void CMainApp::OnFilePrintSetup()
{
    CWaitCursor wait;
    try
    {
        if (!CheckPrinterInstalled())
            return;
        // The chosen printer, paper and orientation stay the application's
        // for every later print and preview.
        ui::DoPageSetup(m_pMainWnd ? m_pMainWnd->GetSafeWidget() : nullptr);
    }
    catch (...) // the setup dialog left the printer as it was
    {
    }
}

// The five lists see a command before the application does, in this order, and the first to handle
// it ends the routing.
BOOL CMainApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (CMruFileManager* manager : {&m_recentFiles, &m_recentDataLinks, &m_recentDataLinkFiles,
                                     &m_recentOdbcDataSources, &m_recentDsnLessLogins})
        if (manager->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CWinApp::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Asks for the file first, then opens it the way the mode says. Null means no main window, a
// cancelled dialog, a mode whose needs are not met, or a failure. connectionString is read by
// OpenModeOdbcDriver alone.
CDocument* CMainApp::OpenFileWithMode(int mode, const QString& connectionString)
{
    CWaitCursor wait;
    try
    {
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return nullptr;
        CChildFrame* active = ActiveQueryWindow(frame);
        // Only this mode loads into the window that is already active, so only here is a minimized
        // one brought back first.
        if (mode == OpenModeActiveWindow && active && active->IsIconic())
            active->RestoreAndActivate();
        const QString path = ChooseSqlFile(GetFileDialogFolder(active, true));
        if (path.isEmpty())
            return nullptr;
        switch (mode)
        {
        case OpenModeActiveWindow:
            return OpenDocumentFile(path);
        // There is no connection to share without an active query window, so the result is then
        // null.
        case OpenModeCurrentConnection:
            return active ? DocumentOf(frame->NewWindowWithCurrentConnection(active, path))
                          : nullptr;
        case OpenModeChangedConnection:
            return OpenFileWithActiveConnection(path);
        case OpenModeDataLink:
            return DocumentOf(frame->CreateQueryWindow(QString(), path));
        case OpenModeDataLinkFile:
            return DocumentOf(frame->NewQueryFromDataLinkFile(QString(), path));
        case OpenModeOdbcDataSources:
            return m_bOdbcProviderAvailable ? DocumentOf(frame->CreateQueryWindow(
                                                  QStringLiteral("Provider=MSDASQL"), path))
                                            : nullptr;
        case OpenModeOdbcDriver:
            return m_bOdbcProviderAvailable
                       ? DocumentOf(frame->CreateQueryWindow(connectionString, path))
                       : nullptr;
        // NewQueryFromConnectionString takes no file path, so the file is loaded into its window
        // afterwards. The other calls that make a window pass the path along.
        case OpenModeConnectionString:
            return LoadIntoNewWindow(frame->NewQueryFromConnectionString(QString()), path);
        case OpenModeDisconnected:
            return DocumentOf(frame->CreateQueryWindow(QString(), path, QString(), TRUE));
        default:
            return nullptr;
        }
    }
    catch (...)
    {
        // Failures inside OpenDocumentFile do not reach this message: it catches its own
        // exceptions and returns null.
        AfxMessageBox(HandledExceptionText(), MB_ICONERROR);
        return nullptr;
    }
}

// Replaces the text of the active query window, or makes a new window when none is active. An
// unmodified document that already has this path is returned without reading the file. Null means
// nothing was opened, and a document whose load failed keeps its old path.
CDocument* CMainApp::OpenDocumentFile(const QString& path)
{
    CWaitCursor wait;
    try
    {
        CMainFrame* frame = GetMainFrame();
        if (!frame)
            return nullptr;
        CChildFrame* active = ActiveQueryWindow(frame);
        if (!active)
            return DocumentOf(frame->CreateQueryWindow(QString(), path));
        auto* document = dynamic_cast<COrvaneDoc*>(active->GetActiveDocument());
        if (!document)
            return nullptr;
        // Paths compare exactly here: two spellings name two files.
        if (document->GetPathName() == path && !document->IsModified())
            return document;
        // Taken before the load, which may change the title, so that a failed load can put it
        // back.
        const QString title = document->GetTitle();
        // A false answer stops here, before anything is loaded over the user's text.
        if (!document->SaveModified())
            return nullptr;
        // The same file with changes the user dropped is read again.
        if (!COrvaneDoc::LoadFile(path, document, document->GetPathName() == path))
        {
            // The whole title back as it was, not composed around itself.
            document->CDocument::SetTitle(title);
            return nullptr;
        }
        document->SetPathName(path, TRUE);
        return document;
    }
    catch (...)
    {
        return nullptr;
    }
}

// Needs no test of the frame: a null frame gives a null active window, which returns first.
// Exceptions go up to OpenFileWithMode, which reports them.
CDocument* CMainApp::OpenFileWithActiveConnection(const QString& path)
{
    CMainFrame* frame = GetMainFrame();
    CChildFrame* active = ActiveQueryWindow(frame);
    if (!active)
        return nullptr;
    // The string without the password is preferred; the full one is used only when the first is
    // empty.
    const QString connection = !active->GetConnectionStringNoPassword().isEmpty()
                                   ? active->GetConnectionStringNoPassword()
                                   : active->GetConnectionString();
    // A string taken from the active window is offered for change.
    const BOOL taken = connection.isEmpty() ? FALSE : TRUE;
    return DocumentOf(frame->CreateQueryWindow(connection, path, QString(), FALSE, taken, taken));
}

// Gives the file a window of its own and leaves the text of open windows alone, unlike
// OpenDocumentFile. The new window follows the active one: disconnected if that is disconnected,
// otherwise on its connection.
void CMainApp::OpenFileFromShell(const QString& path)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return;
    if (!frame->m_queryWindows.empty())
    {
        CChildFrame* active = ActiveQueryWindow(frame);
        // Query windows can exist without one being active; the last in the list then serves as
        // the model.
        if (!active)
            active = frame->m_queryWindows.back();
        if (active->IsDisconnected())
            frame->CreateQueryWindow(QString(), path, QString(), TRUE);
        else
            frame->NewWindowWithCurrentConnection(active, path);
        return;
    }
    // With no window to follow, a new one is made without a path, and the file is loaded once it
    // exists.
    LoadIntoNewWindow(frame->CreateQueryWindow(), path);
}

// Tries four sources in turn, each only while the folder is still empty: the document's own
// folder, the one remembered for the connection, the configured initial folder and the default
// folder. An exception ends the search, and whatever was found by then is returned, possibly
// nothing.
QString CMainApp::GetFileDialogFolder(CChildFrame* window, bool useDocumentFolder)
{
    QString folder;
    try
    {
        if (useDocumentFolder && window)
            if (CDocument* document = window->GetActiveDocument())
            {
                const QString path = document->GetPathName();
                // For "/home/a/q.sql" the last slash is at 7, which gives "/home/a". An unnamed
                // document gives -1 and a file directly under the root gives 0; both leave the
                // folder empty for the next source.
                const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
                if (slash > 0)
                    folder = path.left(slash).trimmed();
            }
        if (folder.isEmpty() && window)
        {
            // The remembered folder is looked up under the caption made fit for a file name, with
            // the plain caption passed beside it.
            const QString caption = FormatConnectionCaption(window, TRUE, FALSE);
            folder = FindFolderLocation(MakeSafeFileName(caption), caption).trimmed();
        }
        if (folder.isEmpty())
            folder = GetProfileString(QStringLiteral("General"),
                                      QStringLiteral("File Open Initial Dir"), QString())
                         .trimmed();
        if (folder.isEmpty())
            folder = GetDefaultFolder(true);
    }
    catch (...)
    {
    }
    return folder;
}

// Documents come first, then the desktop. Without allowTemp the result can be empty, and the
// caller must have its own fallback, as GetSettingsBackupFolder does.
QString CMainApp::GetDefaultFolder(bool allowTemp)
{
    QString folder = GetDocumentsFolder();
    if (folder.isEmpty())
        folder = GetDesktopFolder();
    if (folder.isEmpty() && allowTemp)
        folder = GetTempFolder();
    return folder;
}

// Returns the connection string of the new window, or an empty one when no window was made. The
// retry flag is cleared first, so a retry noted by an earlier opening does not carry over into
// this one.
QString CMainApp::OpenRecentDataLink(const QString& connectionString)
{
    m_bConnectRetried = false;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return QString();
    // repaint draws at once instead of waiting for the event loop, so the main window is up to
    // date before the opening occupies this thread.
    frame->repaint();
    return CurrentConnectionString(frame->CreateQueryWindow(connectionString));
}

CChildFrame* CMainApp::OpenRecentDataLinkFile(const QString& path)
{
    m_bConnectRetried = false;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return nullptr;
    frame->repaint();
    // A folder or a file that has gone is refused with a message before any window is made.
    if (!QFileInfo(path).isFile())
    {
        AfxMessageBox(QStringLiteral("'%1'\nCannot open file. File not found.").arg(path),
                      MB_ICONERROR);
        return nullptr;
    }
    return frame->NewQueryFromDataLinkFile(path);
}

// Works as OpenRecentDataLink does, but answers with the window's data source or file DSN instead
// of its connection string.
QString CMainApp::OpenRecentOdbcDataSource(const QString& connectionString)
{
    m_bConnectRetried = false;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return QString();
    frame->repaint();
    CChildFrame* window = frame->CreateQueryWindow(connectionString);
    if (!window)
        return QString();
    return window->GetDataSourceOrFileDsn();
}

// The entry holds login text, not a connection string, so it is converted before the window is
// created.
QString CMainApp::OpenRecentDsnLessLogin(const QString& loginText)
{
    m_bConnectRetried = false;
    CMainFrame* frame = GetMainFrame();
    if (!frame)
        return QString();
    frame->repaint();
    return CurrentConnectionString(frame->CreateQueryWindow(BuildConnectionString(loginText)));
}
