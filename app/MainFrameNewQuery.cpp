// The main frame's connection commands: new query windows through the Data
// Link Properties dialog, a data link file, an ODBC data source, an ODBC
// driver ("DSN-less" logins), a typed connection string or none at all;
// files dropped on the main window; the open request of a second start; the
// Open Files with Connection dialog; and the connection-string helpers these
// commands share with the query window.
// UI thread only.
#include "app/MainFrame.h"

#include "app/MainApp.h"
#include "app/OdbcDriverList.h"
#include "app/OpenFilesWithConnectionDlg.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ado/ConnectionString.h"
#include "platform/ado/Udl.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <stdexcept>

namespace
{
constexpr int kMaxOdbcDrivers = 2048;
const QString kStartupSection = QStringLiteral("Customize\\Application Startup");

// The driver name of a driver item: its text before the first "...".
QString DriverNameOfItem(const QString& itemText)
{
    const int dots = itemText.indexOf(QStringLiteral("..."));
    return dots >= 0 ? itemText.left(dots) : itemText;
}

// The text of a failure caught by a command, as the program words it.
QString ExceptionText(std::exception_ptr failure)
{
    QString text;
    try
    {
        std::rethrow_exception(failure);
    }
    catch (const _com_error& error)
    {
        text = GetComErrorText(error);
    }
    catch (const std::exception& error)
    {
        text = QString::fromUtf8(error.what());
    }
    catch (...)
    {
        text = GetLastErrorText();
    }
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

// The program's Open dialog through the modal seam: the chosen existing
// file, or empty when cancelled.
QString ChooseExistingFile(QWidget* parent, const QString& title, const QString& filter,
                           const QString& defaultSuffix, const QString& folder)
{
    QFileDialog dialog(AfxGetSafeOwner(parent), title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.setSizeGripEnabled(true);
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title);
    if (answer != IDOK)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    // A file that is not there is refused as the dialog itself refuses it.
    return QFileInfo(chosen).isFile() ? chosen : QString();
}

QString FolderOfPath(const QString& path)
{
    const int slash = path.lastIndexOf('/');
    return slash >= 0 ? path.left(slash) : QString();
}
} // namespace

QString BuildConnectionString(const QString& text)
{
    // A text that names a provider or driver key is a connection string, in
    // whatever case its keys are written: wrapped as a driver name it would
    // name a driver that cannot exist.
    static const QRegularExpression connectionKey(QStringLiteral("(PROVIDER|DRIVER)\\s*="),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (text.contains(connectionKey))
        return text;
    // Driver descriptions are free text: a '}', ';' or quote in one is put in
    // by the grammars' own quoting, so the name reaches the driver manager whole.
    return ADODB::ComposeConnectionString(
        {{QStringLiteral("Provider"), QStringLiteral("MSDASQL")},
         {QStringLiteral("Persist Security Info"), QStringLiteral("False")},
         {QStringLiteral("Extended Properties"),
          ADODB::ComposeOdbcConnectString({{QStringLiteral("DRIVER"), text}})}});
}

HRESULT LoadDataLinkFile(const QString& path, QString& connectionString)
{
    connectionString.clear();
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(
            QStringLiteral("'%1'\nCannot open file. File not found.").arg(path).toStdString());
    QString text;
    QString error;
    if (!ADODB::ReadUdlFile(path, text, error))
        _com_raise_error(E_FAIL, std::make_shared<IErrorInfo>(
                                     error, QStringLiteral("Microsoft OLE DB Service Components")));
    connectionString = text.trimmed();
    if (!connectionString.toUpper().contains(QStringLiteral("PROVIDER=")))
        connectionString.clear();
    return S_OK;
}

void CMainFrame::RegisterConnectionCommands()
{
    ON_COMMAND(res::ID_NEW_QUERY_DATALINK, &CMainFrame::OnNewQueryDataLink);
    ON_COMMAND(res::ID_NEW_QUERY_DATALINK_FILE, &CMainFrame::OnNewQueryFromDataLinkFile);
    ON_COMMAND(res::ID_NEW_QUERY_ODBC, &CMainFrame::OnNewQueryOdbc);
    ON_COMMAND(res::ID_NEW_QUERY_CONNECTION_STRING, &CMainFrame::OnNewQueryConnectionString);
    ON_COMMAND(res::ID_NEW_QUERY_DISCONNECTED, &CMainFrame::OnNewQueryDisconnected);
    ON_COMMAND(res::ID_CLOSE_WINDOW_AND_CONNECTION, &CMainFrame::OnCloseWindowAndConnection);
    ON_COMMAND(res::ID_OPEN_FILES_WITH_CONNECTION, &CMainFrame::OnOpenFilesWithConnection);
    ON_COMMAND_RANGE(res::ID_NEW_QUERY_DRIVER_FIRST, res::ID_NEW_QUERY_DRIVER_LAST,
                     &CMainFrame::OnNewQueryOdbcDriver);
    ON_COMMAND_RANGE(res::ID_OPEN_FILE_DRIVER_FIRST, res::ID_OPEN_FILE_DRIVER_LAST,
                     &CMainFrame::OnOpenFileOdbcDriver);
}

void CMainFrame::OnNewQueryDataLink()
{
    CreateQueryWindow(QString(), QString(), QString(), FALSE, FALSE, FALSE);
}

void CMainFrame::OnNewQueryFromDataLinkFile()
{
    NewQueryFromDataLinkFile(QString(), QString());
}

void CMainFrame::OnNewQueryOdbc()
{
    if (CMainApp* app = GetMainApp(); app && app->m_bOdbcProviderAvailable)
        CreateQueryWindow(QStringLiteral("Provider=MSDASQL"));
}

void CMainFrame::OnNewQueryConnectionString()
{
    NewQueryFromConnectionString(QString());
}

void CMainFrame::OnNewQueryDisconnected()
{
    CreateQueryWindow(QString(), QString(), QString(), TRUE);
}

void CMainFrame::OnNewQueryOdbcDriver(UINT nID)
{
    CWaitCursor wait;
    repaint();
    const int index = static_cast<int>(nID) - res::ID_NEW_QUERY_DRIVER_FIRST;
    if (index < 0 || index > kMaxOdbcDrivers || m_newQueryDrivers.empty())
        return;
    const auto item = m_newQueryDrivers.find(static_cast<int>(nID));
    if (item == m_newQueryDrivers.end())
        return;
    m_strPendingDriverName = DriverNameOfItem(item->second);
    CreateQueryWindow(BuildConnectionString(m_strPendingDriverName));
}

void CMainFrame::OnOpenFileOdbcDriver(UINT nID)
{
    CWaitCursor wait;
    repaint();
    const int index = static_cast<int>(nID) - res::ID_OPEN_FILE_DRIVER_FIRST;
    if (index < 0 || index > kMaxOdbcDrivers || m_openFileDrivers.empty())
        return;
    const auto item = m_openFileDrivers.find(static_cast<int>(nID));
    if (item == m_openFileDrivers.end())
        return;
    CMainApp* app = GetMainApp();
    if (!app || !app->m_bOdbcProviderAvailable)
        return;
    try
    {
        const QString driver = DriverNameOfItem(item->second);
        const QString file = ChooseExistingFile(this, QStringLiteral("Open File"),
                                                QStringLiteral("SQL Files (*.sql);;All Files (*)"),
                                                QStringLiteral("sql"), app->GetDocumentsFolder());
        if (file.isEmpty())
            return;
        m_strPendingDriverName = driver;
        CreateQueryWindow(BuildConnectionString(driver), file);
    }
    catch (...)
    {
        AfxMessageBox(ExceptionText(std::current_exception()), MB_ICONERROR);
    }
}

void CMainFrame::OnCloseWindowAndConnection()
{
    if (auto* window = dynamic_cast<CChildFrame*>(GetActiveFrame()))
        window->SendMessage(WM_CLOSE);
}

void CMainFrame::OnOpenFilesWithConnection()
{
    try
    {
        CWaitCursor wait;
        // The dialog opens the windows itself; its answer says nothing more.
        COpenFilesWithConnectionDlg dialog(this);
        dialog.DoModal();
    }
    catch (...)
    {
        AfxMessageBox(ExceptionText(std::current_exception()), MB_ICONERROR);
    }
}

CChildFrame* CMainFrame::NewQueryFromDataLinkFile(const QString& path, const QString& file)
{
    CWaitCursor wait;
    m_bOpeningDataLinkFile = true;
    CChildFrame* window = nullptr;
    try
    {
        QString chosen = path.trimmed();
        if (chosen.isEmpty())
            chosen = ChooseDataLinkFile();
        if (!chosen.isEmpty())
        {
            QString connection;
            const HRESULT hr = LoadDataLinkFile(chosen, connection);
            if (FAILED(hr))
                _com_issue_error(hr);
            window = CreateQueryWindow(connection, file, QString(), FALSE, FALSE, FALSE);
            if (window)
                if (CMainApp* app = GetMainApp())
                    app->m_recentDataLinkFiles.AddEntry(chosen);
            if (window &&
                GetProfileString(kStartupSection, "UDL Location", QString()).trimmed().isEmpty())
                WriteProfileString(kStartupSection, QStringLiteral("UDL Location"),
                                   FolderOfPath(chosen));
        }
    }
    catch (...)
    {
        AfxMessageBox(ExceptionText(std::current_exception()), MB_ICONERROR);
    }
    m_bOpeningDataLinkFile = false;
    return window;
}

QString CMainFrame::ChooseDataLinkFile()
{
    QString folder = GetProfileString(kStartupSection, "UDL Location", QString()).trimmed();
    if (folder.isEmpty())
    {
        if (CMainApp* app = GetMainApp())
        {
            folder = app->GetDocumentsFolder();
            if (folder.isEmpty())
                folder = app->GetDesktopFolder();
        }
    }
    return ChooseExistingFile(this, QStringLiteral("Open Microsoft Universal Data Link (UDL) File"),
                              QStringLiteral("Microsoft Data Link Files (*.udl);;All Files (*)"),
                              QStringLiteral("udl"), folder);
}

CChildFrame* CMainFrame::NewQueryFromConnectionString(const QString& connectionString)
{
    CWaitCursor wait;
    CChildFrame* pNewFrame = nullptr;
    const auto openWindow = [this, &pNewFrame](const QString& text, bool typed)
    {
        // The new window uses the string as the user typed it, when the
        // user did.
        CMainApp* app = GetMainApp();
        if (app)
            app->m_bConnectionStringAsTyped = typed;
        const auto typedEnds = qScopeGuard(
            [app]
            {
                if (app)
                    app->m_bConnectionStringAsTyped = false;
            });
        pNewFrame = CreateQueryWindow(text);
        return true;
    };
    CConnectConnectionStringDlg dialog(this, FALSE, openWindow, GetConnectionStringSources());
    dialog.m_strConnectionString = connectionString;
    dialog.DoModal();
    return pNewFrame;
}

void CMainFrame::GetOdbcDriverConnectionString(QString& connectionString, UINT nID)
{
    connectionString.clear();
    CWaitCursor wait;
    repaint();
    const int index = static_cast<int>(nID) - res::ID_NEW_QUERY_DRIVER_FIRST;
    if (index < 0 || index > kMaxOdbcDrivers)
        return;
    const auto item = m_newQueryDrivers.find(static_cast<int>(nID));
    if (item != m_newQueryDrivers.end())
        connectionString = BuildConnectionString(DriverNameOfItem(item->second));
}

void CMainFrame::ExtractDriverName(const QString& text)
{
    // Drivers hand back their completed string with the key in their own
    // case (psqlODBC "DRIVER=", MariaDB's "Driver="). A text that names no
    // driver gives no name: taken whole it would become the list's shown
    // text, and after a login prompt that text holds the password.
    QString name;
    const QString braced = QStringLiteral("DRIVER={");
    const QString plain = QStringLiteral("DRIVER=");
    if (const qsizetype at = text.indexOf(braced, 0, Qt::CaseInsensitive); at >= 0)
    {
        name = text.mid(at + braced.size());
        if (const qsizetype end = name.indexOf('}'); end >= 0)
            name.truncate(end);
    }
    else if (const qsizetype at2 = text.indexOf(plain, 0, Qt::CaseInsensitive); at2 >= 0)
    {
        // An unbraced value ends at the first ';' or '}': a later entry
        // (a braced password among them) is never part of the name.
        name = text.mid(at2 + plain.size());
        static const QRegularExpression end(QStringLiteral("[;}]"));
        if (const qsizetype cut = name.indexOf(end); cut >= 0)
            name.truncate(cut);
    }
    name.remove('{');
    name.remove('}');
    name = name.trimmed();
    if (!name.isEmpty())
        m_strPendingDriverName = name;
}

void CMainFrame::BuildOdbcDriverMaps()
{
    m_newQueryDrivers.clear();
    m_openFileDrivers.clear();
    int k = 0;
    for (const QString& text : ReadOdbcDriverItems(kMaxOdbcDrivers))
    {
        m_newQueryDrivers[res::ID_NEW_QUERY_DRIVER_FIRST + k] = text;
        m_openFileDrivers[res::ID_OPEN_FILE_DRIVER_FIRST + k] = text;
        ++k;
    }
}

void CMainFrame::FillOdbcDriverMenu(const std::map<int, QString>& drivers, QMenu* popup)
{
    try
    {
        CMainApp* app = GetMainApp();
        if (!app || !app->m_bOdbcProviderAvailable || !popup || popup->actions().size() != 1)
            return;
        QAction* placeholder = popup->actions().front();
        if (CCommandManager::GetCommandId(placeholder) != 0)
            return; // filled before
        if (drivers.empty())
        {
            placeholder->setEnabled(false);
            return;
        }
        popup->removeAction(placeholder);
        delete placeholder;
        for (const auto& [id, text] : drivers)
            popup->addAction(m_commands.AddCommand(static_cast<UINT>(id), text));
    }
    catch (...)
    {
    }
}

CChildFrame* CMainFrame::NewWindowWithCurrentConnection(CChildFrame* source, const QString& file)
{
    if (!source)
        return nullptr;
    m_bUseActiveConnection = true;
    const QString connectionString = source->GetConnectionString();
    if (connectionString.isEmpty())
        return CreateQueryWindow(QString(), file);
    if (source->IsDb2DsnWithoutAlias(connectionString))
        return CreateQueryWindow(QStringLiteral("Provider=MSDASQL"), file);
    // The user's own typing stays the user's in a window opened with it;
    // a string the user did not type stays under the allow-list.
    CMainApp* app = GetMainApp();
    const bool typed = app && source->IsConnectionStringTyped() && !app->m_bConnectionStringAsTyped;
    if (typed)
        app->m_bConnectionStringAsTyped = true;
    const auto typedEnds = qScopeGuard(
        [app, typed]
        {
            if (typed)
                app->m_bConnectionStringAsTyped = false;
        });
    const QString catalog = source->GetSelectedCatalog();
    if (!catalog.isEmpty())
        return CreateQueryWindow(connectionString, file, catalog);
    return CreateQueryWindow(connectionString, file);
}

void CMainFrame::OnDropFiles(const QStringList& files)
{
    activateWindow();
    try
    {
        for (int i = 0; i < files.size(); ++i)
        {
            CChildFrame* window = nullptr;
            if (i == 0)
                window = CreateQueryWindow(QString(), files[i], QString(), FALSE, FALSE, FALSE);
            else if (auto* active = dynamic_cast<CChildFrame*>(GetActiveFrame()))
                window = NewWindowWithCurrentConnection(active, files[i]);
            if (!window)
                break;
            if (auto* active = dynamic_cast<CChildFrame*>(GetActiveFrame()))
                active->UpdateBars();
            if (m_queryWindows.size() > 1 && m_wndMDIClient)
                MDICascade(m_wndMDIClient);
        }
    }
    catch (...)
    {
        AfxMessageBox(ExceptionText(std::current_exception()), MB_ICONERROR);
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    OnDropFiles(files);
}

LRESULT CMainFrame::OnDDEExecute(const QString& command)
{
    // A request that arrives while a modal dialog runs (or the frame is
    // disabled for a connect) is acknowledged by the caller and dropped.
    if (!isEnabled() || QApplication::activeModalWidget())
        return 0;
    if (CMainApp* app = GetMainApp())
        app->OnDDECommand(command);
    return 0;
}
