// The query window's provider-properties dump: the command, and the window
// as the dump dialog sees it (dialogs/DumpProviderPropertiesDlg.h).
#include "querywindow/ChildFrame.h"

#include "common/CommandIds.h"
#include "dialogs/DumpProviderPropertiesDlg.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ProgramHost.h"

// Lets a modal dialog read and drive one query window through an abstract host interface. The menu
// command builds this adapter on the stack, hands it to the dialog and runs the dialog until it
// closes. The adapter keeps no state of its own: it holds a reference to the window, so each call
// sees the window as it is at that moment. Being nested in the window's class, it may reach the
// window's non-public members. The facts go out as a copy, while the connection, command and
// recordset are the window's own.
class CChildFrame::CProviderDump : public CProviderDumpHost
{
public:
    explicit CProviderDump(CChildFrame& window) : m_window(window) {}

    ProviderDumpFacts GetDumpFacts() const override
    {
        const CChildFrame& w = m_window;
        ProviderDumpFacts facts;
        facts.bFileDatabase = w.m_bFileDatabase != 0;
        facts.bTSqlFamily = w.m_bTSqlFamily != 0;
        facts.bMySql = w.m_bDbmsMySql != 0;
        facts.bPervasive = w.m_bDbmsPervasive != 0;
        facts.bIngres = w.m_bDbmsIngres != 0;
        facts.bOracle = w.m_bDbmsOracle != 0;
        facts.bInformix = w.m_bDbmsInformix != 0;
        facts.bDb2 = w.m_bDbmsDb2 != 0;
        facts.bPostgreSql = w.m_bDbmsPostgreSql != 0;
        facts.bMsdasqlProvider = w.m_bMsdasqlProvider != 0;
        facts.bCatalogSelector = w.m_bCatalogSelectorEnabled != 0;
        facts.bAsyncSupported = w.m_bAsyncSupported != 0;
        facts.providerName = w.m_strProviderName;
        facts.providerFriendlyName = w.m_strProviderFriendlyName;
        facts.providerVersion = w.m_strProviderVersion;
        facts.driverName = w.m_strDriverName;
        facts.driverVersion = w.m_strDriverVersion;
        facts.dbmsDisplayName = w.m_strDbmsDisplayName;
        facts.dbmsVersion = w.m_strDbmsVersion;
        // Without a program host, adoVersion keeps the value it was constructed with.
        if (w.m_pProgramHost)
            facts.adoVersion = w.m_pProgramHost->GetAdoVersion();
        return facts;
    }

    ADODB::ConnectionPtr GetDumpConnection() const override { return m_window.m_pConnection; }
    ADODB::CommandPtr GetDumpCommand() const override { return m_window.m_pCommand; }
    ADODB::RecordsetPtr GetDumpRecordset() const override { return m_window.m_pRecordset; }
    void CloseDumpRecordset() override { m_window.CloseRecordset(); }

    void TrackDumpSessionSettings(const QString& query) override
    {
        m_window.TrackSessionSettings(query);
    }

    // Brings the window's catalog state in line after a probe query has run. The returned text is
    // empty unless a reselection was tried and SelectCurrentCatalog filled it.
    QString FollowDumpProbe(const QString& query) override
    {
        CChildFrame& w = m_window;
        if (!w.m_bCatalogSelectorEnabled)
        {
            w.RefreshCurrentDatabase();
            return QString();
        }
        // Upper-casing makes the search case-blind: "use pubs" becomes "USE PUBS", so bReselect
        // turns true for the first group below.
        const QString upper = query.toUpper();
        bool bReselect = false;
        if (w.m_bTSqlFamily || w.m_bDbmsMySql || w.m_bDbmsPervasive)
            bReselect = upper.contains(QLatin1String("USE"));
        else if (w.m_bDbmsInformix)
            bReselect = upper.contains(QLatin1String("DATABASE"));
        else
            bReselect = w.HasCatalogChanged() != 0;
        QString error;
        if (bReselect)
            w.SelectCurrentCatalog(error);
        return error;
    }

    void SetDumpStatusText(const QString& text) override
    {
        if (m_window.m_pProgramHost)
            m_window.m_pProgramHost->SetStatusPaneText(text);
    }

    bool CallDumpDriver(std::function<void()> call) override
    {
        return m_window.CallOwnDriver(std::move(call));
    }

private:
    CChildFrame& m_window;
};

void CChildFrame::RegisterProviderDumpHandlers()
{
    ON_COMMAND(ID_PROVIDER_PROPERTIES, &CChildFrame::OnDumpProviderProperties);
    ON_UPDATE_COMMAND_UI(ID_PROVIDER_PROPERTIES,
                         [this](CCmdUI* pCmdUI) { pCmdUI->Enable(IsConnectedAndIdle()); });
}

void CChildFrame::OnDumpProviderProperties()
{
    CWaitCursor wait;
    // Declared before the dialog, so it's destroyed after it and the dialog's host stays valid
    // throughout.
    CProviderDump host(*this);
    CDumpProviderPropertiesDlg dialog(m_pProgramHost ? m_pProgramHost->GetMainWidget() : this,
                                      host);
    dialog.DoModal();
}
