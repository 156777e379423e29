// The editor's find and replace: the commands that open the program's one
// find dialog, the answers to its buttons, searching again with F3 and
// Shift+F3, Replace, and Replace All in the document or in the selection.
// Every replacement goes through the control's undoable replace.
#include "editor/QryView.h"

#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

namespace
{
const char* const kEditorSection = "Options\\Editor";
constexpr int kDefaultUndoLimit = 700;
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");

bool SpansLines(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QChar::ParagraphSeparator);
}

// A word character of the whole-word rule, the same as the control's
// search: letters, digits and '_', so "col" is not found in "col_a".
bool IsWordChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('_');
}

// Replaces every match in text from left to right, under the case and
// whole-word rules of the control's search; the number of replacements.
int ReplaceAllInSelection(QString& text, const QString& strFind, const QString& strReplace,
                          bool bCase, bool bWord)
{
    const Qt::CaseSensitivity cs = bCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    int nCount = 0;
    qsizetype nFrom = 0;
    for (qsizetype at = text.indexOf(strFind, nFrom, cs); at >= 0;
         at = text.indexOf(strFind, nFrom, cs))
    {
        const qsizetype after = at + strFind.size();
        if (bWord && ((at > 0 && IsWordChar(text[at - 1])) ||
                      (after < text.size() && IsWordChar(text[after]))))
        {
            nFrom = at + 1;
            continue;
        }
        text.replace(at, strFind.size(), strReplace);
        nFrom = at + strReplace.size();
        ++nCount;
    }
    return nCount;
}

unsigned FindFlags(bool bCase, bool bWord)
{
    return (bCase ? FR_MATCHCASE : 0u) | (bWord ? FR_WHOLEWORD : 0u);
}

// Moves the open find dialog off the editor's selection, so the user sees
// what was found: above it when the screen has room there, else below it,
// else beside it; a dialog that covers no part of the selection stays.
void MoveFindDialogAwayFromSelection(const QPlainTextEdit* editor)
{
    COVFindReplaceDialog* dialog = GetRichEditFindState().pFindReplaceDlg;
    if (!dialog || !dialog->isVisible())
        return;
    const QTextCursor selection = editor->textCursor();
    QTextCursor first(selection);
    first.setPosition(selection.selectionStart());
    QTextCursor last(selection);
    last.setPosition(selection.selectionEnd());
    QRect area = editor->cursorRect(first).united(editor->cursorRect(last));
    if (first.blockNumber() != last.blockNumber() ||
        editor->cursorRect(first).top() != editor->cursorRect(last).top())
    {
        // A selection over several lines spans the lines' whole width.
        area.setLeft(0);
        area.setRight(editor->viewport()->width());
    }
    const QRect match(editor->viewport()->mapToGlobal(area.topLeft()), area.size());
    const QRect frame = dialog->frameGeometry();
    if (!frame.intersects(match))
        return;
    const QScreen* screen = dialog->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // One line's height of space between the dialog and the match.
    const int gap = std::max(editor->cursorRect(first).height(), 1);
    QPoint to = frame.topLeft();
    if (match.top() - gap - frame.height() >= room.top())
        to.setY(match.top() - gap - frame.height());
    else if (match.bottom() + gap + frame.height() <= room.bottom())
        to.setY(match.bottom() + 1 + gap);
    else if (match.left() - gap - frame.width() >= room.left())
        to.setX(match.left() - gap - frame.width());
    else if (match.right() + gap + frame.width() <= room.right())
        to.setX(match.right() + 1 + gap);
    else
        return;
    // Moved by the frame's offset, whatever the window system counts as
    // the position of a window with its frame.
    dialog->move(dialog->pos() + (to - frame.topLeft()));
}
} // namespace

