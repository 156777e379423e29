// Opening the query window's connection: the route for the given string,
// the Open with its retry and error report, and the window's set-up on the
// open connection (DBMS name, asynchronous probe, command and recordset
// objects, facts, cache size, events sink, first transaction).
#include "querywindow/ChildFrame.h"

#include "common/ComHelpers.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/WindowHelpers.h"
#include "dialogs/NewConnectionOptionsDlg.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ConnectPrompts.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <exception>

namespace
{
// The layer's counterpart of initialising COM, once per thread that
// connects; the user-interface thread keeps it for the rest of its life.
void EnsureAdoThread()
{
    if (!ADODB::IsThreadInitialized())
        ADODB::InitializeThread();
}

// OLE DB's DB_E_CANCELED: the open was cancelled while it waited.
constexpr HRESULT kOpenCanceled = static_cast<HRESULT>(0x80040E4Eu);

QString UnknownErrorText()
{
    return QString::fromLatin1(kUnknownErrorText);
}

// The text of the exception being handled, by the one rule for failed
// connection-level operations. severe is set for exceptions that are not
// ADO, COM or class-library ones.
QString CurrentConnectErrorText(const ADODB::ConnectionPtr& connection, bool& severe)
{
    QString text;
    try
    {
        throw;
    }
    catch (const _com_error& e)
    {
        text = GetAdoErrorsText(connection);
        if (text.isEmpty())
            text = GetComErrorText(e);
    }
    catch (const std::exception& e)
    {
        text = QString::fromUtf8(e.what()).left(520);
    }
    catch (...)
    {
        severe = true;
        text = GetErrorText(0);
    }
    if (text.isEmpty())
        text = UnknownErrorText();
    return text;
}

// Whether the open ended because the server did not complete the login
// within the login time-out: tried again, it would wait as long once more,
// and the whole connect is bounded by that time-out.
bool LoginTimedOut(const ADODB::ConnectionPtr& connection)
{
    try
    {
        const ADODB::ErrorsPtr errors = connection ? connection->Errors() : nullptr;
        const LONG count = errors ? errors->Count() : 0;
        for (LONG i = 0; i < count; ++i)
            if (errors->Item(_variant_t(i))->SQLState() == QLatin1String("HYT00"))
                return true;
    }
    catch (...)
    {
        // Errors that cannot be read leave the open to its usual retry.
    }
    return false;
}

// A provider's answer to the user's Cancel in its own prompt.
bool IsPromptCanceledText(const QString& text, bool withMySql)
{
    return text.contains(QStringLiteral("Operation was canceled.")) ||
           text.contains(QStringLiteral("Operation Canceled")) ||
           (withMySql && text.contains(QStringLiteral("[MySQL][ODBC 3.51 Driver]User cancelled.")));
}

bool IsOpen(const ADODB::ConnectionPtr& connection)
{
    try
    {
        return connection && connection->State() == ADODB::adStateOpen;
    }
    catch (...)
    {
        return false;
    }
}

// The name of an isolation level the program shows, or empty for another
// level; without the program there is none to show.
QString IsolationLevelName(const CProgramHost* program, int level)
{
    return program ? GetIsolationLevelName(level) : QString();
}

// The program's main window, or null.
QWidget* MainWidget(CProgramHost* program)
{
    return program ? program->GetMainWidget() : nullptr;
}

// Remembers the focus and the main window's enabled state around an Open,
// which may show the provider's own prompts.
class FocusGuard
{
public:
    explicit FocusGuard(CProgramHost* program) : m_program(program)
    {
        SaveRestoreFocus(MainWidget(m_program), m_focus, m_bMainEnabled, false);
    }
    ~FocusGuard()
    {
        try
        {
            SaveRestoreFocus(MainWidget(m_program), m_focus, m_bMainEnabled, true);
        }
        catch (...)
        {
            // A destructor must not throw; the focus stays where it is.
        }
    }
    FocusGuard(const FocusGuard&) = delete;
    FocusGuard& operator=(const FocusGuard&) = delete;

private:
    CProgramHost* m_program;
    QPointer<QWidget> m_focus;
    bool m_bMainEnabled = true;
};

// The connection object of a Data Link Properties answer: a new connection
// holding the composed string.
ADODB::ConnectionPtr ConnectionFromDataLink(const QString& connectionString)
{
    auto connection = std::make_shared<ADODB::Connection>();
    connection->PutConnectionString(connectionString);
    return connection;
}

// The isolation level to ask of the connection: the requested one when the
// driver supports it, else the next stricter one it supports (as an OLE DB
// provider upgrades a level it lacks), so a window never fails to start its
// transaction over a level the driver cannot give; the requested one when
// no stricter level is supported or the driver does not say, so that the
// refusal reaches the user.
ADODB::IsolationLevelEnum LevelToAsk(const ADODB::ConnectionPtr& connection,
                                     ADODB::IsolationLevelEnum requested)
{
    long supported = 0;
    try
    {
        const _variant_t value =
            connection->Properties()->Item(QStringLiteral("Isolation Levels"))->Value();
        if (value.vt != VT_I4)
            return requested;
        supported = value.lVal;
    }
    catch (...)
    {
        return requested;
    }
    if ((supported & requested) != 0)
        return requested;
    for (const ADODB::IsolationLevelEnum level :
         {ADODB::adXactReadUncommitted, ADODB::adXactReadCommitted, ADODB::adXactRepeatableRead,
          ADODB::adXactSerializable})
    {
        if (level > requested && (supported & level) != 0)
            return level;
    }
    return requested;
}
} // namespace

