// The program's own calls to the window's driver: the window's thread makes
// none of them itself. Each runs on a thread of its own while the window
// waits with its events going (after a moment a progress window offers
// Cancel, which Esc presses), within a deadline. A call that misses it, or
// whose wait is cancelled, is given up, and so is its connection: another
// thread may still be inside the driver with it, so the window hands the
// connection to that thread, which frees it once the call returns (or
// never), and the window goes on disconnected.
#include "querywindow/ChildFrame.h"

#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace
{
int Seconds(int milliseconds)
{
    return (milliseconds + 999) / 1000;
}
} // namespace

int CChildFrame::OwnCallMilliseconds() const
{
    long seconds = 0;
    try
    {
        seconds = m_pConnection ? m_pConnection->LoginTimeout() : 0;
    }
    catch (...)
    {
        seconds = 0;
    }
    return ADODB::OwnCallBoundMilliseconds(seconds);
}

bool CChildFrame::CallOwnDriver(std::function<void()> call, int nMilliseconds)
{
    int milliseconds = 0;
    if (m_followUp.active)
    {
        if (m_followUp.givenUp)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              m_followUp.deadline - std::chrono::steady_clock::now())
                              .count();
        milliseconds = static_cast<int>(std::clamp<long long>(left, 1, INT_MAX));
    }
    else if (nMilliseconds < 0)
        milliseconds = 0;
    else
        milliseconds = nMilliseconds > 0 ? nMilliseconds : OwnCallMilliseconds();

    const ADODB::DriverWaitNote note("the server's answer to the program's own query");
    const ADODB::DriverCallAnswer answer = ADODB::CallDriverWaiting(std::move(call), milliseconds);
    if (answer.returned)
    {
        if (answer.error)
            std::rethrow_exception(answer.error);
        return true;
    }
    if (m_followUp.active)
    {
        // At once: the given-up call may hold the connection's lock, which
        // the steps after it would wait for. They meet a closed connection.
        m_followUp.givenUp = true;
        m_followUp.canceled = answer.canceled;
        GiveUpConnection(answer);
        return false;
    }

    GiveUpAndDisconnect(answer, milliseconds);
    return false;
}

void CChildFrame::GiveUpAndDisconnect(const ADODB::DriverCallAnswer& answer, int nMilliseconds,
                                      const QString& strOutcome)
{
    // Between runs: the window is left disconnected, as after Disconnect,
    // and says why.
    QString text = GivenUpText(answer, nMilliseconds);
    if (!strOutcome.isEmpty())
        text += QLatin1Char(' ') + strOutcome;
    GiveUpConnection(answer);
    ++m_nConnectionsGivenUp;
    m_bDisconnected = 1;
    // The explorer's tree reads the connection that has gone: it goes
    // away with it, as at Disconnect, and comes back at the reconnect.
    SuspendObjectExplorer(TRUE);
    m_strCatalogAtDisconnect.clear();
    if (m_bCatalogSelectorEnabled)
    {
        m_strCatalogAtDisconnect = m_wndCatalogCombo.currentText();
        m_wndCatalogCombo.ResetContent();
        m_bCatalogSelectorEnabled = 0;
    }
    m_wndCatalogCombo.setEnabled(false);
    m_strStatusText = QStringLiteral("Disconnected");
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
    m_wndStatusBar.m_strTransactionInfo.clear();
    m_strConnectMessages.clear();
    UpdateTitle();
    if (m_pProgramHost)
    {
        m_pProgramHost->UpdateConnectionCount();
        if (m_pProgramHost->IsBatchLogOpen())
            m_pProgramHost->NoteBatchFailure(text);
    }
    RestoreAndActivate();
    AfxMessageBox(text, MB_ICONSTOP);
}

QString CChildFrame::GivenUpText(const ADODB::DriverCallAnswer& givenUp, int nMilliseconds) const
{
    if (givenUp.canceled)
        return QStringLiteral("The wait for the data source was canceled. The connection was "
                              "given up; reconnect to go on.");
    return QStringLiteral("The data source did not answer within %1 seconds. The connection was "
                          "given up; reconnect to go on.")
        .arg(Seconds(nMilliseconds));
}

void CChildFrame::BeginConnectFollowUp()
{
    m_followUp = ConnectFollowUp();
    m_followUp.nMilliseconds = OwnCallMilliseconds();
    try
    {
        m_followUp.nLoginSeconds = m_pConnection ? m_pConnection->LoginTimeout() : 0;
    }
    catch (...)
    {
        m_followUp.nLoginSeconds = 0;
    }
    m_followUp.deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(m_followUp.nMilliseconds);
    try
    {
        // Read now: once a call is given up, the connection's lock may be
        // held by its thread for ever.
        m_followUp.openedString = m_pConnection ? m_pConnection->ConnectionString() : QString();
    }
    catch (...)
    {
        m_followUp.openedString.clear();
    }
    m_followUp.active = true;
}

bool CChildFrame::EndConnectFollowUp()
{
    m_followUp.active = false;
    if (!m_followUp.givenUp)
        return true;
    QString text;
    const bool canceled = m_followUp.canceled;
    if (canceled)
        text = QStringLiteral("Operation was canceled.");
    else
    {
        const long seconds = m_followUp.nLoginSeconds;
        text = seconds > 0
                   ? QStringLiteral("The login time-out of %1 seconds expired before the server "
                                    "answered the program's own queries after the login.")
                         .arg(seconds)
                   : QStringLiteral("The server did not answer the program's own queries after "
                                    "the login within %1 seconds.")
                         .arg(Seconds(m_followUp.nMilliseconds));
    }
    CProgramHost* program = m_pProgramHost;
    if (program && program->IsBatchLogOpen())
    {
        program->NoteBatchFailure(text);
        program->CloseProgram();
    }
    else if (!canceled)
    {
        RestoreAndActivate();
        AfxMessageBox(text, MB_ICONSTOP);
    }
    return false;
}

void CChildFrame::GiveUpConnection(const ADODB::DriverCallAnswer& givenUp)
{
    // No worker runs between runs or during a connect: every object on the
    // connection goes with it.
    ReleaseRecordsetsAndStreams(TRUE);
    m_bInTransaction = 0;
    m_bTransactionPending = 0;
    m_givenUpCall = givenUp;
    HandConnectionAway(TRUE, FALSE);
    m_givenUpCall = {};
    try
    {
        m_pConnection = std::make_shared<ADODB::Connection>();
        if (!m_followUp.openedString.isEmpty())
            m_pConnection->PutConnectionString(m_followUp.openedString);
    }
    catch (...)
    {
        // Without a connection object the next connect makes one.
    }
}

bool CChildFrame::CallExplorerDriver(std::function<void()> call)
{
    return CallOwnDriver(std::move(call));
}
