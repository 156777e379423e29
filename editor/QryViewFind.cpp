// The editor's find and replace: the commands that open the program's one
// find dialog, the answers to its buttons, searching again with F3 and
// Shift+F3, Replace, and Replace All in the document or in the selection.
// Every replacement goes through the control's undoable replace.
#include "editor/QryView.h"

#include "common/FilterStrings.h"
#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "editor/ReplaceAllScan.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <limits>

namespace
{
const char* const kEditorSection = "Options\\Editor";
constexpr int kDefaultUndoLimit = 700;
const QString kUnknownError = QStringLiteral("An unknown error has occurred.");
// Replace All goes through a text this long (characters) before it answers;
// a longer one is gone through in slices of the event loop, which shows its
// progress and lets Esc stop it.
constexpr long kReplaceAllAtOnce = 256 * 1024;
// Replacements made at once, each its own undo step; more go in by slices
// of the event loop, one undo step for the whole run.
constexpr std::size_t kReplaceAllAtOnceEdits = 2000;
constexpr long kReplaceAllStep = 64 * 1024;
constexpr qint64 kReplaceAllSliceMs = 15;
constexpr qint64 kReplaceAllProgressMs = 200;
// Characters of text one slice of replacements may stretch over.
constexpr long kReplaceAllStretch = 256L * 1024;

// Line ends as the control counts them: one position for each.
QString ControlLineEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

bool SpansLines(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) ||
           text.contains(QChar::ParagraphSeparator);
}

unsigned FindFlags(bool bCase, bool bWord)
{
    return (bCase ? FR_MATCHCASE : 0u) | (bWord ? FR_WHOLEWORD : 0u);
}

// The first occurrence of strFind at position nFrom or after it, as a Find
// in Files run finds one: with bWord, a match between two word delimiters
// of the run (blanks, line ends, ASCII punctuation, the text's ends).
// Answers its start, or -1, and its end in nEnd.
long FindAsFileSearch(const CRichEditCtrl& edit, const QString& strFind, long nFrom, bool bCase,
                      bool bWord, long& nEnd)
{
    const long nSize = GetFinalTextSize(edit);
    for (long nAt = nFrom;;)
    {
        const long nFound =
            edit.FindText(FR_DOWN | FindFlags(bCase, false), nAt, -1, strFind, &nEnd);
        if (nFound < 0 || !bWord)
            return nFound;
        // The match with the characters either side of it, cuts left out.
        const long nIndex = TextIndexFromPosition(edit, nFound);
        const long nBefore = nIndex > 0 ? PositionFromTextIndex(edit, nIndex - 1) : nFound;
        const long nAfter =
            EndPositionFromTextIndex(edit, std::min<long>(nSize, nIndex + strFind.size() + 1));
        if (IsWholeWordAt(edit.GetTextRange(nBefore, nAfter), nIndex > 0 ? 1 : 0, strFind.size()))
            return nFound;
        nAt = nFound + 1;
    }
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
        FindAndReport(state.strFind, state.bCase != FALSE, state.bWord != FALSE,
                      state.bNext != FALSE);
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
        // A Replace All going through a long text finishes or is stopped
        // before the dialog's next request.
        if (m_pReplaceAll)
            return;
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
    // Back from the main window: the scope follows the selection of the
    // editor the user worked in there. Coming back from anything else (a
    // message, another program) leaves the scope the user chose.
    if (pDialog->m_bFindOnly || !pDialog->IsActivatedFrom(window()))
        return;
    for (QWidget* pWidget = window()->focusWidget(); pWidget; pWidget = pWidget->parentWidget())
        if (auto* pEditor = dynamic_cast<CQryView*>(pWidget))
        {
            pDialog->SetMultiLineSelection(
                SpansLines(pEditor->GetRichEditCtrl().GetSelText()) ? TRUE : FALSE);
            return;
        }
}

void CQryView::OnFindNext(const QString& strFind, BOOL bNext, BOOL bCase, BOOL bWord)
{
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.bNext = bNext;
    state.bCase = bCase;
    state.bWord = bWord;
    CWaitCursor wait;
    FindAndReport(strFind, bCase != FALSE, bWord != FALSE, bNext != FALSE);
}