void CChildFrame::SetConnectStatusText(BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic)
{
    QString text;
    if ((bReconnect && !bChangeAttributes) || bAutomatic)
        text = QStringLiteral("Reconnecting...");
    else if ((m_bCreated && bReconnect && bChangeAttributes) || m_bSwitchingCatalog)
        text = QStringLiteral("Changing connection attributes...");
    else
        text = QStringLiteral("Establishing new connection...");
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(text);
}

void CChildFrame::SetPromptProperty(BOOL bAlways)
{
    try
    {
        if (!m_pConnection)
            return;
        const ADODB::PropertiesPtr properties = m_pConnection->Properties();
        const ADODB::PropertyPtr prompt =
            properties ? properties->Item(QStringLiteral("Prompt")) : nullptr;
        if (prompt)
            prompt->PutValue(_variant_t(
                static_cast<LONG>(bAlways ? ADODB::adPromptAlways : ADODB::adPromptComplete)));
    }
    catch (...)
    {
        // A provider without a Prompt property connects without prompting.
    }
}

void CChildFrame::RestoreAndActivate()
{
    try
    {
        if (IsIconic())
            MDIRestore();
        if (!m_bCreated || !m_pProgramHost)
            return;
        if (m_pProgramHost->GetActiveQueryWindow() != this)
        {
            CMDIChildWnd* active = m_pProgramHost->GetActiveQueryWindow();
            if (active && active->IsZoomed())
                MDIMaximize();
            else if (IsZoomed())
                MDIRestore();
            MDIActivate();
            UpdateBars();
            RestoreFocus();
        }
        // A prompt about this window follows at once, and no idle turn comes
        // before it that would name the window in the main title: a window
        // of a longer command (Reconnect All) may have been named before.
        OnUpdateFrameTitle(TRUE);
    }
    catch (...)
    {
        // The window keeps its place and state; only its activation is lost.
    }
}

void CChildFrame::RecreateConnectionObject()
{
    ReleaseConnection();
    try
    {
        m_pConnection = std::make_shared<ADODB::Connection>();
    }
    catch (...)
    {
        // Only the allocation can fail; the connect that uses the object reports it.
    }
}

void CChildFrame::GetTransactionInfoText()
{
    try
    {
        if (m_wndStatusBar.IsWindow())
            m_wndStatusBar.SetPaneTipText(m_nAutoCommitPane,
                                          m_bAutoCommit ? QStringLiteral("Autocommit mode is on")
                                                        : QStringLiteral("Autocommit mode is off"));
    }
    catch (...)
    {
        // The tip stays as it was; the pane itself is right.
    }
    m_strConnectMessages = m_strConnectMessages.trimmed();
    const QString established = m_bAutoCommit
                                    ? QStringLiteral("Connection was established with autocommit "
                                                     "mode on.")
                                    : QStringLiteral("Connection was established with autocommit "
                                                     "mode off.");
    QString info;
    if (m_bAutoCommitDefault)
        info = established;
    else if (!m_bTransactionsSupported)
    {
        m_strConnectMessages = QStringLiteral("Provider does not support transactions.\n\n") +
                               QStringLiteral("Autocommit mode is on.");
        info = m_strConnectMessages;
    }
    else if (m_strConnectMessages.isEmpty())
        info = established;
    else
    {
        m_strConnectMessages +=
            QStringLiteral("\n\n") + QStringLiteral("[Requested transaction isolation level: ") +
            IsolationLevelName(
                m_pProgramHost,
                GetProfileInt("Options\\New Connections\\Transactions", "Isolation Level", 0)) +
            QStringLiteral(".]\n\n") +
            (m_bAutoCommit ? QStringLiteral("Autocommit mode is on.")
                           : QStringLiteral("Autocommit mode is off."));
        info = m_strConnectMessages;
    }
    m_wndStatusBar.m_strTransactionInfo = info;
}

