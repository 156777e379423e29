// Find in the object explorer: the Find and Find Next commands of the tree,
// the walk over the nodes depth first from the selected one with a wrap to
// the top, and the loading of what was never opened on the way. Folders
// are always loaded; tables, views and procedures only when columns and
// parameters are searched too. Loads go through the explorer's worker, and
// the walk lets the event loop run while it waits for them (asleep until
// the worker or the user has something to say) and every few milliseconds
// while it walks, so the progress window's Stop is heard and the screen
// keeps painting while a large schema is searched.
//
// Objects are not loaded one by one blindly: the first object of a kind and
// schema the walk meets unloaded has the names of the columns (or
// parameters) of all objects of that kind and schema read in one catalog
// call (CSchemaChildNames), and an object none of whose names can match
// stays unloaded. The five table-like folders take their rows from one
// read of the tables rowset. The names and the rowset are read again by
// each search, so a search never trusts what an earlier one saw.
#include "explorer/SchemaView.h"

#include "explorer/EditDatabaseObjFindDlg.h"
#include "explorer/SchemaChildNames.h"
#include "explorer/SearchProgressDlg.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WinApp.h"

#include "platform/ado/Ado.h"
#include "platform/ado/DriverCall.h"

#include <QApplication>
#include <QKeyEvent>

#include <atomic>
#include <thread>

namespace
{
// How often the walk lets pending events run: often enough that the
// window answers at once, as a walk over many thousand nodes takes longer
// than a user waits for a paint.
constexpr qint64 kPumpIntervalMs = 20;

// The node test of the search: the first occurrence of the text, with or
// without regard to case, standing as a word of its own when asked; later
// occurrences are not tried.
bool MatchesFindText(const QString& nodeText, const QString& text, bool bWholeWord, bool bMatchCase)
{
    const qsizetype nAt = bMatchCase ? nodeText.indexOf(text, 0, Qt::CaseSensitive)
                                     : nodeText.toLower().indexOf(text.toLower());
    return nAt >= 0 && (!bWholeWord || IsWholeWordAt(nodeText.toLower(), nAt, text.size()));
}

// Lets pending events and idle work run, so the progress window paints and
// its Stop is heard.
void PumpMessagesUntilIdle()
{
    if (CWinApp* app = AfxGetApp())
        app->PumpMessagesUntilIdle();
}

bool IsExceptionText(const QString& nodeText)
{
    return nodeText.compare(QLatin1String(kExceptionItemText), Qt::CaseInsensitive) == 0;
}
} // namespace

void CSchemaView::RegisterFindCommands()
{
    ON_COMMAND(ID_EDIT_FIND, [this] { OnEditFind(); });
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanFind()); });
    ON_COMMAND(ID_EDIT_REPEAT, [this] { OnFindNext(); });
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT,
                         [this](CCmdUI* pCmdUI) {
                             pCmdUI->Enable(CanFind() && m_pHost &&
                                            !m_pHost->GetSchemaFindOptions().strFind.isEmpty());
                         });
}

BOOL CSchemaView::OnFindKey(QKeyEvent* event)
{
    const int nKey = event->key();
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (nKey != Qt::Key_F3 && nKey != Qt::Key_Shift && nKey != Qt::Key_Control &&
        nKey != Qt::Key_Alt && nKey != Qt::Key_Meta)
        ResetFindState();
    UINT nID = 0;
    if (nKey == Qt::Key_F && modifiers == Qt::ControlModifier)
        nID = ID_EDIT_FIND;
    else if (nKey == Qt::Key_F3 && modifiers == Qt::NoModifier)
        nID = ID_EDIT_REPEAT;
    if (!nID || !m_pHost)
        return FALSE;
    event->accept();
    // Executed through the commands, so a disabled one does not run.
    m_pHost->ExecuteCommand(nID);
    return TRUE;
}

BOOL CSchemaView::CanFind() const
{
    return !m_bSearching && !(m_pHost && m_pHost->IsRunning()) && GetSelectedItem() &&
           GetSelectedCount() == 1;
}

