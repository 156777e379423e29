// Paste, Cut and Clear All of a long stretch of text: the text document
// takes in a change in one call, and a change of many megabytes holds the
// window while the editor lays it out. Such a change is made of short
// steps from the event loop instead, between the two marks of an undo
// group, so Undo and Redo take it back and make it again as one step. The
// status bar shows how far it is, the editor takes no input meanwhile, and
// Esc takes back what was done, leaving the text and the selection as they
// were. Copy hands the clipboard the plain text only, read from the
// document's own text (a long one in slices) rather than through a copy of
// the document.
#include "editor/QryView.h"

#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/ForeignPaste.h"
#include "editor/LongRunKeys.h"
#include "platform/ui/RichEditCuts.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace
{
constexpr long kSlicedEditStep = 64 * 1024;
constexpr qint64 kSlicedEditSliceMs = 15;
constexpr qint64 kSlicedEditProgressMs = 200;
constexpr long kCopyReadSlice = 1L << 20;

// The end of a step of text from nFrom: after the first line end at or
// beyond nStep characters, so a step changes whole lines and no line is
// laid out again step after step (a text of one long line goes in as one
// step); a CR LF or a surrogate pair is never split.
qsizetype StepEnd(const QString& text, qsizetype nFrom, qsizetype nStep)
{
    if (nFrom + nStep >= text.size())
        return text.size();
    const qsizetype nLineEnd = text.indexOf(QLatin1Char('\n'), nFrom + nStep - 1);
    if (nLineEnd >= 0 && nLineEnd < nFrom + 2 * nStep)
        return nLineEnd + 1;
    // A long line goes in cut into display lines, so a step may end
    // within it.
    qsizetype nEnd = nFrom + nStep;
    if (text.at(nEnd - 1).isHighSurrogate() ||
        (text.at(nEnd - 1) == QLatin1Char('\r') && text.at(nEnd) == QLatin1Char('\n')))
        ++nEnd;
    return nEnd;
}
} // namespace

// A change going on in steps: what is left to remove and to put in, the
// selection to give back, and the Esc key while it lasts. A child of the
// editor, so it goes with it.
class CSlicedEditRun : public CEditorLongRun
{
public:
    CSlicedEditRun(CQryView* view, QString label)
        : CEditorLongRun(view, true, true), m_view(view), name(std::move(label))
    {
    }

    CQryView* m_view;
    QString name;
    QString text;
    // Where the removed stretch began and how much of it is left; how much
    // of text is in.
    int nAt = 0;
    int nToRemove = 0;
    int nRemoveTotal = 0;
    qsizetype nInserted = 0;
    // Where the next piece goes in the document: a CR LF of text is one
    // position there.
    int nInsertAt = 0;
    int nAnchorBefore = 0;
    int nPositionBefore = 0;
    bool bOwnEdit = false;
    bool bTextChanged = false;
    std::shared_ptr<CUndoGroup> group;
};

bool CQryView::IsSlicedEditRunning() const
{
    return m_pSlicedEdit != nullptr;
}