BOOL CChildFrame::Connect(const std::optional<QString>& connectionString,
                          const std::optional<QString>& initialCatalog, BOOL bReconnect,
                          BOOL bChangeAttributes, BOOL bAutomatic)
{
    CWaitCursor wait;
    EnsureAdoThread();
    // A folder the explorer is reading holds the connection about to go.
    if (m_pSchemaView)
        m_pSchemaView->StopLoading();
    QWidget* mainWindow = MainWidget(m_pProgramHost);
    const bool mainWasEnabled = !mainWindow || mainWindow->isEnabled();
    const bool useActive =
        m_pProgramHost && m_pProgramHost->GetPendingConnection().bUseActiveConnection;

    SetConnectStatusText(bReconnect, bChangeAttributes, bAutomatic);

    BOOL bDsnLess = FALSE;
    if (connectionString && !useActive && !(bReconnect && !bChangeAttributes))
        bDsnLess = IsDsnLessOdbcConnectionString(*connectionString) ? TRUE : FALSE;

    try
    {
        OpenByRoute(connectionString, bDsnLess, useActive, bReconnect, bChangeAttributes,
                    bAutomatic);
    }
    catch (...)
    {
        // Both openers report their own failures; nothing more to show here.
    }
    m_strPendingPassword.clear();
    if (mainWindow)
        mainWindow->setEnabled(mainWasEnabled);

    BOOL result = FALSE;
    if (IsOpen(m_pConnection))
    {
        CWaitCursor setUpWait;
        SetConnectStatusText(bReconnect, bChangeAttributes, bAutomatic);
        ResetConnectionState(bReconnect ? FALSE : TRUE);

        // What the window asks of the connection now runs off its thread,
        // all of it within the login time-out.
        BeginConnectFollowUp();
        ReadDbmsNameAndState();
        if (!m_followUp.givenUp)
        {
            CreateCommandAndRecordset();
            ReadConnectionProperties(initialCatalog, bChangeAttributes);
        }
        if (!m_followUp.givenUp)
        {
            ApplyCacheSize();
            AdviseEventsIfAsync();
            StartFirstTransaction();
        }
        if (EndConnectFollowUp())
        {
            GetTransactionInfoText();
            result = TRUE;
            // The explorer always shows the connection just opened.
            if (m_pSchemaView)
                m_pSchemaView->ResetTree();
        }
    }

    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QString());
    return result;
}

void CChildFrame::OpenByRoute(const std::optional<QString>& connectionString, BOOL bDsnLess,
                              bool useActive, BOOL bReconnect, BOOL bChangeAttributes,
                              BOOL bAutomatic)
{
    if (!bReconnect)
    {
        const PendingConnectionFacts pending =
            m_pProgramHost ? m_pProgramHost->GetPendingConnection() : PendingConnectionFacts();
        const bool asTyped = pending.bStringAsTyped;
        const bool fromDataLinkFile = pending.bOpeningDataLinkFile;
        if (connectionString && !bDsnLess && !asTyped && !fromDataLinkFile && !useActive &&
            NeedsIbmDb2Editor(*connectionString))
            ConnectAndReport(connectionString, FALSE, TRUE, TRUE, FALSE);
        else
            OpenConnection(connectionString, bDsnLess, FALSE, FALSE, FALSE, FALSE);
    }
    else if (!connectionString)
        OpenConnection(std::nullopt, FALSE, FALSE, FALSE, FALSE, FALSE);
    else
    {
        ReleaseConnection();
        QString text = *connectionString;
        if (bChangeAttributes)
            text = ApplyFileDataSourceRule(text, bDsnLess);
        if (bDsnLess)
            OpenConnection(text, TRUE, FALSE, bReconnect, bChangeAttributes, bAutomatic);
        else if (text.contains(QStringLiteral("Provider=MSDASQL"), Qt::CaseInsensitive))
            OpenConnection(text, FALSE, FALSE, bReconnect, bChangeAttributes, bAutomatic);
        else
            ConnectAndReport(text, FALSE, bReconnect, bChangeAttributes, bAutomatic);
    }
}