void CQryView::RegisterFindCommands()
{
    ON_COMMAND(ID_EDIT_FIND, &CQryView::OnEditFind);
    ON_UPDATE_COMMAND_UI(ID_EDIT_FIND, [](CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); });
    ON_COMMAND(ID_EDIT_REPLACE, &CQryView::OnEditReplace);
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPLACE,
                         [this](CCmdUI* pCmdUI) { pCmdUI->Enable(!isReadOnly()); });
    ON_COMMAND(ID_EDIT_REPEAT, &CQryView::OnEditRepeat);
    ON_UPDATE_COMMAND_UI(ID_EDIT_REPEAT, &CQryView::OnUpdateEditRepeat);
    ON_COMMAND(ID_FIND_PREVIOUS, &CQryView::OnFindPrevious);
    ON_UPDATE_COMMAND_UI(ID_FIND_PREVIOUS, &CQryView::OnUpdateEditRepeat);
    connect(this, &QPlainTextEdit::selectionChanged, this,
            [this] { m_bSelectionChangedForFind = true; });
}

BOOL CQryView::PreTranslateFindKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    const bool bAlt = modifiers & Qt::AltModifier;
    if (bAlt)
        return FALSE;
    if (bCtrl && !bShift && nKey == Qt::Key_F)
        OnEditFind();
    else if (bCtrl && !bShift && nKey == Qt::Key_H)
    {
        if (!isReadOnly())
            OnEditReplace();
    }
    else if (!bCtrl && nKey == Qt::Key_F3)
    {
        if (CanFindAgain())
            FindNextOrPrevious(bShift ? TRUE : FALSE);
    }
    else
        return FALSE;
    return TRUE;
}

void CQryView::OnEditFind()
{
    ShowFindReplaceDialog(TRUE);
}

void CQryView::OnEditReplace()
{
    ShowFindReplaceDialog(FALSE);
}

void CQryView::OnEditRepeat()
{
    FindNextOrPrevious(FALSE);
}

void CQryView::OnFindPrevious()
{
    FindNextOrPrevious(TRUE);
}

bool CQryView::CanFindAgain() const
{
    const QString strTextFind = m_pHost ? m_pHost->GetTextFindSettings().strTextFind : QString();
    return !document()->isEmpty() &&
           (!strTextFind.isEmpty() || !GetRichEditFindState().strFind.isEmpty());
}

void CQryView::OnUpdateEditRepeat(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanFindAgain());
}

void CQryView::ShowFindReplaceDialog(BOOL bFindOnly)
{
    RichEditFindState& state = GetRichEditFindState();
    m_findRound.bFirstSearch = true;
    if (COVFindReplaceDialog* pOpen = state.pFindReplaceDlg)
    {
        // The open dialog answers the editor that opened it: another
        // editor gets a dialog of its own.
        if (state.bFindOnly == static_cast<bool>(bFindOnly) && pOpen->parentWidget() == this)
        {
            pOpen->ShowAndActivate();
            return;
        }
        pOpen->close();
        state.pFindReplaceDlg = nullptr;
    }

    const TextFindSettings settings = m_pHost ? m_pHost->GetTextFindSettings() : TextFindSettings();
    CRichEditCtrl edit = GetRichEditCtrl();
    const QString selected = edit.GetSelText();
    QString strFind;
    if (settings.bPopulateFindWhat)
    {
        strFind = selected;
        if (strFind.isEmpty() && SelectWordAtCaret(&edit))
            strFind = edit.GetSelText();
    }
    if (!settings.bPopulateFindWhat || strFind.isEmpty() || SpansLines(strFind))
        strFind = !state.strFind.isEmpty() ? state.strFind : settings.strTextFind;

    auto* pDialog = new COVFindReplaceDialog;
    pDialog->m_bMultiLineSelection = !bFindOnly && SpansLines(selected) ? 1 : 0;
    if (!pDialog->Create(bFindOnly, strFind, state.strReplace, this, this))
    {
        delete pDialog;
        state.pFindReplaceDlg = nullptr;
        return;
    }
    state.pFindReplaceDlg = pDialog;
    state.bFindOnly = bFindOnly;
    m_bSelectionChangedForFind = false;
    pDialog->ShowAndActivate();
}