bool CQryView::HighlightFindInFilesMatch(int nLine, const QString& strFind, bool bCase, bool bWord,
                                         bool bNamesOnly)
{
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    SetWordWrapAtOnce(false);
    CRichEditCtrl edit = GetRichEditCtrl();
    // The search goes over the text's own lines: a match that runs over a
    // cut of a long line is found and selected whole.
    const long nFrom = bNamesOnly ? 0 : edit.LineIndex(std::max(0, nLine - 1));
    long nEnd = -1;
    const long nFound = strFind.isEmpty() || nFrom < 0
                            ? -1
                            : FindAsFileSearch(edit, strFind, nFrom, bCase, bWord, nEnd);
    if (nFound < 0)
    {
        edit.SetSel(-1, 0);
        return false;
    }
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.bCase = bCase;
    state.bWord = bWord;
    // A Find that follows brings back the open dialog, of either kind; a
    // Replace makes a dialog of its own.
    state.bFindOnly = true;
    WriteProfileInt(kFindSection, "Match Whole Word Only", bWord ? 1 : 0);
    WriteProfileInt(kFindSection, "Match Case", bCase ? 1 : 0);
    if (bNamesOnly && state.pFindReplaceDlg)
    {
        edit.SetSel(nFound, nEnd);
        // Its histories are kept as after a search of its own.
        g_bFindReplaceUsed = 1;
        state.pFindReplaceDlg->close();
        return true;
    }
    SelectFound(nFound, nEnd);
    return true;
}

void CQryView::SelectFound(long nFound, long nEnd)
{
    GetRichEditCtrl().SetSel(nFound, nEnd);
    MoveFindDialogAwayFromSelection(this);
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
    // A search still going on finishes first.
    if (IsFindRunning())
        return;
    RichEditFindState& state = GetRichEditFindState();
    state.strFind = strFind;
    state.strReplace = strReplace;
    state.bNext = bNext;
    state.bCase = bCase;
    state.bWord = bWord;
    CWaitCursor wait;
    if (SameAsSelected(strFind, bCase))
        GetRichEditCtrl().ReplaceSel(strReplace, true);
    FindAndReport(strFind, bCase != FALSE, bWord != FALSE, bNext != FALSE);
}

// A Replace All going through a long text in slices: the scan, the
// editor's state to give back, and the Esc key while it lasts. A child of
// the editor, so it goes with it.
class CReplaceAllRun : public QObject
{
public:
    CReplaceAllRun(CQryView* view, CReplaceAllScan found, bool bInSelection, long nFrom, long nTo)
        : QObject(view), m_view(view), scan(std::move(found)), bSelection(bInSelection),
          nSelStart(nFrom), nSelEnd(nTo)
    {
    }

    CQryView* m_view;
    CReplaceAllScan scan;
    bool bSelection = false;
    long nSelStart = 0;
    long nSelEnd = 0;
    bool bSliced = false;
    bool bReadOnlyBefore = false;
    bool bTextChanged = false;
    bool bStopAsked = false;
    // Making the replacements: how many are made, how many to make, what
    // they add to the length so far, where the last one ends, and whether
    // the raised undo limit is to be kept in the settings at the end.
    bool bApplying = false;
    bool bOwnEdit = false;
    std::size_t nApplied = 0;
    std::size_t nApply = 0;
    long nGrowth = 0;
    long nLastEnd = -1;
    int nLimitToWrite = -1;
    bool bLimitRefused = false;
    // A long text's replacements: a step of the document for each slice,
    // between the marks of one group.
    std::shared_ptr<CUndoGroup> undoGroup;
    QTimer timer;
    QElapsedTimer sinceProgress;

protected:
    // Esc in the editor's window or in the find dialog stops the run.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_Escape || !widget)
            return false;
        const QWidget* dialog = GetRichEditFindState().pFindReplaceDlg;
        if (widget->window() != m_view->window() && widget->window() != dialog)
            return false;
        if (event->type() == QEvent::KeyPress)
        {
            bStopAsked = true;
            QTimer::singleShot(0, m_view,
                               [view = QPointer<CQryView>(m_view)]
                               {
                                   if (view)
                                       view->ContinueReplaceAll();
                               });
        }
        event->accept();
        return true;
    }
};

bool CQryView::IsReplaceAllRunning() const
{
    return m_pReplaceAll != nullptr;
}