void CChildFrame::ReadDbmsNameAndState()
{
    try
    {
        const ADODB::PropertyPtr name =
            m_pConnection->Properties()->Item(QStringLiteral("DBMS Name"));
        const QString text = VariantToText(name->Value());
        m_strDbmsName = text.toUpper();
        m_strDbmsDisplayName = text.trimmed();
    }
    catch (...)
    {
        // A provider without the DBMS name is identified the other ways.
    }
    m_bDbmsInformix = m_strDbmsName.contains(QStringLiteral("INFORMIX")) ? 1 : 0;
    if (!m_bDbmsInformix)
        m_bAsyncSupported = ProbeAsyncExecution();
    try
    {
        m_nConnectionState = static_cast<int>(m_pConnection->State());
    }
    catch (...)
    {
        // The state is read again at the next status update.
    }
}

void CChildFrame::CreateCommandAndRecordset()
{
    try
    {
        ReleaseCommand();
        m_pCommand = std::make_shared<ADODB::Command>();
    }
    catch (...)
    {
        // Without a command object the run reports its own error.
    }
    try
    {
        if (m_pCommand)
            m_pCommand->PutActiveConnection(m_pConnection);
    }
    catch (...)
    {
        // Without a connection the command's run reports its own error.
    }
    try
    {
        m_pConnection->PutCommandTimeout(m_nCommandTimeout);
    }
    catch (...)
    {
        // A provider without the setting keeps its own time-out.
    }
    try
    {
        ReleaseRecordset();
        m_pRecordset = std::make_shared<ADODB::Recordset>();
    }
    catch (...)
    {
        // Without a recordset object the run reports its own error.
    }
    try
    {
        if (m_pRecordset)
            m_pRecordset->PutCacheSize(1);
    }
    catch (...)
    {
        // A provider without the setting keeps its own cache size.
    }
}

void CChildFrame::ApplyCacheSize()
{
    if (m_nCacheSize < 1)
        m_nCacheSize = 100;
    const bool odbcCache = m_pProgramHost && m_pProgramHost->IsOdbcProviderAvailable() &&
                           m_bMsdasqlProvider && m_bCacheSizeOverride;
    if (odbcCache)
        m_nCacheSize = 1;
    try
    {
        if (!m_pRecordset)
            throw std::runtime_error("no recordset");
        m_pRecordset->PutCacheSize(m_nCacheSize);
    }
    catch (...)
    {
        m_nCacheSize = odbcCache ? 1 : 100;
    }
}

void CChildFrame::AdviseEventsIfAsync()
{
    if (m_bAsyncSupported)
    {
        try
        {
            if (FAILED(AdviseConnectionEvents()))
                m_bAsyncSupported = 0;
        }
        catch (...)
        {
            m_bAsyncSupported = 0;
        }
    }
}

void CChildFrame::StartFirstTransaction()
{
    m_bAutoCommitDefault = m_bAutoCommit;
    if (!m_bTransactionsSupported)
        m_bAutoCommit = 1;
    if (!m_bAutoCommit && m_bTransactionsSupported)
    {
        static const std::map<int, ADODB::IsolationLevelEnum> kLevels = {
            {0, ADODB::adXactReadCommitted},
            {1, ADODB::adXactReadUncommitted},
            {2, ADODB::adXactRepeatableRead},
            {3, ADODB::adXactSerializable}};
        try
        {
            if (const auto level = kLevels.find(m_nIsolationLevel); level != kLevels.end())
            {
                // The driver is asked which levels it has.
                const ADODB::IsolationLevelEnum asked = LevelToAsk(m_pConnection, level->second);
                CallOwnDriver([connection = m_pConnection, asked]
                              { connection->PutIsolationLevel(asked); });
            }
        }
        catch (...)
        {
            bool severe = false;
            m_strConnectMessages = CurrentConnectErrorText(m_pConnection, severe);
        }
        if (!BeginTransaction(FALSE))
            m_bAutoCommit = 1;
    }
}