void CSchemaView::OnEditFind()
{
    try
    {
        if (!m_pHost)
            return;
        m_pHost->SetStatusText(QString());
        m_bShowFindHint = 0;
        CEditDatabaseObjFindDlg dialog(window());
        const HTREEITEM hSelected = GetSelectedItem();
        dialog.InitFind(m_pHost->GetExplorerSettings().bPopulateFindWhat, GetItemKind(hSelected),
                        hSelected ? GetItemText(hSelected) : QString());
        if (ui::RunDialogModal(dialog, QStringLiteral("CEditDatabaseObjFindDlg"),
                               QStringLiteral("Fi&nd what:")) != IDOK)
            return;
        dialog.TakeValues();
        if (dialog.m_strFind.isEmpty())
            return;
        m_bShowFindHint = 1;
        m_pHost->StoreSchemaFindOptions(
            SchemaFindOptions{dialog.m_strFind, dialog.m_bWholeWord != 0, dialog.m_bMatchCase != 0,
                              dialog.m_bIncludeColumns != 0});
        ResetFindState();
        RunFind();
    }
    catch (...)
    {
    }
}

void CSchemaView::OnFindNext()
{
    try
    {
        if (m_pHost && !m_pHost->GetSchemaFindOptions().strFind.isEmpty())
            RunFind();
        else
            OnEditFind();
    }
    catch (...)
    {
    }
}

void CSchemaView::ResetFindState()
{
    if (m_bFindReset)
        return;
    m_hFirstMatch = HTREEITEM();
    m_hSearchStart = HTREEITEM();
    if (m_pHost)
        m_pHost->SetStatusText(QString());
    m_bFindReset = 1;
}

void CSchemaView::OnDeleteItem(HTREEITEM /*hItem*/)
{
    ResetFindState();
}

void CSchemaView::RunFind()
{
    if (!m_pHost)
        return;
    const SchemaFindOptions options = m_pHost->GetSchemaFindOptions();
    // Find runs only with a text to find; a host that kept none finds nothing.
    if (options.strFind.isEmpty())
        return;
    const QString strFind = options.strFind;
    m_pHost->SetStatusText(QString());
    m_dwLastPump.start();
    m_bSearching = 1;
    m_bFindReset = 0;
    m_findNames.clear();
    m_pFindTables = std::make_shared<SchemaTablesRead>();
    viewport()->update();
    try
    {
        m_pSearchDlg = std::make_unique<CSearchProgressDlg>(this, m_pHost->GetProgramWindow());
        PumpMessagesUntilIdle();
        PumpMessagesUntilIdle();
        bool bLoadFailed = false;
        const HTREEITEM hHit = FindFromCurrent(*m_pSearchDlg, strFind, bLoadFailed,
                                               options.bWholeWord, options.bMatchCase);
        setUpdatesEnabled(true);
        viewport()->update();
        if (hHit)
        {
            EnsureVisible(hHit);
            ClearSelection();
            SelectItem(hHit);
            m_hAnchor = hHit;
            if (m_bShowFindHint)
            {
                m_pHost->SetStatusText(
                    QStringLiteral("Press F3 to find the subsequent occurrence(s)"));
                m_bShowFindHint = 0;
            }
        }
        else if (!m_pSearchDlg->m_bStop && !bLoadFailed)
        {
            m_pSearchDlg->Close();
            const bool bInfo = m_pHost->GetExplorerSettings().bDisplayInfoMessages;
            const QString message = QStringLiteral("Finished searching for: ") +
                                    (bInfo ? QStringLiteral("\n") : QString()) +
                                    QStringLiteral("'") + strFind + QStringLiteral("'");
            if (bInfo)
            {
                AfxMessageBox(message, MB_ICONINFORMATION);
            }
            else
            {
                QApplication::beep();
                m_pHost->SetStatusText(message);
            }
        }
    }
    catch (const std::exception& error)
    {
        EndBusyState();
        const QString text = QString::fromLocal8Bit(error.what()).left(520);
        AfxMessageBox(text.isEmpty() ? QStringLiteral("An unknown error has occurred.") : text,
                      MB_ICONERROR);
    }
    catch (...)
    {
        EndBusyState();
        AfxMessageBox(QStringLiteral("An unknown error has occurred."), MB_ICONERROR);
    }
    if (m_pSearchDlg)
        m_pSearchDlg->Close();
    m_pSearchDlg.reset();
    m_findNames.clear();
    m_pFindTables.reset();
    m_bSearching = 0;
}