QMimeData* CQryView::createMimeDataFromSelection() const
{
    // The editor's text is plain: the clipboard gets it as plain text, with
    // the control's line ends and a no-break space as a blank, as a copy of
    // the text gives it. A long selection is read a slice each turn of the
    // event loop, so the window goes on painting; input waits meanwhile.
    const QTextCursor cursor = textCursor();
    const long nStart = cursor.selectionStart();
    const long nEnd = cursor.selectionEnd();
    CRichEditCtrl edit(const_cast<CQryView*>(this));
    QString text;
    if (nEnd - nStart <= kSlicedEditChars)
        text = edit.GetTextRange(nStart, nEnd);
    else
    {
        text.reserve(nEnd - nStart);
        long nRead = nStart;
        QEventLoop loop;
        QTimer reader;
        reader.setInterval(0);
        connect(&reader, &QTimer::timeout, &loop,
                [&]
                {
                    // Positions, not the length read: a cut takes a
                    // position the text read back does not hold.
                    const long nFrom = nRead;
                    const long nTo = std::min(nFrom + kCopyReadSlice, nEnd);
                    nRead = nTo;
                    text += edit.GetTextRange(nFrom, nTo);
                    if (nTo >= nEnd || nTo <= nFrom)
                        loop.quit();
                });
        reader.start();
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void CQryView::insertFromMimeData(const QMimeData* source)
{
    if (IsTextBusy() || isReadOnly() || !source)
        return;
    // The clipboard or the primary selection (a middle click) of another
    // program: its text comes by a transfer that is not made on the
    // window's thread, and nothing asks that program here first.
    QClipboard* clipboard = QApplication::clipboard();
    for (const QClipboard::Mode mode : {QClipboard::Clipboard, QClipboard::Selection})
        if (source == clipboard->mimeData(mode) && StartForeignPaste(this, mode))
            return;
    if (!source->hasText())
        return;
    ReplaceSelectionWith(QStringLiteral("Paste"), source->text());
}

void CQryView::OnEditCut()
{
    if (IsTextBusy() || isReadOnly() || !textCursor().hasSelection())
        return;
    copy();
    ReplaceSelectionWith(QStringLiteral("Cut"), QString());
}

void CQryView::ReplaceSelectionWith(const QString& name, const QString& text, int nAnchorBefore,
                                    int nPositionBefore)
{
    if (IsTextBusy())
        return;
    QTextCursor cursor = textCursor();
    const int nStart = cursor.selectionStart();
    const int nEnd = cursor.selectionEnd();
    const bool bLong = static_cast<qsizetype>(nEnd - nStart) + text.size() > kSlicedEditChars;
    // Without an undo history a stopped change could not be taken back: it
    // is made at once.
    if (!bLong || !document()->isUndoRedoEnabled())
    {
        cursor.beginEditBlock();
        InsertKeepingCuts(GetRichEditCtrl(), cursor, text);
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    GetRichEditCtrl().FinishAppend();
    auto* run = new CSlicedEditRun(this, name);
    m_pSlicedEdit = run;
    run->text = text;
    run->nAt = nStart;
    run->nInsertAt = nStart;
    run->nToRemove = nEnd - nStart;
    run->nRemoveTotal = run->nToRemove;
    run->nAnchorBefore = nAnchorBefore >= 0 ? nAnchorBefore : cursor.anchor();
    run->nPositionBefore = nPositionBefore >= 0 ? nPositionBefore : cursor.position();
    connect(document(), &QTextDocument::contentsChange, run,
            [run](int, int nRemoved, int nAdded)
            {
                if (!run->bOwnEdit && (nRemoved != 0 || nAdded != 0))
                    run->bTextChanged = true;
            });
    run->group = BeginUndoGroup();
    run->Start(this, &CQryView::ContinueSlicedEdit);
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("%1: 0% (Esc stops)").arg(name));
}

void CQryView::ContinueSlicedEdit()
{
    CSlicedEditRun* run = m_pSlicedEdit;
    if (!run)
        return;
    if (run->bStopAsked || run->bTextChanged)
    {
        // What was done is taken back step by step as it was made, and
        // nothing is left to redo; the selection comes back with the text.
        // Another text coming in leaves nothing to take back.
        const std::shared_ptr<CUndoGroup> group = run->bTextChanged ? nullptr : run->group;
        const int nAnchor = run->nAnchorBefore;
        const int nPosition = run->nPositionBefore;
        if (group)
            EndUndoGroup(group);
        EndSlicedEditRun();
        if (group)
        {
            m_afterUndoGroupRun = [this, nAnchor, nPosition]
            {
                QTextCursor cursor(document());
                cursor.setPosition(nAnchor);
                cursor.setPosition(nPosition, QTextCursor::KeepAnchor);
                setTextCursor(cursor);
            };
            StartUndoGroupRun(group, true, true);
        }
        return;
    }
    QElapsedTimer slice;
    slice.start();
    run->bOwnEdit = true;
    QTextCursor cursor(document());
    while (!run->bStopAsked && slice.elapsed() < kSlicedEditSliceMs &&
           (run->nToRemove > 0 || run->nInserted < run->text.size()))
    {
        cursor.beginEditBlock();
        if (run->nToRemove > 0)
        {
            // From the end of what is left, from the start of a line, so
            // the lines before it keep their places (and their layouts): a
            // step taken from the front renumbers every line after it, and
            // the editor's layout then measures the whole text again to find
            // its widest line.
            const int nEnd = run->nAt + run->nToRemove;
            int nStep = std::min<int>(run->nToRemove, kSlicedEditStep);
            if (nStep < run->nToRemove)
            {
                const QTextBlock line = document()->findBlock(nEnd - nStep);
                nStep = line.position() > run->nAt ? nEnd - line.position() : run->nToRemove;
            }
            cursor.setPosition(nEnd - nStep);
            cursor.setPosition(nEnd, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            run->nToRemove -= nStep;
        }
        else
        {
            const qsizetype nEnd = StepEnd(run->text, run->nInserted, kSlicedEditStep);
            cursor.setPosition(run->nInsertAt);
            InsertKeepingCuts(GetRichEditCtrl(), cursor,
                              QStringView(run->text).mid(run->nInserted, nEnd - run->nInserted));
            run->nInsertAt = cursor.position();
            run->nInserted = nEnd;
        }
        cursor.endEditBlock();
        ++run->group->nSteps;
    }
    run->bOwnEdit = false;
    if (run->nToRemove == 0 && run->nInserted >= run->text.size())
    {
        // Done: one step for Undo, the caret after what was put in.
        const int nCaret = run->nInsertAt;
        EndUndoGroup(run->group);
        EndSlicedEditRun();
        QTextCursor caret(document());
        caret.setPosition(std::min(nCaret, document()->characterCount() - 1));
        setTextCursor(caret);
        ensureCursorVisible();
        return;
    }
    if (m_pHost && run->sinceProgress.elapsed() >= kSlicedEditProgressMs)
    {
        run->sinceProgress.restart();
        const double total =
            static_cast<double>(run->nRemoveTotal) + static_cast<double>(run->text.size());
        const double done = static_cast<double>(run->nRemoveTotal - run->nToRemove) +
                            static_cast<double>(run->nInserted);
        m_pHost->ShowStatusText(QStringLiteral("%1: %2% (Esc stops)")
                                    .arg(run->name)
                                    .arg(static_cast<int>(100.0 * done / std::max(total, 1.0))));
    }
}

void CQryView::EndSlicedEditRun()
{
    CSlicedEditRun* run = m_pSlicedEdit;
    if (!run)
        return;
    m_pSlicedEdit = nullptr;
    run->Finish(this);
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    run->deleteLater();
}