// One attempt of OpenConnection: its arguments, and what it settled on the
// way that the later steps ask about.
struct CChildFrame::OpenAttempt
{
    const std::optional<QString>& connectionString;
    BOOL bDsnLess = FALSE;
    BOOL bRetry = FALSE;
    BOOL bReconnect = FALSE;
    BOOL bChangeAttributes = FALSE;
    BOOL bAutomatic = FALSE;
    bool prompted = false;    // the provider was told to prompt
    bool dataSource = false;  // an ODBC data source string was built
    bool db2 = false;         // a DB2 data source without alias, opened by name
    bool editSkipped = false; // a data source string whose editor was skipped
    bool typed = false;       // the string is used as the user typed it
};

BOOL CChildFrame::OpenConnection(const std::optional<QString>& connectionString, BOOL bDsnLess,
                                 BOOL bRetry, BOOL bReconnect, BOOL bChangeAttributes,
                                 BOOL bAutomatic)
{
    EnsureAdoThread();
    OpenAttempt attempt{connectionString, bDsnLess,          bRetry,
                        bReconnect,       bChangeAttributes, bAutomatic};
    QString errorText;
    bool severe = false;
    try
    {
        if (connectionString)
            m_pConnection = std::make_shared<ADODB::Connection>();
        else if (!bDsnLess)
            PromptForDataLink(attempt);
        if (m_pConnection)
        {
            CWaitCursor wait;
            OpenWithOneRetry(attempt, PrepareOpenString(attempt));
        }
    }
    catch (...)
    {
        errorText = CurrentConnectErrorText(m_pConnection, severe);
    }
    if (severe || (!errorText.isEmpty() && !IsOpen(m_pConnection)))
        ReportOpenFailure(attempt, errorText, severe);
    return IsOpen(m_pConnection) ? TRUE : FALSE;
}

// A connection without a string: the Data Link Properties dialog makes a new
// one, or, on a retry, edits the one that failed.
void CChildFrame::PromptForDataLink(OpenAttempt& attempt)
{
    ADODB::DataLinks dataLinks;
    if (!attempt.bRetry)
    {
        SetConnectStatusText(attempt.bReconnect, attempt.bChangeAttributes, attempt.bAutomatic);
        ReleaseConnection();
        RestoreAndActivate();
        QString composed;
        if (dataLinks.PromptNew(this, composed) == S_OK)
        {
            m_pConnection = ConnectionFromDataLink(composed);
            m_strPendingPassword = dataLinks.TypedPassword();
        }
    }
    else
    {
        bool skipEditor = false;
        try
        {
            skipEditor = attempt.bChangeAttributes && m_pConnection &&
                         IsMsdasqlDataSourceString(m_pConnection->ConnectionString());
        }
        catch (...)
        {
            // An unreadable string counts as no data-source string: the editor shows.
        }
        if (skipEditor)
            attempt.editSkipped = true;
        else if (m_pConnection)
        {
            SetConnectStatusText(attempt.bReconnect, attempt.bChangeAttributes, attempt.bAutomatic);
            RestoreAndActivate();
            QString edited = m_pConnection->ConnectionString();
            const HRESULT hr = dataLinks.PromptEdit(this, edited);
            if (hr == S_OK)
            {
                m_pConnection = ConnectionFromDataLink(edited);
                m_strPendingPassword = dataLinks.TypedPassword();
            }
            else if (hr == S_FALSE)
                ReleaseConnection();
            else
                _com_raise_error(hr);
        }
    }
    FreeUnusedComLibraries();
}

