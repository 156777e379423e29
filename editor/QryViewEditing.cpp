// The editor's line and selection editing: case change, tabify and
// untabify, indent and outdent, "--" and "/* */" comments and their
// removal. Each command works on the selection and changes the text
// through the control's undoable replace, inside one edit block, so one
// Undo takes the whole command back.
#include "editor/QryView.h"

#include "editor/EditorHost.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <optional>

namespace
{
// Selections this long take long enough to show the wait cursor.
constexpr long kWaitCursorChars = 20000;
// A line's characters looked at for its indentation and comment marker.
constexpr int kLineCharsLooked = 4095;

bool IsBlank(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t');
}

// The number of blanks and tabs a line begins with.
int LeadingBlanks(const QString& line)
{
    int n = 0;
    while (n < line.size() && IsBlank(line[n]))
        ++n;
    return n;
}

// Groups the changes made while it lives into one undo step.
class CUndoStep
{
public:
    explicit CUndoStep(QTextDocument* document) : m_cursor(document) { m_cursor.beginEditBlock(); }
    ~CUndoStep() { m_cursor.endEditBlock(); }
    CUndoStep(const CUndoStep&) = delete;
    CUndoStep& operator=(const CUndoStep&) = delete;

private:
    QTextCursor m_cursor;
};
} // namespace

void CQryView::RegisterEditingCommands()
{
    ON_COMMAND(ID_MAKE_UPPERCASE, [this] { ChangeCase(TRUE); });
    ON_COMMAND(ID_MAKE_LOWERCASE, [this] { ChangeCase(FALSE); });
    ON_COMMAND(ID_TABIFY_SELECTION, [this] { TabifySelection(TRUE); });
    ON_COMMAND(ID_UNTABIFY_SELECTION, [this] { TabifySelection(FALSE); });
    ON_COMMAND(ID_INCREASE_INDENT, [this] { IndentOrCommentLines(FALSE, TRUE); });
    ON_COMMAND(ID_DECREASE_INDENT, [this] { IndentOrCommentLines(FALSE, FALSE); });
    ON_COMMAND(ID_COMMENT_SELECTION, [this] { IndentOrCommentLines(TRUE, TRUE); });
    ON_COMMAND(ID_COMMENT_BLOCK, [this] { CommentBlock(); });
    ON_COMMAND(ID_UNCOMMENT_SELECTION, [this] { UncommentSelection(); });
    ON_UPDATE_COMMAND_UI_RANGE(ID_MAKE_UPPERCASE, ID_UNCOMMENT_SELECTION,
                               [this](CCmdUI* pCmdUI) { OnUpdateNeedSelection(pCmdUI); });
}

void CQryView::OnUpdateNeedSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(textCursor().hasSelection());
}

void CQryView::ReplaceSelectionAndSelect(const QString& text)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    edit.ReplaceSel(text, true);
    // The text's own length: a long line in it may be shown cut.
    edit.SetSel(nStart, EndPositionFromTextIndex(edit, TextIndexFromPosition(edit, nStart) +
                                                           static_cast<long>(text.size())));
}

void CQryView::ChangeCase(BOOL bUpper)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    const QString text = edit.GetSelText();
    if (text.isEmpty())
        return;
    ReplaceSelectionAndSelect(bUpper ? text.toUpper() : text.toLower());
}

void CQryView::TabifySelection(BOOL bTabify)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    QString text = edit.GetSelText();
    if (text.isEmpty())
        return;
    std::optional<CWaitCursor> wait;
    if (text.size() > kWaitCursorChars)
        wait.emplace();
    // Runs of exactly tab-size blanks, left to right, without regard to
    // columns: a shorter run stays as it is.
    const QString blanks(m_nTabSize, QLatin1Char(' '));
    if (bTabify)
        text.replace(blanks, QStringLiteral("\t"));
    else
        text.replace(QLatin1Char('\t'), blanks);
    ReplaceSelectionAndSelect(text);
}

