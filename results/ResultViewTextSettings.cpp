// How the results pane's output looks and its clearing: word wrap and the
// matching brace of the text, the grid font and the text font that every
// window shares (kept in the profile), the text's tab size, and Clear All.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "common/LogFontProfile.h"
#include "common/RichEditHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OVFontDialog.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QApplication>

#include <cmath>
#include <exception>

namespace
{
const QString kGridFontSection = QStringLiteral("Options\\Results\\Grid\\Font");
const QString kTextFontSection = QStringLiteral("Options\\Results\\Text\\Font");

// The most characters of a face name the font record keeps.
constexpr int kMaxFaceChars = 31;

// The font record of a grid's font: its height is the whole point size in
// pixels of the screen, as the font dialog starts from it.
LOGFONT GridLogFont(const CMSHFlexGridCtrl& control)
{
    const QFont font = control.GetFont();
    LOGFONT logFont{};
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfItalic = font.italic() ? 1 : 0;
    SetLogFontFaceName(logFont, font.family().left(kMaxFaceChars));
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfWeight = control.GetFontWeight();
    // The size is rounded to whole points first, then to pixels: at 96 pixels per inch, 9.75
    // points become 10, and 10 * 96 / 72 = 13.33 gives a height of -13. The minus sign asks for
    // the height of the characters rather than of the whole cell.
    const long nPoints = std::lround(control.GetFontSize());
    logFont.lfHeight =
        -static_cast<std::int32_t>(std::lround(nPoints * LogFontPixelsPerInch() / 72.0));
    return logFont;
}

// The result is never blank: a message of nothing but white space is trimmed to empty and so falls
// back to the fixed text.
QString ExceptionText(const std::exception& e)
{
    const QString text = QString::fromUtf8(e.what()).trimmed();
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}
} // namespace

void CResultView::RegisterTextSettingsCommands()
{
    ON_COMMAND(ID_WORD_WRAP, &CResultView::OnToggleWordWrap);
    ON_UPDATE_COMMAND_UI(ID_WORD_WRAP, &CResultView::OnUpdateToggleWordWrap);
    ON_COMMAND(ID_MATCH_BRACE, &CResultView::OnGoToMatchingBrace);
    ON_UPDATE_COMMAND_UI(ID_MATCH_BRACE, &CResultView::OnUpdateGoToMatchingBrace);
    ON_COMMAND(ID_EDITOR_FONT, &CResultView::OnChangeFont);
    ON_COMMAND(ID_EDIT_CLEAR_ALL, &CResultView::OnEditClearAll);
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL, &CResultView::OnUpdateEditClearAll);
}

void CResultView::OnToggleWordWrap()
{
    SetWordWrap(GetRichEditCtrl().GetWordWrap() ? FALSE : TRUE);
}

void CResultView::OnUpdateToggleWordWrap(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsGridShown() ? FALSE : TRUE);
    pCmdUI->SetCheck(GetRichEditCtrl().GetWordWrap() ? 1 : 0);
}

void CResultView::OnGoToMatchingBrace()
{
    CWaitCursor wait;
    CRichEditCtrl edit = GetRichEditCtrl();
    GoToMatchingBrace(&edit);
}

void CResultView::OnUpdateGoToMatchingBrace(CCmdUI* pCmdUI)
{
    const CRichEditCtrl edit = GetRichEditCtrl();
    pCmdUI->Enable(!IsGridShown() && IsBraceAtCaret(&edit) ? TRUE : FALSE);
}

void CResultView::SetTabSize(int nTabSize)
{
    // Kept because ApplyTextFont sets the tab stops again from it whenever the font changes.
    m_nTabSize = nTabSize;
    CRichEditCtrl edit = GetRichEditCtrl();
    SetRichEditTabStops(&edit, m_pProgramHost ? m_pProgramHost->GetResultsTextFont() : font(),
                        m_nTabSize);
}

void CResultView::OnChangeFont()
{
    CWaitCursor wait;
    if (!IsGridShown())
    {
        try
        {
            ChangeTextFont();
        }
        catch (...)
        {
            // A pane that did not take the font keeps the one it shows.
        }
        return;
    }
    // Read once before the modal dialog, so the repaints on both sides of it go by the same answer
    // even if the batch ends meanwhile. m_pGrid is tested again afterwards, since the dialog lets
    // other events run.
    const bool bRunning = m_pHost && m_pHost->IsBatchRunning();
    try
    {
        if (bRunning)
            m_pGrid->GetControl()->repaint();
        ChangeGridFont();
        if (bRunning && m_pGrid)
            m_pGrid->GetControl()->repaint();
    }
    catch (const std::exception& e)
    {
        AfxMessageBox(ExceptionText(e), MB_ICONSTOP);
    }
    catch (...)
    {
        const QString text = GetErrorText(0);
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONSTOP);
    }
}

