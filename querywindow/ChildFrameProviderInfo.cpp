// Help > OLE DB Provider Information: Types hands the window's own connection to
// the PRVTYPES61 component, which shows the "OLE DB Provider Types" dialog
// until the user closes it and gives the connection back untouched (still
// open, no reference kept). Keywords and Literals append a pseudo batch to
// the editor and run it: the batch worker reads the provider's keywords or
// literals instead of sending the text, and shows them as a result grid,
// also when the window shows results as text.
#include "querywindow/ChildFrame.h"

#include "common/ComHelpers.h"
#include "execution/WorkerParams.h"
#include "explorer/SchemaView.h"
#include "platform/com/Com.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "prvtypes/ProviderTypes61.h"
#include "querywindow/CompanionComponents.h"

void CChildFrame::RegisterProviderInfoHandlers()
{
    ON_COMMAND(ID_PROVIDER_TYPES, &CChildFrame::OnShowProviderTypes);
    ON_UPDATE_COMMAND_UI(ID_PROVIDER_TYPES, &CChildFrame::OnUpdateConnected);
    ON_COMMAND(ID_PROVIDER_KEYWORDS, &CChildFrame::OnDumpProviderKeywords);
    ON_UPDATE_COMMAND_UI(ID_PROVIDER_KEYWORDS, &CChildFrame::OnUpdateProviderDump);
    ON_COMMAND(ID_PROVIDER_LITERALS, &CChildFrame::OnDumpProviderLiterals);
    ON_UPDATE_COMMAND_UI(ID_PROVIDER_LITERALS, &CChildFrame::OnUpdateProviderDump);
}

void CChildFrame::OnUpdateProviderDump(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nConnectionState == 1 && !m_bDisconnected && !m_bRunning &&
                   !m_bFindInFilesMode);
}

void CChildFrame::OnDumpProviderKeywords()
{
    DumpProviderInfo(BatchKindProviderKeywords,
                     QStringLiteral("OLE DB Provider-specific keywords // IDBInfo::GetKeywords*"));
}

void CChildFrame::OnDumpProviderLiterals()
{
    DumpProviderInfo(
        BatchKindProviderLiterals,
        QStringLiteral("OLE DB Provider-specific literals // IDBInfo::GetLiteralInfo*"));
}

void CChildFrame::DumpProviderInfo(int nBatchKind, const QString& pseudoText)
{
    if (!m_pSchemaView)
        return;
    m_batchParams.m_nBatchKind = nBatchKind;
    if (m_bResultsInText)
    {
        // The lists read best as a grid; the run's end brings text mode back.
        SetResultsInText(false);
        m_pSchemaView->m_bRestoreTextMode = 1;
    }
    QString sql = pseudoText;
    m_pSchemaView->AppendSqlToEditor(sql);
    ExecuteQuery(FALSE);
}

void CChildFrame::OnShowProviderTypes()
{
    CWaitCursor wait;
    update();
    try
    {
        const ComPtr<IProviderTypes61> types =
            CreateRunningComponent<IProviderTypes61>(CLSID_ProviderTypes61);
        const HRESULT hr = types->Display(m_pConnection);
        if (hr == kProviderTypesTimedOut || hr == kProviderTypesCanceled)
        {
            // The component gave the connection up, as the window's own
            // calls do: the window goes on disconnected and says why.
            ADODB::DriverCallAnswer givenUp;
            givenUp.canceled = hr == kProviderTypesCanceled;
            GiveUpAndDisconnect(givenUp, OwnCallMilliseconds());
            FreeUnusedComLibraries();
            return;
        }
        if (FAILED(hr))
            _com_issue_errorex(hr, types.GetInterfacePtr(), IID_IProviderTypes61);
    }
    catch (...)
    {
        ShowComponentCallFailure();
    }
    FreeUnusedComLibraries();
}