HTREEITEM CSchemaView::FindFromCurrent(CSearchProgressDlg& progress, const QString& text,
                                       bool& bLoadFailed, bool bWholeWord, bool bMatchCase)
{
    const HTREEITEM hRoot = GetRootItem();
    const HTREEITEM hCurrent = GetSelectedItem();
    if (!m_hSearchStart)
        m_hSearchStart = hCurrent;
    const SearchPass pass{progress, text, bWholeWord, bMatchCase};
    bool bPast = false;
    HTREEITEM hHit = FindInSubtree(hRoot, hCurrent, pass, bPast, bLoadFailed, HTREEITEM());
    if (!hHit && !bLoadFailed && !progress.m_bStop && hRoot != m_hSearchStart)
    {
        // Wrap around: from the top down to where this cycle began.
        bPast = false;
        hHit = FindInSubtree(hRoot, hRoot, pass, bPast, bLoadFailed, m_hSearchStart);
    }
    if (hHit && (hHit == m_hFirstMatch || hHit == m_hSearchStart))
        hHit = HTREEITEM();
    else if (hHit && !m_hFirstMatch)
        m_hFirstMatch = hHit;
    if (!hHit)
        ResetFindState();
    return hHit;
}

HTREEITEM CSchemaView::FindInSubtree(HTREEITEM hItem, HTREEITEM hStart, const SearchPass& pass,
                                     bool& bPast, bool& bLoadFailed, HTREEITEM hStopAt)
{
    if (pass.progress.m_bStop || !hItem)
        return HTREEITEM();
    if (hItem == hStart && !bPast)
        bPast = true;
    const bool bColumns = m_pHost && m_pHost->GetSchemaFindOptions().bColumns;
    for (HTREEITEM hChild = GetChildItem(hItem); hChild; hChild = GetNextSiblingItem(hChild))
    {
        if (m_dwLastPump.elapsed() > kPumpIntervalMs)
        {
            m_dwLastPump.start();
            PumpMessagesUntilIdle();
            if (pass.progress.m_bStop)
                return HTREEITEM();
        }
        if (hStopAt && hChild == hStopAt)
            return hStopAt;
        if (hChild == hStart && !bPast)
            bPast = true;
        const int nKind = GetItemKind(hChild);
        if (bPast && hChild != hStart)
        {
            const QString nodeText = GetItemText(hChild);
            if (IsExceptionText(nodeText))
            {
                pass.progress.m_bStop = 1;
                return HTREEITEM();
            }
            // Columns and parameters are looked at only when asked, also
            // those of an object the user has opened.
            if ((!IsColumnLikeKind(nKind) || bColumns) &&
                MatchesFindText(nodeText, pass.text, pass.bWholeWord, pass.bMatchCase))
                return hChild;
        }
        if (bPast && ItemHasChildren(hChild) && !GetItemState(hChild, TVIS_EXPANDEDONCE) &&
            ShouldLoadWhileSearching(nKind))
        {
            if (IsObjectKind(nKind) && !MayHoldFindHit(hChild, pass))
            {
                // Nothing under it can match: it stays unloaded, and has
                // no children to walk.
                if (pass.progress.m_bStop)
                    return HTREEITEM();
                continue;
            }
            if (pass.progress.m_bStop)
                return HTREEITEM();
            if (!LoadWhileSearching(hChild, nKind))
            {
                if (!pass.progress.m_bStop && ItemFromHandle(hChild))
                {
                    // The loader has told its error; the node it failed on
                    // is shown.
                    EnsureVisible(hChild);
                    ClearSelection();
                    SelectItem(hChild);
                    m_hAnchor = hChild;
                    bLoadFailed = true;
                }
                pass.progress.m_bStop = 1;
                return HTREEITEM();
            }
        }
        const HTREEITEM hFound = FindInSubtree(hChild, hStart, pass, bPast, bLoadFailed, hStopAt);
        if (hFound)
            return hFound;
        if (pass.progress.m_bStop)
            return HTREEITEM();
    }
    return HTREEITEM();
}

bool CSchemaView::IsSearchStopped() const
{
    return m_pSearchDlg && m_pSearchDlg->m_bStop;
}

bool CSchemaView::ShouldLoadWhileSearching(int nKind) const
{
    switch (nKind)
    {
    case kindTable:
    case kindView:
    case kindProcedure:
    case kindSystemTable:
    case kindSynonym:
    case kindTempTable:
        return m_pHost && m_pHost->GetSchemaFindOptions().bColumns;
    default:
        return true;
    }
}