void CQryView::FindNextOrPrevious(BOOL bPrevious)
{
    try
    {
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
        if (document()->isEmpty())
            return;
        RichEditFindState& state = GetRichEditFindState();
        if (state.strFind.isEmpty() && m_pHost)
        {
            const TextFindSettings settings = m_pHost->GetTextFindSettings();
            state.strFind = settings.strTextFind;
            state.bCase = settings.bMatchCase;
            state.bWord = settings.bWholeWord;
        }
        if (state.strFind.isEmpty())
            return;
        state.bNext = !bPrevious;
        COVFindReplaceDialog* pDialog = state.pFindReplaceDlg;
        if (!pDialog)
            WriteProfileInt(kFindSection, "Direction", state.bNext ? 1 : 0);
        else
        {
            if (!pDialog->GetFindString().isEmpty())
                state.strFind = pDialog->GetFindString();
            state.bWord = pDialog->MatchWholeWord();
            state.bCase = pDialog->MatchCase();
            if (pDialog->m_bFindOnly)
                pDialog->SetDirectionDown(state.bNext);
            else
                WriteProfileInt(kFindSection, "Direction", state.bNext ? 1 : 0);
        }
        CWaitCursor wait;
        if (!FindTextSimple(state.strFind, state.bCase, state.bWord, state.bNext))
            OnTextNotFound(state.strFind);
    }
    catch (const std::exception& error)
    {
        const QString text = QString::fromLocal8Bit(error.what());
        AfxMessageBox(text.isEmpty() ? kUnknownError : text, MB_ICONERROR);
    }
}

void CQryView::OnFindReplaceMessage(COVFindReplaceDialog* pDialog)
{
    RichEditFindState& state = GetRichEditFindState();
    try
    {
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
        if (pDialog->IsTerminating())
        {
            if (state.pFindReplaceDlg == pDialog)
                state.pFindReplaceDlg = nullptr;
            return;
        }
        const QString strFind = pDialog->GetFindString();
        const BOOL bNext = pDialog->SearchDown();
        const BOOL bCase = pDialog->MatchCase();
        const BOOL bWord = pDialog->MatchWholeWord();
        if (pDialog->FindNext())
        {
            if (pDialog->m_bFindOnly && m_pHost && m_pHost->GetTextFindSettings().bCloseFindDialog)
                pDialog->hide();
            g_bFindReplaceUsed = 1;
            OnFindNext(strFind, bNext, bCase, bWord);
        }
        else if (pDialog->ReplaceCurrent())
        {
            g_bFindReplaceUsed = 1;
            OnReplaceSel(strFind, bNext, bCase, bWord, pDialog->GetReplaceString());
        }
        else if (pDialog->ReplaceAll())
        {
            g_bFindReplaceUsed = 1;
            OnReplaceAll(strFind, pDialog->GetReplaceString(), bCase, bWord);
        }
        if (state.pFindReplaceDlg)
            COVFindReplaceDialog::UpdateHistory(state.pFindReplaceDlg);
    }
    catch (const std::exception& error)
    {
        const QString text = QString::fromLocal8Bit(error.what());
        AfxMessageBox(text.isEmpty() ? kUnknownError : text, MB_ICONERROR);
    }
}

void CQryView::OnFindReplaceActivate(COVFindReplaceDialog* pDialog, bool bActive)
{
    if (!bActive)
    {
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
        return;
    }
    // Back from the editor with another selection: the scope follows it.
    if (!pDialog->m_bFindOnly && m_bSelectionChangedForFind)
        pDialog->SetMultiLineSelection(SpansLines(GetRichEditCtrl().GetSelText()) ? TRUE : FALSE);
    m_bSelectionChangedForFind = false;
}

void CQryView::OnFindNext(const QString& strFind, BOOL bNext, BOOL bCase, BOOL bWord)
{
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.bNext = bNext;
    state.bCase = bCase;
    state.bWord = bWord;
    CWaitCursor wait;
    if (!FindTextSimple(strFind, bCase, bWord, bNext))
        OnTextNotFound(strFind);
}

bool CQryView::FindTextSimple(const QString& strFind, bool bCase, bool bWord, bool bNext)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    if (!FindNextInRound(&edit, m_findRound, strFind, bCase, bWord, bNext))
        return false;
    MoveFindDialogAwayFromSelection(this);
    return true;
}