void CQryView::OnReplaceAll(const QString& strFind, const QString& strReplace, BOOL bCase,
                            BOOL bWord)
{
    if (m_pReplaceAll)
        return;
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

    // The replacements are found first, without changing the text, and
    // then made: each its own undo step when they go in at once.
    const QString find = ControlLineEnds(strFind);
    const QString replacement = ControlLineEnds(strReplace);
    long nFirst = 0;
    long nFirstEnd = 0;
    edit.GetSel(nFirst, nFirstEnd);
    // The scan and the replacements count indexes of the text, which reads
    // a long line shown cut whole.
    nFirst = TextIndexFromPosition(edit, nFirst);
    nFirstEnd = TextIndexFromPosition(edit, nFirstEnd);
    nStart = TextIndexFromPosition(edit, nStart);
    nEnd = TextIndexFromPosition(edit, nEnd);
    CReplaceAllScan scan =
        bSelectionScope
            ? CReplaceAllScan::InSelection(edit, find, replacement, bCase, bWord, nStart, nEnd)
            : CReplaceAllScan::InDocument(edit, find, replacement, bCase, bWord, nFirst,
                                          nFirstEnd - nFirst);
    m_pReplaceAll = new CReplaceAllRun(this, std::move(scan), bSelectionScope, nStart, nEnd);
    if (m_pReplaceAll->scan.Total() <= kReplaceAllAtOnce)
    {
        while (!m_pReplaceAll->scan.IsDone())
            m_pReplaceAll->scan.Step(kReplaceAllAtOnce + 1);
        if (m_pReplaceAll->scan.Edits().size() <= kReplaceAllAtOnceEdits)
        {
            StartReplacing();
            while (m_pReplaceAll->nApplied < m_pReplaceAll->nApply)
                ApplyReplacements(std::numeric_limits<qint64>::max());
            CompleteReplaceAll();
            return;
        }
    }

    // A long text, or very many replacements: the editor takes no input
    // meanwhile, the status bar shows how far the run is, and Esc stops it
    // with nothing changed.
    CReplaceAllRun* run = m_pReplaceAll;
    run->bSliced = true;
    run->bReadOnlyBefore = isReadOnly();
    setReadOnly(true);
    connect(document(), &QTextDocument::contentsChange, run,
            [run](int, int nRemoved, int nAdded)
            {
                if (!run->bOwnEdit && (nRemoved != 0 || nAdded != 0))
                    run->bTextChanged = true;
            });
    qApp->installEventFilter(run);
    run->timer.setInterval(0);
    connect(&run->timer, &QTimer::timeout, this, &CQryView::ContinueReplaceAll);
    run->sinceProgress.start();
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("Replace All: 0% (Esc stops)"));
    run->timer.start();
}

void CQryView::ContinueReplaceAll()
{
    CReplaceAllRun* run = m_pReplaceAll;
    if (!run)
        return;
    if (run->bStopAsked || run->bTextChanged)
    {
        // Stopped, or the text changed under the search (a file loaded):
        // what was replaced so far is taken back, slice by slice as it was
        // made, and nothing is left to redo.
        const std::shared_ptr<CUndoGroup> group =
            run->bApplying && run->nApplied > 0 && !run->bTextChanged ? run->undoGroup : nullptr;
        EndReplaceAllRun();
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
        if (group)
            StartUndoGroupRun(group, true, true);
        return;
    }
    QElapsedTimer slice;
    slice.start();
    if (!run->bApplying)
    {
        while (!run->scan.IsDone() && slice.elapsed() < kReplaceAllSliceMs)
            run->scan.Step(kReplaceAllStep);
        if (run->scan.IsDone())
            StartReplacing();
    }
    else
        ApplyReplacements(kReplaceAllSliceMs);
    if (m_pReplaceAll && m_pReplaceAll->bApplying &&
        m_pReplaceAll->nApplied >= m_pReplaceAll->nApply)
    {
        CompleteReplaceAll();
        return;
    }
    if (m_pHost && run->sinceProgress.elapsed() >= kReplaceAllProgressMs)
    {
        run->sinceProgress.restart();
        // The search counts for the first half, the replacing for the second.
        const double searched = static_cast<double>(run->scan.Done()) /
                                static_cast<double>(std::max(run->scan.Total(), 1L));
        const double replaced = run->nApply == 0 ? 0
                                                 : static_cast<double>(run->nApplied) /
                                                       static_cast<double>(run->nApply);
        const int percent = static_cast<int>(50.0 * searched + 50.0 * replaced);
        m_pHost->ShowStatusText(QStringLiteral("Replace All: %1% (Esc stops)").arg(percent));
    }
}

void CQryView::EndReplaceAllRun()
{
    CReplaceAllRun* run = m_pReplaceAll;
    if (!run)
        return;
    m_pReplaceAll = nullptr;
    run->timer.stop();
    if (run->bSliced)
    {
        qApp->removeEventFilter(run);
        setReadOnly(run->bReadOnlyBefore);
    }
    run->deleteLater();
}

void CQryView::StartReplacing()
{
    CReplaceAllRun* run = m_pReplaceAll;
    run->bApplying = true;
    run->nApply = run->scan.Edits().size();
    if (run->bSelection)
        return;
    // Every replacement stays undoable: the undo limit grows to the count
    // and the setting keeps the new limit.
    CRichEditCtrl edit = GetRichEditCtrl();
    const int nLimit = GetProfileInt(kEditorSection, "Max Undo Limit", kDefaultUndoLimit);
    const int nCount = static_cast<int>(std::min<std::size_t>(run->nApply, INT_MAX));
    if (nCount > nLimit)
    {
        if (edit.SetUndoLimit(nCount) != nCount)
        {
            run->bLimitRefused = true;
            run->nApply = static_cast<std::size_t>(std::max(nLimit, 0));
        }
        else
            run->nLimitToWrite = nCount;
    }
}

