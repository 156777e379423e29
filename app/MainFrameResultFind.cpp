// The find settings and dialogs every results pane shares, as
// CResultFindHost declares them: the grid find settings and the Find in
// Grid dialog, and the program's one text find state and find dialog, which
// a pane opens find-only and answers through a small owner of its own.
#include "app/MainFrame.h"
#include "dialogs/EditGridFindDlg.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/ui/MessageBox.h"

namespace
{
// Answers the find dialog a results pane opened: each Find Next goes to the
// pane's search; the dialog's bookkeeping (hiding, history, the status
// text) is done here, as for the editor's dialog. A child of the dialog, so
// it lives exactly as long as the dialog does.
class CResultTextFindOwner : public QObject, public CFindReplaceOwner
{
public:
    CResultTextFindOwner(CMainFrame* pFrame, std::function<void(const TextFindRequest&)> onFindNext)
        : m_pFrame(pFrame), m_onFindNext(std::move(onFindNext))
    {
    }

    void OnFindReplaceMessage(COVFindReplaceDialog* pDialog) override
    {
        m_pFrame->SetStatusMessage(QString());
        RichEditFindState& state = GetRichEditFindState();
        if (pDialog->IsTerminating())
        {
            if (state.pFindReplaceDlg == pDialog)
                state.pFindReplaceDlg = nullptr;
            return;
        }
        if (!pDialog->FindNext())
            return;
        if (pDialog->m_bFindOnly && m_pFrame->GetTextFindSettings().bCloseFindDialog)
            pDialog->hide();
        TextFindRequest request;
        request.strFind = pDialog->GetFindString();
        request.bNext = pDialog->SearchDown() != FALSE;
        request.bCase = pDialog->MatchCase() != FALSE;
        request.bWord = pDialog->MatchWholeWord() != FALSE;
        g_bFindReplaceUsed = 1;
        // The pane may close the dialog while it answers.
        QPointer<COVFindReplaceDialog> dialog(pDialog);
        m_onFindNext(request);
        if (dialog)
            COVFindReplaceDialog::UpdateHistory(dialog);
    }

    void OnFindReplaceActivate(COVFindReplaceDialog*, bool bActive) override
    {
        if (!bActive)
            m_pFrame->SetStatusMessage(QString());
    }

private:
    CMainFrame* m_pFrame;
    std::function<void(const TextFindRequest&)> m_onFindNext;
};
} // namespace

GridFindSettings CMainFrame::GetGridFindSettings() const
{
    GridFindSettings settings;
    settings.strFind = m_strGridFindText;
    settings.bMatchCase = m_bGridFindMatchCase != 0;
    settings.bEntireCell = m_bGridFindEntireCell != 0;
    settings.bByRows = m_bGridFindByRows != 0;
    return settings;
}

void CMainFrame::SetGridFindSettings(const GridFindSettings& settings)
{
    m_strGridFindText = settings.strFind;
    m_bGridFindMatchCase = settings.bMatchCase ? 1 : 0;
    m_bGridFindEntireCell = settings.bEntireCell ? 1 : 0;
    m_bGridFindByRows = settings.bByRows ? 1 : 0;
}

bool CMainFrame::RunGridFindDialog(QWidget* pOwner, const QString& strCellText,
                                   GridFindSettings& settings)
{
    CEditGridFindDlg dialog(pOwner, strCellText, m_bPopulateFindWhat != 0);
    SetStatusPaneText(QString());
    if (dialog.DoModal() != IDOK)
        return false;
    settings.strFind = dialog.m_strFind;
    settings.bMatchCase = dialog.m_bMatchCase != 0;
    settings.bEntireCell = dialog.m_bEntireCell != 0;
    settings.bByRows = dialog.m_bByRows != 0;
    return true;
}

TextFindRequest CMainFrame::GetTextFindState() const
{
    const RichEditFindState& state = GetRichEditFindState();
    TextFindRequest request;
    request.strFind = state.strFind;
    request.bNext = state.bNext;
    request.bCase = state.bCase;
    request.bWord = state.bWord;
    return request;
}

void CMainFrame::SetTextFindState(const TextFindRequest& request)
{
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = request.strFind;
    state.bNext = request.bNext;
    state.bCase = request.bCase;
    state.bWord = request.bWord;
}

bool CMainFrame::ActivateTextFindDialog(QWidget* pPane)
{
    RichEditFindState& state = GetRichEditFindState();
    COVFindReplaceDialog* pOpen = state.pFindReplaceDlg;
    if (!pOpen)
        return false;
    // The open dialog answers whoever opened it: another pane or an editor
    // gets a dialog of its own.
    if (state.bFindOnly && pOpen->parentWidget() == pPane)
    {
        pOpen->ShowAndActivate();
        return true;
    }
    pOpen->close();
    state.pFindReplaceDlg = nullptr;
    return false;
}

bool CMainFrame::CreateTextFindDialog(QWidget* pPane, const QString& strFind,
                                      std::function<void(const TextFindRequest&)> onFindNext)
{
    RichEditFindState& state = GetRichEditFindState();
    auto* pDialog = new COVFindReplaceDialog;
    auto* pOwner = new CResultTextFindOwner(this, std::move(onFindNext));
    pOwner->setParent(pDialog);
    if (!pDialog->Create(TRUE, strFind, state.strReplace, pPane, pOwner))
    {
        delete pDialog;
        state.pFindReplaceDlg = nullptr;
        return false;
    }
    state.pFindReplaceDlg = pDialog;
    state.bFindOnly = true;
    pDialog->ShowAndActivate();
    return true;
}

void CMainFrame::CloseTextFindDialog()
{
    RichEditFindState& state = GetRichEditFindState();
    if (COVFindReplaceDialog* pOpen = state.pFindReplaceDlg)
        pOpen->close();
    state.pFindReplaceDlg = nullptr;
}

bool CMainFrame::GetTextFindDialog(TextFindRequest& request, bool& bFindOnly) const
{
    const RichEditFindState& state = GetRichEditFindState();
    const COVFindReplaceDialog* pOpen = state.pFindReplaceDlg;
    if (!pOpen)
        return false;
    request.strFind = pOpen->GetFindString();
    request.bNext = pOpen->SearchDown() != FALSE;
    request.bCase = pOpen->MatchCase() != FALSE;
    request.bWord = pOpen->MatchWholeWord() != FALSE;
    bFindOnly = state.bFindOnly;
    return true;
}

void CMainFrame::SetTextFindDialogDirection(bool bDown)
{
    if (COVFindReplaceDialog* pOpen = GetRichEditFindState().pFindReplaceDlg)
        pOpen->SetDirectionDown(bDown ? TRUE : FALSE);
}
