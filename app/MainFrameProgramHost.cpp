// What a query window reaches of the program, as CProgramHost declares it:
// the main frame's window list, status bar, options and menus, and the
// application object's facts (the batch log, the saving rule, the pending
// connection's string, the recently used state) where they live there.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "querywindow/ChildFrame.h"

// Returns a copy, so a caller can walk it while RemoveQueryWindow changes the list itself. The
// copy does not keep the windows alive: a pointer in it is stale once its window is destroyed.
std::vector<CChildFrame*> CMainFrame::GetQueryWindows() const
{
    return {m_queryWindows.begin(), m_queryWindows.end()};
}

CMDIChildWnd* CMainFrame::GetActiveQueryWindow()
{
    // The cast gives null when the active frame is not a child window, so callers must test the
    // result.
    return dynamic_cast<CMDIChildWnd*>(GetActiveFrame());
}

void CMainFrame::RemoveQueryWindow(CChildFrame* window)
{
    // A window that is not in the list is no error; nothing is removed then.
    m_queryWindows.remove(window);
    // The second pointer to the same window has to go too, or it would outlive the window it
    // points to.
    if (m_pLastActiveBeyondNinth == window)
        m_pLastActiveBeyondNinth = nullptr;
}

bool CMainFrame::IsActivationSettled() const
{
    return m_bActivationSettled != 0;
}

void CMainFrame::SetActivationSettled(bool bSettled)
{
    m_bActivationSettled = bSettled ? 1 : 0;
}

void CMainFrame::CascadeQueryWindows()
{
    if (m_wndMDIClient)
        MDICascade(m_wndMDIClient);
}

void CMainFrame::AppendQueryWindowItems(QMenu* popup, int nStart)
{
    BuildOpenConnectionsMenu(nullptr, popup, nStart, FALSE);
}

bool CMainFrame::AnyQueryWindowInState(const QueryWindowStates& states)
{
    // The leading :: selects the free function. Inside the class the member of the same name would
    // hide it.
    return ::AnyQueryWindowInState(this, states.bRunning, states.bPendingTransaction,
                                   states.bFindInFiles, states.bDisconnected, states.bIconic,
                                   states.bCanceled, states.bConnected) != FALSE;
}

void CMainFrame::ArrangeQueryWindows(const QueryWindowStates& states)
{
    ::ArrangeQueryWindows(this, states.bRunning, states.bPendingTransaction, states.bFindInFiles,
                          states.bDisconnected, states.bCanceled, states.bConnected, TRUE);
}

// The empty file name makes CreateQueryWindow start a new document, and the empty catalog reaches
// Connect as no catalog at all. The three flags mean: connect, as a reconnect, with changed
// attributes.
void CMainFrame::NewWindowWithChangedAttributes(const QString& connectionString)
{
    CreateQueryWindow(connectionString, QString(), QString(), FALSE, TRUE, TRUE);
}

void CMainFrame::NewWindowDisconnected()
{
    OnNewQueryDisconnected();
}

// The application hands back a document and not a window, so the window is found by comparing each
// one's active document with it. Null means there is no application object, the file did not open,
// or no listed window shows that document.
CChildFrame* CMainFrame::OpenFileWithChangedConnection(const QString& file)
{
    CMainApp* app = GetMainApp();
    const CDocument* document = app ? app->OpenFileWithActiveConnection(file) : nullptr;
    if (!document)
        return nullptr;
    for (CChildFrame* window : m_queryWindows)
        if (window && window->GetActiveDocument() == document)
            return window;
    return nullptr;
}

CChildFrame* CMainFrame::OpenFileDisconnected(const QString& file)
{
    // The last argument skips the connect step, so the empty connection string is never used. Null
    // also comes back when the window was made but the file could not be loaded.
    return CreateQueryWindow(QString(), file, QString(), TRUE);
}

// MakeQueryWindowFrame shows this text in place of its general message when the template yields no
// query window, and then clears it. ResetPendingConnection clears it as well, so it must be set
// while the creation is still running.
void CMainFrame::SetQueryWindowCreateError(const QString& text)
{
    m_strFrameCreateError = text;
}

void CMainFrame::OnQueryWindowConnected(CChildFrame* window)
{
    // FALSE means the connection is not skipped: OnConnected offers it to the recently used lists
    // and then resets the pending state.
    OnConnected(window, FALSE);
}