void CQryView::IndentOrCommentLines(BOOL bComment, BOOL bAdd)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    if (nStart == nEnd)
        return;
    std::optional<CWaitCursor> wait;
    if (nEnd - nStart > kWaitCursorChars)
        wait.emplace();

    edit.SetRedraw(false);
    edit.HideSelection(true);
    // Lines are the text's own lines whether or not the view wraps them:
    // the control counts lines by paragraphs, never by the lines of the
    // screen, so wrapping stays on and only the lines changed are laid out
    // again (switching it off and on lays out every line of the text twice).
    const bool bWrapped = IsWordWrapOn();

    const int nFirst = static_cast<int>(edit.LineFromChar(nStart));
    int nLast = static_cast<int>(edit.LineFromChar(nEnd));
    // A selection that ends where a line begins does not take that line.
    if (nLast > nFirst && edit.LineIndex(nLast) == nEnd)
        --nLast;

    {
        CUndoStep step(document());
        for (int nLine = nFirst; nLine <= nLast; ++nLine)
        {
            const long nPos = edit.LineIndex(nLine);
            // The places nChars into the line, before or after a cut there.
            const long nIndex = TextIndexFromPosition(edit, nPos);
            auto at = [&](long nChars) { return PositionFromTextIndex(edit, nIndex + nChars); };
            auto endAt = [&](long nChars)
            { return EndPositionFromTextIndex(edit, nIndex + nChars); };
            const QString line = edit.GetLine(nLine).left(kLineCharsLooked);
            const int nLead = LeadingBlanks(line);
            const bool bCommented = line.mid(nLead).startsWith(QLatin1String("--"));
            if (bComment && bAdd)
            {
                if (!bCommented)
                    edit.ReplaceRange(nPos, nPos, QStringLiteral("--"), true);
            }
            else if (bComment)
            {
                if (bCommented)
                    edit.ReplaceRange(at(nLead), endAt(nLead + 2), QString(), true);
            }
            else if (bAdd)
                edit.ReplaceRange(nPos, nPos, QStringLiteral("\t"), true);
            else
            {
                int nRemove = 0;
                if (line.startsWith(QLatin1Char('\t')))
                    nRemove = 1;
                else
                {
                    while (nRemove < m_nTabSize && nRemove < line.size() &&
                           line[nRemove] == QLatin1Char(' '))
                        ++nRemove;
                    // Blanks short of a tab's width and the tab after them
                    // make up one indentation step.
                    if (nRemove > 0 && nRemove < m_nTabSize && nRemove < line.size() &&
                        line[nRemove] == QLatin1Char('\t'))
                        ++nRemove;
                }
                if (nRemove > 0)
                    edit.ReplaceRange(nPos, endAt(nRemove), QString(), true);
            }
        }
    }

    edit.HideSelection(false);
    const long nNewStart = edit.LineIndex(nFirst);
    const long nLastStart = edit.LineIndex(nLast);
    edit.SetSel(nNewStart, EndPositionFromTextIndex(edit, TextIndexFromPosition(edit, nLastStart) +
                                                              edit.LineLength(nLastStart)));
    if (bWrapped)
        horizontalScrollBar()->setValue(0);
    edit.SetRedraw(true);
    edit.RedrawWindow();
}

BOOL CQryView::IsBlockCommented(const QString& text)
{
    const QString trimmed = text.trimmed();
    // "/*/" opens a comment but does not close it.
    return trimmed.size() >= 4 && trimmed.startsWith(QLatin1String("/*")) &&
           trimmed.endsWith(QLatin1String("*/"));
}

void CQryView::ToggleBlockComment(BOOL bAdd, QString text)
{
    std::optional<CWaitCursor> wait;
    if (text.size() > kWaitCursorChars)
        wait.emplace();
    if (bAdd)
    {
        if (IsBlockCommented(text))
            return;
        text = QStringLiteral("/*") + text + QStringLiteral("*/");
    }
    else
    {
        const qsizetype nOpen = text.indexOf(QLatin1String("/*"));
        if (nOpen >= 0)
            text.remove(nOpen, 2);
        const qsizetype nClose = text.lastIndexOf(QLatin1Char('*'));
        if (nClose >= 0)
            text.remove(nClose, 2);
    }
    ReplaceSelectionAndSelect(text);
}

void CQryView::CommentBlock()
{
    const QString text = GetRichEditCtrl().GetSelText();
    if (!text.isEmpty())
        ToggleBlockComment(TRUE, text);
}

void CQryView::UncommentSelection()
{
    const QString text = GetRichEditCtrl().GetSelText();
    if (text.isEmpty())
        return;
    if (IsBlockCommented(text))
        ToggleBlockComment(FALSE, text);
    else
        IndentOrCommentLines(TRUE, FALSE);
}

void CQryView::DeleteBlankBeforeCaret()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    long nFrom = 0;
    long nTo = 0;
    // The character before the caret, a cut of a long line between them or
    // not.
    if (!CharacterRange(edit, TextIndexFromPosition(edit, nStart), true, nFrom, nTo))
        return;
    const QString before = edit.GetTextRange(nFrom, nTo);
    if (before.size() == 1 && IsBlank(before[0]))
        edit.ReplaceRange(nFrom, nTo, QString(), true);
}

BOOL CQryView::PreTranslateEditingKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    const bool bCtrl = modifiers & Qt::ControlModifier;
    const bool bShift = modifiers & Qt::ShiftModifier;
    const bool bAlt = modifiers & Qt::AltModifier;
    const bool bSelected = textCursor().hasSelection();
    if (bAlt)
        return FALSE;
    if (!bCtrl && (nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab))
    {
        const bool bOutdent = nKey == Qt::Key_Backtab || bShift;
        if (bSelected)
        {
            IndentOrCommentLines(FALSE, bOutdent ? FALSE : TRUE);
            return TRUE;
        }
        if (!bOutdent)
            return FALSE;
        DeleteBlankBeforeCaret();
        return TRUE;
    }
    if (!bCtrl)
        return FALSE;
    // The control's own bindings of these keys (Ctrl+K deletes to the end
    // of the line) never act: without a selection they do nothing.
    switch (nKey)
    {
    case Qt::Key_U:
        if (bSelected)
            ChangeCase(bShift ? TRUE : FALSE);
        return TRUE;
    case Qt::Key_B:
        if (bSelected)
            TabifySelection(bShift ? FALSE : TRUE);
        return TRUE;
    case Qt::Key_K:
        if (bSelected)
        {
            if (bShift)
                UncommentSelection();
            else
                IndentOrCommentLines(TRUE, TRUE);
        }
        return TRUE;
    case Qt::Key_Asterisk:
        if (!(modifiers & Qt::KeypadModifier))
            return FALSE;
        if (bSelected)
            CommentBlock();
        return TRUE;
    default:
        return FALSE;
    }
}
