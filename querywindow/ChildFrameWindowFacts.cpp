// What the program reads of a query window and the few settings it makes on
// one, as the window's own verbs (the window's state is its own). User-
// interface thread.
#include "querywindow/ChildFrame.h"

#include "platform/ado/Ado.h"
#include "platform/ui/OVStatusBar.h"

QString CChildFrame::GetOpenConnectionString() const
{
    if (!m_pConnection)
        return QString();
    try
    {
        return m_pConnection->ConnectionString();
    }
    catch (...)
    {
        // A connection that cannot say its string has none to offer.
        return QString();
    }
}

QString CChildFrame::GetSelectedCatalog() const
{
    return m_bCatalogSelectorEnabled ? m_wndCatalogCombo.currentText() : QString();
}

CChildFrame::RecentConnectionFacts CChildFrame::GetRecentConnectionFacts() const
{
    RecentConnectionFacts facts;
    facts.bMsdasqlProvider = m_bMsdasqlProvider != 0;
    facts.providerFriendlyName = m_strProviderFriendlyName;
    facts.providerName = m_strProviderName;
    facts.providerVersion = m_strProviderVersion;
    facts.connStringNoPassword = m_strConnStringNoPassword;
    facts.extendedProperties = m_strExtendedProperties;
    facts.dataSourceEntry = m_strDataSourceEntry;
    return facts;
}

void CChildFrame::HideObjectExplorerAtStart()
{
    m_wndInnerSplitter.HideColumn(0);
    m_bObjectExplorerVisible = 0;
}

void CChildFrame::ShowAsDisconnected()
{
    m_wndReBar.hide();
    SuspendObjectExplorer(TRUE);
    m_strStatusText = QStringLiteral("Disconnected");
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, m_strStatusText);
}

void CChildFrame::SetBatchModes(BOOL bCloseMode, BOOL bRunMode)
{
    m_bBatchCloseMode = bCloseMode;
    m_bBatchRunMode = bRunMode;
}

void CChildFrame::SetUnattendedSaveRules(BOOL bTimestampedFileNames, const QDateTime& start,
                                         int nMilliseconds)
{
    m_saveParams.m_bTimestampedFileNames = bTimestampedFileNames;
    m_saveParams.m_batchStartTime = start;
    m_saveParams.m_nBatchStartMilliseconds = nMilliseconds;
    m_saveParams.m_bRefuseLinkTargets = 1;
}