// A snapshot, to be taken before OnConnected runs: ResetPendingConnection clears the
// active-connection flag, the driver name and the as-typed flag. The data link flag is not among
// those it clears. Of the driver only its presence is told, not its name.
PendingConnectionFacts CMainFrame::GetPendingConnection() const
{
    const CMainApp* app = GetMainApp();
    PendingConnectionFacts facts;
    facts.bUseActiveConnection = m_bUseActiveConnection;
    facts.bOpeningDataLinkFile = m_bOpeningDataLinkFile;
    facts.bDriverNamed = !m_strPendingDriverName.isEmpty();
    facts.bStringAsTyped = app && app->m_bConnectionStringAsTyped;
    return facts;
}

void CMainFrame::ClearConnectionStringAsTyped()
{
    if (CMainApp* app = GetMainApp())
        app->m_bConnectionStringAsTyped = false;
}

void CMainFrame::SetConnectRetried(bool bRetried)
{
    if (CMainApp* app = GetMainApp())
        app->m_bConnectRetried = bRetried;
}

int CMainFrame::GetOpenConnectionCount() const
{
    const CMainApp* app = GetMainApp();
    // This is the number UpdateConnectionCount stored last; nothing is counted here.
    return app ? app->m_nOpenConnections : 0;
}

QString CMainFrame::GetAdoVersion() const
{
    const CMainApp* app = GetMainApp();
    return app ? app->m_strAdoVersion : QString();
}

void CMainFrame::SetAdoVersion(const QString& version)
{
    if (CMainApp* app = GetMainApp())
        app->m_strAdoVersion = version;
}

void CMainFrame::RememberFileConnection(const QString& path, const QString& caption,
                                        const QString& connectionString)
{
    if (CMainApp* app = GetMainApp())
        statefile::MakeFileConnectionEntry(app->m_state, path, caption, connectionString);
}

QWidget* CMainFrame::GetMainWidget()
{
    return GetSafeWidget();
}

bool CMainFrame::IsMainWindowEnabled() const
{
    return GetSafeWidget() && IsWindowEnabled();
}

bool CMainFrame::IsMainWindowMinimized() const
{
    return isMinimized();
}

void CMainFrame::EnableAndActivateMainWindow()
{
    // Enabling comes first, since a disabled window takes no keys or clicks even when it is the
    // active one.
    setEnabled(true);
    activateWindow();
}

void CMainFrame::CloseProgram()
{
    // A request that comes while the main window is gone or disabled is dropped, not kept for
    // later.
    if (IsWindowAliveAndEnabled(this))
        PostCloseOnce(this);
}

bool CMainFrame::IsHighDpi() const
{
    return m_wndMDIClient && m_wndMDIClient->m_bHighDpi;
}

GridFontFacts CMainFrame::GetGridFont() const
{
    GridFontFacts facts;
    facts.nStoredSize = m_nGridFontSize;
    facts.bBold = m_bGridFontBold != 0;
    facts.strFace = m_strGridFontFace;
    facts.lf = m_lfGrid;
    facts.strUIFace = m_strUIFontFace;
    facts.dUISize = m_dUIFontSize;
    return facts;
}

void CMainFrame::FillDriverMenu(OdbcDriverMenu which, QMenu* popup)
{
    // Any value other than NewQuery gets the drivers of the open-file menu.
    FillOdbcDriverMenu(which == OdbcDriverMenu::NewQuery ? m_newQueryDrivers : m_openFileDrivers,
                       popup);
}

bool CMainFrame::CheckGuiResources(QString& refusal)
{
    return CheckGuiResourceUsage(GetMainApp(), refusal);
}

void CMainFrame::SuppressSaving()
{
    if (CMainApp* app = GetMainApp())
        app->m_bSuppressSaving = true;
}

// The caller gets copies, so one that keeps them does not see what OnOptionsEnvironment changes
// later in the last three. It should ask again for each search.
TextFindSettings CMainFrame::GetTextFindSettings() const
{
    TextFindSettings settings;
    settings.strTextFind = m_strEditorFindText;
    settings.bMatchCase = m_bEditorFindMatchCase != 0;
    settings.bWholeWord = m_bEditorFindWholeWord != 0;
    settings.bPopulateFindWhat = m_bPopulateFindWhat != 0;
    settings.bCloseFindDialog = m_bCloseFindDialog != 0;
    settings.bDisplayInfoMessages = m_bDisplayInfoMessages != 0;
    return settings;
}

bool CMainFrame::DisplaysInfoMessages() const
{
    return m_bDisplayInfoMessages != 0;
}

bool CMainFrame::DisplaysDisconnectPrompt() const
{
    return m_bDisplayDisconnectPrompt != 0;
}

void CMainFrame::SetDisplayDisconnectPrompt(bool bDisplay)
{
    // Changes the running program only; the profile value is written in OnOptionsEnvironment, not
    // here.
    m_bDisplayDisconnectPrompt = bDisplay ? 1 : 0;
}