// The string to open, with the provider's prompt and the DB2 rewrite as the
// way the window was asked to connect wants them.
QString CChildFrame::PrepareOpenString(OpenAttempt& attempt)
{
    CProgramHost* program = m_pProgramHost;
    if (program && program->GetAdoVersion().isEmpty())
    {
        try
        {
            program->SetAdoVersion(m_pConnection->Version());
        }
        catch (...)
        {
            // The version stays unknown and is tried at the next connect.
        }
    }
    SetConnectStatusText(attempt.bReconnect, attempt.bChangeAttributes, attempt.bAutomatic);

    QString text;
    if (!attempt.bDsnLess && attempt.bChangeAttributes && attempt.connectionString &&
        IsMsdasqlDataSourceString(*attempt.connectionString))
    {
        BuildMsdasqlDataSourceString(attempt.connectionString, text);
        attempt.dataSource = !text.isEmpty();
    }
    if (!attempt.dataSource)
        text = attempt.connectionString ? *attempt.connectionString
                                        : m_pConnection->ConnectionString();
    if (attempt.bReconnect && !attempt.bChangeAttributes && IsDb2DsnWithoutAlias(text))
    {
        text = MakeMsdasqlDataSourceString(QStringLiteral("DSN=") + m_strDataSource);
        m_pConnection->PutConnectionString(text);
        attempt.db2 = true;
    }

    if (attempt.bRetry && program)
        program->ClearConnectionStringAsTyped();
    const bool asTyped =
        !attempt.bRetry && program && program->GetPendingConnection().bStringAsTyped;
    if (!asTyped)
    {
        if (attempt.bDsnLess || attempt.dataSource || attempt.db2 || attempt.editSkipped)
        {
            RestoreAndActivate();
            const bool always =
                (m_pProgramHost && m_pProgramHost->GetPendingConnection().bDriverNamed) ||
                (!attempt.bRetry && attempt.bDsnLess && attempt.bChangeAttributes) ||
                attempt.dataSource || attempt.db2 || attempt.editSkipped;
            SetPromptProperty(always ? TRUE : FALSE);
            attempt.prompted = true;
        }
        const bool useActive =
            m_pProgramHost && m_pProgramHost->GetPendingConnection().bUseActiveConnection;
        if ((attempt.prompted || (!useActive && !attempt.bReconnect)) &&
            AdjustDb2ConnectionString(text))
            m_pConnection->PutConnectionString(text);
    }
    attempt.typed = program && program->GetPendingConnection().bStringAsTyped;
    m_pConnection->PutStringTypedByUser(attempt.typed);

    return text;
}

// Opens the connection; a failed first open is retried once with the
// provider's own prompt, unless a batch log or a prompt already answered.
void CChildFrame::OpenWithOneRetry(OpenAttempt& attempt, QString text)
{
    CProgramHost* program = m_pProgramHost;
    const QString password = m_strPendingPassword;
    std::exception_ptr openError;
    auto open = [&]() -> HRESULT
    {
        SetConnectStatusText(attempt.bReconnect, attempt.bChangeAttributes, attempt.bAutomatic);
        openError = nullptr;
        HRESULT hr = S_OK;
        {
            FocusGuard focus(program);
            try
            {
                m_pConnection->Open(text, QString(), password, ADODB::adConnectUnspecified);
            }
            catch (const _com_error& e)
            {
                openError = std::current_exception();
                hr = FAILED(e.Error()) ? e.Error() : E_FAIL;
            }
        }
        if (SUCCEEDED(hr))
            ReopenMySqlWithDatabase(hr);
        return hr;
    };
    auto raise = [&](HRESULT hr)
    {
        if (openError)
            std::rethrow_exception(openError);
        _com_raise_error(hr);
    };

    try
    {
        // A reconnect with the window's own string is bounded as its
        // connect was, also when the string's own key set the time-out.
        const bool ownString = attempt.bReconnect && !attempt.bChangeAttributes;
        m_pConnection->PutConnectionTimeout(
            ownString && m_nOwnLoginTimeout >= 0 ? m_nOwnLoginTimeout : m_nLoginTimeout);
    }
    catch (...)
    {
        // A provider without the setting keeps its own time-out.
    }
    HRESULT hr = open();
    if (FAILED(hr))
    {
        // A cancelled open (the user's Cancel while it waited, or a signal
        // that ends the run) is not tried again, nor one that nobody could
        // answer the retry's prompt for (a run nobody watches logs in once),
        // nor one whose login time-out expired.
        if ((program && program->IsBatchLogOpen()) || attempt.prompted || hr == kOpenCanceled ||
            ADODB::NobodyAnswersConnectPrompts() || LoginTimedOut(m_pConnection))
            raise(hr);
        const bool exempt = IsRetryPromptExempt(text);
        text = ApplyRetryRewrite(text);
        // The retry takes the string as not typed by the user; one
        // that only the user's own typing may use would fail it for
        // that alone, hiding why the connection really failed.
        ADODB::OdbcConnectRequest untyped;
        QString refusal;
        if (!exempt && attempt.typed &&
            !ADODB::TranslateToOdbc(text, QString(), password, false, untyped, refusal))
            raise(hr);
        if (!exempt)
        {
            RestoreAndActivate();
            SetPromptProperty(FALSE);
            if (program)
                program->ClearConnectionStringAsTyped();
            m_pConnection->PutStringTypedByUser(false);
            if (AdjustDb2ConnectionString(text))
                m_pConnection->PutConnectionString(text);
        }
        hr = open();
        if (FAILED(hr))
            raise(hr);
    }
}