int CSchemaView::LoadWhileSearching(HTREEITEM hItem, int nKind)
{
    if (!IsFolderKind(nKind) && !IsObjectKind(nKind))
        return LoadChildren(hItem, nKind, TRUE);
    const bool bReads = !(BaseSchemaKind(nKind) == kindProceduresFolder && m_pHost &&
                          !m_pHost->GetExplorerFacts().bStoredProcedures);
    if (!bReads || !m_pHost || !m_pHost->GetConnection() || m_pNodeLoad)
        return LoadChildren(hItem, nKind, TRUE);
    SchemaLoadRequest request = FolderRequest(nKind);
    if (!IsFolderKind(nKind))
    {
        try
        {
            request = ObjectRequest(hItem);
        }
        catch (...)
        {
            ReportLoadError(std::current_exception());
            return 0;
        }
    }
    // The worker reads while the event loop runs; the node is filled in
    // slices and marked loaded, and stays closed.
    // Each wait sleeps until an event comes (the worker's end and each
    // slice post one, Stop is a click): a wait with a time bound would not
    // sleep at all, and would take a processor from the worker and the
    // server.
    StartNodeLoad(hItem, request);
    while (m_pNodeLoad && !IsSearchStopped())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (m_pNodeLoad)
    {
        // Stopped: what went in goes again, and the node stays unloaded.
        EndNodeLoad();
        SetStatusText(QString());
        return 0;
    }
    m_dwLastPump.start();
    return ItemFromHandle(hItem) && GetItemState(hItem, TVIS_EXPANDEDONCE) ? 1 : 0;
}

bool CSchemaView::MayHoldFindHit(HTREEITEM hItem, const SearchPass& pass)
{
    if (!m_bFindNamesInBulk || !m_pHost || !m_pHost->GetConnection())
        return true;
    SchemaLoadRequest request;
    try
    {
        request = ObjectRequest(hItem);
    }
    catch (...)
    {
        // The object's own load meets the same fault and reports it.
        return true;
    }
    const std::pair<bool, QString> key(BaseSchemaKind(request.nFolderKind) == kindProcedure,
                                       request.object.m_strSchema);
    auto found = m_findNames.find(key);
    if (found == m_findNames.end())
        found = m_findNames.emplace(key, ReadFindNames(request)).first;
    const std::shared_ptr<const CSchemaChildNames>& names = found->second;
    // Without names the object is loaded, as it always was.
    if (!names || names->IsEmpty())
        return true;
    // A name equal to the failure leaf's text ends the search as that leaf
    // would, so such an object is loaded too.
    return names->MayHoldMatch(request,
                               [&pass](const QString& text)
                               {
                                   return IsExceptionText(text) ||
                                          MatchesFindText(text, pass.text, pass.bWholeWord,
                                                          pass.bMatchCase);
                               });
}

std::shared_ptr<const CSchemaChildNames>
CSchemaView::ReadFindNames(const SchemaLoadRequest& request)
{
    if (m_pNodeLoad)
        return nullptr;
    // Shared with the reader, which may outlive this call (and the view)
    // when the search is stopped while the catalog call is still inside the
    // driver.
    struct FindNamesRead
    {
        std::atomic<bool> bDone = false;
        bool bFailed = false;
        std::shared_ptr<CSchemaChildNames> names = std::make_shared<CSchemaChildNames>();
    };
    const auto read = std::make_shared<FindNamesRead>();
    // Read on a thread of its own while the event loop runs, so the
    // progress window keeps its clock and its Stop.
    std::thread reader(
        [read, request, connection = m_pHost->GetConnection()]
        {
            {
                const ADODB::ThreadScope adoThread;
                try
                {
                    *read->names =
                        CSchemaChildNames::Read(connection, request, request.object.m_strSchema);
                }
                catch (...)
                {
                    read->bFailed = true;
                }
            }
            read->bDone = true;
            // Wakes the loop below, through the application, which outlives
            // the view. Posted as an event of our own, so the names read
            // here are seen handed over.
            if (QCoreApplication* application = QCoreApplication::instance())
                ui::PostCall(application, [] {});
        });
    if (m_onFindNamesReading)
        m_onFindNamesReading();
    // Sleeps until an event comes; the reader's last act posts one, and
    // Stop is a click.
    while (!read->bDone && !IsSearchStopped())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (!read->bDone)
    {
        // Stopped while the catalog call is inside the driver (a server
        // that stopped answering): the search ends at once, and the call is
        // given up with its connection if it has not returned within the
        // bound of a cancel. Its thread counts as a call handed away until
        // the read returns, so the program's end does not pull the driver
        // from under it.
        auto left = std::make_shared<std::thread>(std::move(reader));
        ADODB::CallDriverAway([left] { left->join(); });
        if (m_pHost)
            m_pHost->OnReadLeftInDriver([read] { return read->bDone.load(); });
        return nullptr;
    }
    reader.join();
    m_dwLastPump.start();
    if (read->bFailed)
        return nullptr;
    return read->names;
}