bool CMainFrame::IsOdbcProviderAvailable() const
{
    const CMainApp* app = GetMainApp();
    return app && app->m_bOdbcProviderAvailable;
}

bool CMainFrame::IsTaskDialogAvailable()
{
    CMainApp* app = GetMainApp();
    return app && app->IsTaskDialogAvailable();
}

QString CMainFrame::GetProgramFolder()
{
    CMainApp* app = GetMainApp();
    return app ? app->GetProgramFolder() : QString();
}

bool CMainFrame::IsBatchLogOpen() const
{
    const CMainApp* app = GetMainApp();
    return app && app->m_bBatchLogOpen;
}

// The same flag makes CreateQueryWindow check a new window's database against the run's output and
// log before it opens the file.
bool CMainFrame::IsCommandLineRun() const
{
    const CMainApp* app = GetMainApp();
    return app && app->m_bOpeningBatchFiles;
}

void CMainFrame::WriteBatchLog(const QString& text)
{
    if (CMainApp* app = GetMainApp())
        app->WriteBatchLog(text);
}

void CMainFrame::NoteBatchFailure(const QString& text)
{
    if (CMainApp* app = GetMainApp())
        app->NoteBatchFailure(text);
}

void CMainFrame::NoteBatchRunFailure(const QString& file, const QString& status,
                                     const QString& output)
{
    if (CMainApp* app = GetMainApp())
        app->NoteBatchRunFailure(file, status, output);
}

SchemaFindOptions CMainFrame::GetSchemaFindOptions() const
{
    // The values are matched by position: text, whole word, match case, columns. Swapping two of
    // the flags would still compile and would exchange the options silently.
    return SchemaFindOptions{m_strSchemaFind, m_bSchemaFindWholeWord != 0,
                             m_bSchemaFindMatchCase != 0, m_bSchemaFindColumns != 0};
}

// The options are kept in the frame, so what one window stores is what the next one reads through
// GetSchemaFindOptions.
void CMainFrame::StoreSchemaFindOptions(const SchemaFindOptions& options)
{
    m_strSchemaFind = options.strFind;
    m_bSchemaFindWholeWord = options.bWholeWord ? 1 : 0;
    m_bSchemaFindMatchCase = options.bMatchCase ? 1 : 0;
    m_bSchemaFindColumns = options.bColumns ? 1 : 0;
}

bool CMainFrame::IsVistaOrLater() const
{
    const CMainApp* app = GetMainApp();
    // Without an application object the answer is false, whereas OnOptionsEnvironment assumes true
    // in that case.
    return app && app->m_bVistaOrLater;
}

bool CMainFrame::HasStateValues() const
{
    const CMainApp* app = GetMainApp();
    return app && !app->m_stateValues.empty();
}

QString CMainFrame::GetStateValue(const QString& key) const
{
    const CMainApp* app = GetMainApp();
    if (!app)
        return QString();
    // Looked up with find, which adds nothing; an entry made by a mere question would turn
    // HasStateValues true. A missing key and a key stored with an empty text give the same answer.
    const auto found = app->m_stateValues.find(key);
    return found == app->m_stateValues.end() ? QString() : found->second;
}

void CMainFrame::SetStateValue(const QString& key, const QString& value)
{
    if (CMainApp* app = GetMainApp())
        app->m_stateValues[key] = value;
}

void CMainFrame::AddRecentFile(const QString& path)
{
    if (CMainApp* app = GetMainApp())
        app->m_recentFiles.AddEntry(path);
}

void CMainFrame::RememberFileFolder(const QString& path, const QString& caption)
{
    if (CMainApp* app = GetMainApp())
        statefile::RememberFileFolder(app->m_state, path, caption);
}

QString CMainFrame::FindFolderLocation(const QString& key, const QString& caption)
{
    CMainApp* app = GetMainApp();
    return app ? app->FindFolderLocation(key, caption) : QString();
}

void CMainFrame::SetConnectionStringAsTyped(bool bTyped)
{
    // The mark lasts for one attempt at most: ResetPendingConnection, which runs at the end of
    // every CreateQueryWindow, takes it back, as does ClearConnectionStringAsTyped. It has to be
    // set again for each new window.
    if (CMainApp* app = GetMainApp())
        app->m_bConnectionStringAsTyped = bTyped;
}

void CMainFrame::CascadeSubWindows()
{
    // Calls the window area's own cascade directly, where CascadeQueryWindows goes through
    // MDICascade. Both do nothing while there is no window area.
    if (m_wndMDIClient)
        m_wndMDIClient->cascadeSubWindows();
}