void CQryView::ApplyReplacements(qint64 nBudgetMs)
{
    // Replacements made at once in the document go in each as its own edit
    // block, so Undo takes them back one by one; in a selection they are
    // one block, the selection's rewrite. A sliced run's go in as a step of
    // the document for each slice, between the marks of one group, which
    // Undo takes back as one. A slice stretches over a bounded part of the
    // text, so the editor lays out little at its end and Undo of the slice
    // takes as little.
    CReplaceAllRun* run = m_pReplaceAll;
    if (run->nApplied >= run->nApply)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    edit.FinishAppend();
    const bool bGroup = run->bSliced;
    if (bGroup && !run->undoGroup)
        run->undoGroup = BeginUndoGroup();
    const std::vector<CReplaceAllScan::Edit>& edits = run->scan.Edits();
    const QString& replacement = run->scan.Replacement();
    const long nReplace = static_cast<long>(replacement.size());
    QElapsedTimer clock;
    clock.start();
    run->bOwnEdit = true;
    const bool bEachAStep = !bGroup && !run->bSelection;
    QTextCursor cursor(document());
    if (run->nApplied == 0 || bGroup || bEachAStep)
        cursor.beginEditBlock();
    else
        cursor.joinPreviousEditBlock();
    const std::size_t nFirst = run->nApplied;
    // The stretch of text this slice has changed so far. A round that goes
    // on from the start of the text after its end begins a new slice.
    long nLow = edits[nFirst].nStart;
    long nHigh = nLow;
    while (run->nApplied < run->nApply)
    {
        const CReplaceAllScan::Edit& change = edits[run->nApplied];
        const long nLowWith = std::min(nLow, change.nStart);
        const long nHighWith = std::max(nHigh, change.nStart + nReplace);
        if (run->nApplied > nFirst && nHighWith - nLowWith > kReplaceAllStretch)
            break;
        nLow = nLowWith;
        nHigh = nHighWith;
        cursor.setPosition(PositionFromTextIndex(edit, change.nStart));
        cursor.setPosition(EndPositionFromTextIndex(edit, change.nStart + change.nLength),
                           QTextCursor::KeepAnchor);
        InsertKeepingCuts(edit, cursor, replacement);
        if (bEachAStep && run->nApplied + 1 < run->nApply)
        {
            cursor.endEditBlock();
            cursor.beginEditBlock();
        }
        run->nGrowth += nReplace - change.nLength;
        run->nLastEnd = change.nStart + nReplace;
        ++run->nApplied;
        // The clock is read every so often.
        if ((run->nApplied - nFirst) % 64 == 0 && clock.elapsed() >= nBudgetMs)
            break;
    }
    cursor.endEditBlock();
    if (bGroup)
        ++run->undoGroup->nSteps;
    run->bOwnEdit = false;
}

void CQryView::CompleteReplaceAll()
{
    CReplaceAllRun* run = m_pReplaceAll;
    const bool bSliced = run->bSliced;
    const bool bSelection = run->bSelection;
    const long nSelStart = run->nSelStart;
    const long nSelEnd = run->nSelEnd;
    const long nGrowth = run->nGrowth;
    const long nLastEnd = run->nLastEnd;
    const bool bLimitRefused = run->bLimitRefused;
    const int nLimitToWrite = run->nLimitToWrite;
    const std::size_t nCount = run->scan.Edits().size();
    if (run->undoGroup)
        EndUndoGroup(run->undoGroup);
    EndReplaceAllRun();
    if (bSliced && m_pHost)
        m_pHost->ShowStatusText(QString());
    if (nLimitToWrite >= 0)
        WriteProfileInt(kEditorSection, "Max Undo Limit", nLimitToWrite);

    CRichEditCtrl edit = GetRichEditCtrl();
    if (bSelection)
    {
        edit.SetSel(PositionFromTextIndex(edit, nSelStart),
                    EndPositionFromTextIndex(edit, nSelEnd + nGrowth));
        MoveFindDialogAwayFromSelection(this);
    }
    else
    {
        // The caret stands after the last replacement made, and the next
        // search starts a new round from there.
        if (nLastEnd >= 0)
        {
            const long nCaret = EndPositionFromTextIndex(edit, nLastEnd);
            edit.SetSel(nCaret, nCaret);
        }
        m_findRound.bFirstSearch = true;
        m_findRound.bWrapped = false;
        MoveFindDialogAwayFromSelection(this);
        if (bLimitRefused)
        {
            AfxMessageBox(kUnknownError, MB_ICONERROR);
            return;
        }
    }
    const QString message = QStringLiteral("%1 occurrence(s) have been replaced").arg(nCount);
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