void CResultView::ChangeGridFont()
{
    LOGFONT logFont = GridLogFont(*m_pGrid->GetControl());
    COVFontDialog dialog(&logFont);
    dialog.m_strCaption = QStringLiteral("Grid Font");
    if (dialog.DoModal() != IDOK)
        return;
    // Points x 10000, from the dialog's tenths of a point.
    int nSize = dialog.GetSize() * 1000;
    // Only the exact weight 700 counts as bold: 600 is stored with a bold flag of 0, by the same
    // test that ApplyGridFont uses.
    int bBold = logFont.lfWeight == FW_BOLD ? 1 : 0;
    if (m_pProgramHost)
    {
        // The host gets the font first, then each pane it lists. This pane has no call of its own
        // here, so it changes only by being in that list.
        m_pProgramHost->SetGridFont(logFont, nSize);
        for (CResultView* view : m_pProgramHost->GetResultViews())
            if (view)
                view->ApplyGridFont(logFont, nSize);
    }
    else
        ApplyGridFont(logFont, nSize);
    // A height of 0 stands for a default size, not a chosen one, so nothing is saved then,
    // although the font has already been applied.
    if (logFont.lfHeight != 0)
        WriteLogFont(&logFont, kGridFontSection, true, &bBold, &nSize);
    if (m_pHost)
        m_pHost->MarkGridMeasureStale();
}

// Gives the font to every grid in m_gridMap, not just the one shown. The entries are used without
// a null test, so the map must hold no empty grid.
void CResultView::ApplyGridFont(const LOGFONT& logFont, int nSize)
{
    const QString face = GetLogFontFaceName(logFont);
    for (const auto& entry : m_gridMap)
    {
        CMSHFlexGridCtrl* pControl = entry.second->GetControl();
        pControl->SetFontBold(logFont.lfWeight == FW_BOLD);
        pControl->SetFontItalic(logFont.lfItalic != 0);
        pControl->SetFontName(face);
        // A chosen 9.5 points arrives as 95 tenths, so as nSize 95000; the floating-point divisor
        // brings back 9.5 where a whole-number one would give 9.
        pControl->SetFontSize(nSize / 10000.0);
        pControl->SetFontUnderline(logFont.lfUnderline != 0);
        // Comes after the bold flag so that a weight the flag can't express, such as 600, is set
        // last. A weight of 0 means no preference and is left out.
        if (logFont.lfWeight > 0)
            pControl->SetFontWeight(static_cast<int>(logFont.lfWeight));
    }
}

void CResultView::ChangeTextFont()
{
    QFont* pShared = m_pProgramHost ? &m_pProgramHost->GetResultsTextFont() : nullptr;
    // A shared font equal to a default-constructed QFont counts as not chosen yet, so the dialog
    // starts from the application's font.
    const QFont current = pShared && *pShared != QFont() ? *pShared : QApplication::font();
    LOGFONT logFont = QFontToLogFont(current);
    COVFontDialog dialog(&logFont);
    dialog.m_strCaption = QStringLiteral("Results in Text Font");
    if (dialog.DoModal() != IDOK)
        return;
    CWaitCursor wait;
    const QFont chosen = LogFontToQFont(logFont);
    if (pShared)
    {
        *pShared = chosen;
        // The shared font is overwritten through pShared before this loop, because ApplyTextFont
        // reads it back from the host.
        for (CResultView* view : m_pProgramHost->GetResultViews())
            if (view)
                view->ApplyTextFont();
    }
    else
    {
        GetRichEditCtrl().SetFont(chosen);
        ApplyTextFont();
    }
    if (logFont.lfHeight != 0)
        WriteLogFont(&logFont, kTextFontSection, false, nullptr, nullptr);
}

void CResultView::ApplyTextFont()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    edit.SetSel(0, 0);
    const QFont shared = m_pProgramHost ? m_pProgramHost->GetResultsTextFont() : font();
    edit.SetFont(shared);
    // Tab stops are measured in the font's characters.
    SetRichEditTabStops(&edit, shared, m_nTabSize);
    edit.SetSel(nStart, nEnd);
    viewport()->update();
}

void CResultView::OnEditClearAll()
{
    if (AfxMessageBox(QStringLiteral("The requested operation cannot be undone. Do you want "
                                     "to continue?"),
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QStringLiteral("Please wait..."));
    auto clearGrids = [this]
    {
        ResetFindState();
        if (m_pHost)
            m_pHost->ClearGridOutput();
    };
    // With a grid shown only the grids are cleared and the text stays. With the text shown the
    // text goes, and the grids too when GridFatalError() holds.
    if (IsGridShown())
        clearGrids();
    else
    {
        if (m_pHost)
            m_pHost->ClearTextOutput();
        CRichEditCtrl edit = GetRichEditCtrl();
        edit.SetWindowText(QString());
        m_strCurrentLine.clear();
        edit.SetSel(0, 0);
        if (m_pProgramHost)
            m_pProgramHost->SetStatusMessage(QString());
        viewport()->update();
        if (GridFatalError())
            clearGrids();
    }
    // Both paths end here, and the pane text set before the clearing is removed after it; a return
    // added in between would leave "Please wait..." standing.
    if (m_pHost)
        m_pHost->FinishClearAll();
    if (m_pProgramHost)
        m_pProgramHost->SetStatusPaneText(QString());
}

void CResultView::OnUpdateEditClearAll(CCmdUI* pCmdUI)
{
    // A shown grid counts as something to clear whatever it holds, while the text needs at least
    // one character. Without a host nothing counts as busy.
    const bool bShows = IsGridShown() || GetRichEditCtrl().GetTextLength() > 0;
    const bool bBusy = m_pHost && (m_pHost->IsBatchRunning() || m_pHost->IsFindInFilesRunning());
    pCmdUI->Enable(bShows && !bBusy ? TRUE : FALSE);
}