// A failed open: to the batch log (which ends the program), or shown, with
// Retry starting the attempt again through the connection editor.
void CChildFrame::ReportOpenFailure(const OpenAttempt& attempt, QString errorText, bool severe)
{
    CProgramHost* program = m_pProgramHost;
    if (program && program->IsBatchLogOpen())
    {
        QString logged = errorText;
        while (!logged.isEmpty() && logged.back().isSpace())
            logged.chop(1);
        program->NoteBatchFailure(logged);
        if (m_pProgramHost)
            m_pProgramHost->CloseProgram();
    }
    else
    {
        FreeUnusedComLibraries();
        if (severe)
            RecreateConnectionObject();
        if (!IsPromptCanceledText(errorText, true))
        {
            RestoreAndActivate();
            QWidget* focus = QApplication::focusWidget();
            if (severe && (!focus || !focus->isVisible()))
            {
                try
                {
                    errorText += QStringLiteral("\n\nIt is recommended that you save your "
                                                "work, if any and restart the application.");
                    // The main window comes back whatever held the
                    // focus; no window is destroyed for it.
                    if (m_pProgramHost)
                        m_pProgramHost->EnableAndActivateMainWindow();
                    AfxMessageBox(errorText, MB_OK | MB_ICONSTOP);
                }
                catch (...)
                {
                    // Nothing else can be shown; the failed connect ends as it would.
                }
            }
            else if (AfxMessageBox(errorText, MB_RETRYCANCEL | MB_ICONQUESTION) == IDRETRY)
            {
                if (program)
                    program->SetConnectRetried(true);
                SetConnectStatusText(attempt.bReconnect, attempt.bChangeAttributes,
                                     attempt.bAutomatic);
                if (OpenConnection(std::nullopt, attempt.bDsnLess, TRUE, attempt.bReconnect,
                                   attempt.bChangeAttributes, attempt.bAutomatic) &&
                    program)
                    program->SetConnectRetried(false);
            }
        }
    }
}

BOOL CChildFrame::ConnectAndReport(const std::optional<QString>& connectionString, BOOL bDsnLess,
                                   BOOL bReconnect, BOOL bChangeAttributes, BOOL bAutomatic)
{
    CWaitCursor wait;
    EnsureAdoThread();
    QString errorText;
    bool severe = false;
    SetConnectStatusText(bReconnect, bChangeAttributes, bAutomatic);
    try
    {
        if (bChangeAttributes)
        {
            ADODB::DataLinks dataLinks;
            m_pConnection = std::make_shared<ADODB::Connection>();
            SetConnectStatusText(bReconnect, bChangeAttributes, bAutomatic);
            RestoreAndActivate();
            QString edited = connectionString ? *connectionString : QString();
            if (connectionString)
                m_pConnection->PutConnectionString(edited);
            const HRESULT hr = dataLinks.PromptEdit(this, edited);
            if (hr == S_OK)
            {
                m_pConnection->PutConnectionString(edited);
                m_strPendingPassword = dataLinks.TypedPassword();
            }
            else if (hr == S_FALSE)
                ReleaseConnection();
            else
                _com_raise_error(hr);
            FreeUnusedComLibraries();
        }

        QString text;
        if (bChangeAttributes)
            text = m_pConnection ? m_pConnection->ConnectionString() : QString();
        else if (bReconnect && connectionString)
            text = *connectionString;
        if (!text.isEmpty())
        {
            SetConnectStatusText(bReconnect, bChangeAttributes, bAutomatic);
            if (bChangeAttributes)
                ReleaseConnection();
            OpenConnection(text, bDsnLess, FALSE, bReconnect, bChangeAttributes, bAutomatic);
        }
    }
    catch (...)
    {
        errorText = CurrentConnectErrorText(m_pConnection, severe);
    }

    if (m_pConnection && !IsOpen(m_pConnection) && !errorText.isEmpty())
    {
        FreeUnusedComLibraries();
        if (!IsPromptCanceledText(errorText, false))
        {
            RestoreAndActivate();
            AfxMessageBox(errorText, MB_ICONSTOP);
        }
    }
    return IsOpen(m_pConnection) ? TRUE : FALSE;
}