bool CQryView::SameAsSelected(const QString& strFind, bool bCase) const
{
    const CRichEditCtrl edit(const_cast<CQryView*>(this));
    const QString selected = edit.GetSelText();
    return !selected.isEmpty() &&
           selected.compare(strFind, bCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

void CQryView::OnReplaceSel(const QString& strFind, BOOL bNext, BOOL bCase, BOOL bWord,
                            const QString& strReplace)
{
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.strReplace = strReplace;
    state.bNext = bNext;
    state.bCase = bCase;
    state.bWord = bWord;
    CWaitCursor wait;
    if (SameAsSelected(strFind, bCase))
        GetRichEditCtrl().ReplaceSel(strReplace, true);
    if (!FindTextSimple(strFind, bCase, bWord, bNext))
        OnTextNotFound(strFind);
}

void CQryView::OnReplaceAll(const QString& strFind, const QString& strReplace, BOOL bCase,
                            BOOL bWord)
{
    CWaitCursor wait;
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.strReplace = strReplace;
    state.bNext = true;
    state.bCase = bCase;
    state.bWord = bWord;
    const bool bSelectionScope = state.pFindReplaceDlg && state.pFindReplaceDlg->IsSelectionScope();
    CRichEditCtrl edit = GetRichEditCtrl();

    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    if (!SameAsSelected(strFind, bCase))
    {
        const bool bFound = bSelectionScope ? edit.FindText(FindFlags(bCase, bWord) | FR_DOWN,
                                                            nStart, nEnd, strFind) >= 0
                                            : FindTextSimple(strFind, bCase, bWord, true);
        if (!bFound)
        {
            OnTextNotFound(strFind);
            return;
        }
    }

    int nReplaced = 0;
    if (bSelectionScope)
    {
        QString text = edit.GetSelText();
        nReplaced = ReplaceAllInSelection(text, strFind, strReplace, bCase, bWord);
        edit.SetSel(nStart, nEnd);
        ReplaceSelectionAndSelect(text);
        MoveFindDialogAwayFromSelection(this);
    }
    else
    {
        edit.HideSelection(true);
        int nLimit = GetProfileInt(kEditorSection, "Max Undo Limit", kDefaultUndoLimit);
        do
        {
            // Every replacement stays undoable: the undo limit grows with
            // the count and the setting keeps the new limit.
            if (nReplaced == nLimit)
            {
                ++nLimit;
                if (edit.SetUndoLimit(nLimit) != nLimit)
                {
                    edit.HideSelection(false);
                    AfxMessageBox(kUnknownError, MB_ICONERROR);
                    return;
                }
                WriteProfileInt(kEditorSection, "Max Undo Limit", nLimit);
            }
            long nSelStart = 0;
            long nSelEnd = 0;
            edit.GetSel(nSelStart, nSelEnd);
            edit.ReplaceSel(strReplace, true);
            ++nReplaced;
            const long nGrowth = static_cast<long>(strReplace.size()) - (nSelEnd - nSelStart);
            if (nReplaced == 1)
            {
                // The search ends where the first replacement was made.
                m_findRound.lInitialSearchPos = nSelStart;
                m_findRound.bFirstSearch = false;
                m_findRound.bWrapped = false;
            }
            else if (m_findRound.bWrapped && nSelStart < m_findRound.lInitialSearchPos)
                m_findRound.lInitialSearchPos += nGrowth;
        } while (FindTextSimple(strFind, bCase, bWord, true));
        edit.HideSelection(false);
    }

    const QString message = QStringLiteral("%1 occurrence(s) have been replaced").arg(nReplaced);
    ReportFindResult(message);
}

void CQryView::OnTextNotFound(const QString& strFind)
{
    if (!m_pHost)
        return;
    const bool bInfo = m_pHost->GetTextFindSettings().bDisplayInfoMessages;
    ReportFindResult(QStringLiteral("Finished searching for: ") +
                     (bInfo ? QStringLiteral("\n") : QString()) + QLatin1Char('\'') + strFind +
                     QLatin1Char('\''));
}

void CQryView::ReportFindResult(const QString& message)
{
    if (!m_pHost)
        return;
    if (m_pHost->GetTextFindSettings().bDisplayInfoMessages)
    {
        // The replace count reads as a sentence in its box.
        const bool bSentence = !message.startsWith(QLatin1String("Finished"));
        AfxMessageBox(bSentence ? message + QLatin1Char('.') : message, MB_ICONINFORMATION);
        return;
    }
    QApplication::beep();
    m_pHost->ShowStatusText(message);
}
