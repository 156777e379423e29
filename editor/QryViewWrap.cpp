// Word Wrap of the editor. The plain text layout keeps a laid-out line
// list for each line of the text, made when the line is first shown; a
// change of the wrap mode has to drop every one of them. The text edit's own
// switch does that over all lines at once, twice, and on a script of a
// million lines that holds the window for a few hundred milliseconds. Here
// the mode changes on the document alone, the lines on screen (and the
// caret's) are laid out anew at once, and the rest of the lines are gone
// through a slice each turn of the event loop, the status bar showing
// "Word Wrap: n% (Esc stops)"; the editor takes no input meanwhile, and Esc
// brings the old mode back on screen at once and then puts every line back
// the same way. A short script is done at once.
#include "editor/QryView.h"

#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/LongRunKeys.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace
{
// Scripts of up to this many lines change their wrap mode at once.
constexpr int kWrapAtOnceLines = 20000;
constexpr qint64 kWrapSliceMs = 15;
constexpr qint64 kWrapProgressMs = 200;
// Lines looked at between two looks at the clock.
constexpr int kWrapLinesPerCheck = 2048;

// Drops the laid-out lines of a line of the text and counts it as one line
// until it is laid out again, as the layout does for a new width.
void ForgetLayout(QTextBlock block)
{
    block.clearLayout();
    const int nLines = block.isVisible() ? 1 : 0;
    if (block.lineCount() != nLines)
        block.setLineCount(nLines);
}
} // namespace

// The editor's document layout: the plain text layout, which can take a new
// wrap mode of its document without going through every line at once, and
// which tells whenever its document's wrap mode has changed, whoever
// changed it.
class CQryDocumentLayout : public QPlainTextDocumentLayout
{
public:
    explicit CQryDocumentLayout(QTextDocument* document) : QPlainTextDocumentLayout(document)
    {
        m_bWrap = document->defaultTextOption().wrapMode() != QTextOption::NoWrap;
    }

    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (CQryView::NobodySees())
        {
            // The plain text layout lays a changed line out at once.
        }
        else if (!m_bQuiet && IsAddedToALongLine(from, charsRemoved, charsAdded))
        {
            // The line is laid out when the load is in.
            document()->findBlock(from).clearLayout();
            emit update();
        }
        else if (!m_bQuiet)
        {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            m_nBlockCount = document()->blockCount();
        }
        const bool bWrap = document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
        if (bWrap != m_bWrap)
        {
            m_bWrap = bWrap;
            if (wrapModeChanged)
                wrapModeChanged(bWrap);
        }
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        // A caret asks where it stands through here; with nobody to see it
        // the line stays without a layout.
        if (CQryView::NobodySees())
            return QRectF();
        // A long line that is still loading is shown once the load is in:
        // laid out now, it would be laid out again for every slice added
        // to it (by each caret that asks where it stands on it, and by each
        // paint). Until then it has no place, so nothing scrolls to it.
        if (bDeferLongLines && block.length() > kDeferredLineChars &&
            block.layout()->lineCount() == 0)
            return QRectF();
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    // Sets the wrap mode of the document's default text option, leaving the
    // lines laid out as they are.
    void SetWrapModeQuietly(QTextOption::WrapMode mode)
    {
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(mode);
        m_bQuiet = true;
        document()->setDefaultTextOption(option);
        m_bQuiet = false;
    }

    // The views take the document's size (and so their scroll bars) anew.
    void AnnounceSize() { emit documentSizeChanged(documentSize()); }

    std::function<void(bool)> wrapModeChanged;
    // While a text is loaded, a change within a long line does not lay
    // the line out at once.
    bool bDeferLongLines = false;

private:
    // The change adds to one line of more than kDeferredLineChars
    // characters, and no line came or went.
    bool IsAddedToALongLine(int from, int charsRemoved, int charsAdded) const
    {
        if (!bDeferLongLines || charsRemoved != 0 || document()->blockCount() != m_nBlockCount)
            return false;
        const QTextBlock block = document()->findBlock(from);
        return block.isValid() && block.length() > kDeferredLineChars &&
               from + charsAdded < block.position() + block.length();
    }

    static constexpr int kDeferredLineChars = 16384;
    int m_nBlockCount = 1;
    bool m_bQuiet = false;
    bool m_bWrap = false;
};

// A change of the wrap mode going on from the event loop.
class CWordWrapRun : public CEditorLongRun
{
public:
    explicit CWordWrapRun(CQryView* view) : CEditorLongRun(view, true, false), m_view(view) {}

    CQryView* m_view;
    QTextDocument* document = nullptr;
    bool bWrap = false;
    // The next line to go through.
    int nNext = 0;
    // The run gives the editor back its input when it ends; a load that
    // begins meanwhile takes that over.
    bool bOwnsInput = true;
    bool bStopped = false;
    // Where the screen stood: its first line of the text, the line of the
    // screen within it, and the horizontal scroll.
    int nTopBlock = 0;
    int nTopLine = 0;
    int nHorizontal = 0;
};

QTextDocument* CQryView::NewEditorDocument(QObject* parent)
{
    auto* document = new QTextDocument(parent);
    auto* layout = new CQryDocumentLayout(document);
    layout->bDeferLongLines = m_bLoadingText;
    // The layout keeps the width of the widest line it has seen, also when
    // its lines wrap later: lines that wrap have no need of the horizontal
    // scroll bar.
    layout->wrapModeChanged = [this](bool bWrap)
    {
        setHorizontalScrollBarPolicy(bWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        if (bWrap)
            horizontalScrollBar()->setValue(0);
    };
    document->setDocumentLayout(layout);
    return document;
}

void CQryView::DeferLongLineLayout(bool bDefer)
{
    auto* layout = dynamic_cast<CQryDocumentLayout*>(document()->documentLayout());
    if (!layout)
        return;
    layout->bDeferLongLines = bDefer;
    // A new size would have the plain text edit make a layout for every
    // line, to be seen by nobody.
    if (!bDefer && !NobodySees())
    {
        viewport()->update();
        layout->AnnounceSize();
    }
}

void CQryView::LetGoOfDocument(QTextDocument* document)
{
    if (auto* layout = dynamic_cast<CQryDocumentLayout*>(document->documentLayout()))
        layout->wrapModeChanged = nullptr;
}

bool CQryView::IsWordWrapOn() const
{
    return document()->defaultTextOption().wrapMode() != QTextOption::NoWrap;
}

bool CQryView::IsWordWrapRunning() const
{
    return m_pWordWrap != nullptr;
}

void CQryView::SetWordWrapAtOnce(bool bWrap)
{
    EndWordWrapRun(true);
    GetRichEditCtrl().SetWordWrap(bWrap);
}

void CQryView::ApplyWrapModeToView(bool bWrap)
{
    auto* layout = dynamic_cast<CQryDocumentLayout*>(document()->documentLayout());
    if (!layout)
        return;
    // As the text edit wraps its lines in its width.
    layout->SetWrapModeQuietly(bWrap ? wordWrapMode() : QTextOption::NoWrap);
    // The lines on screen and the caret's are laid out anew now; a line
    // takes at least one line of the screen.
    const int nSpacing = std::max(1, fontMetrics().lineSpacing());
    const int nShown = viewport()->height() / nSpacing + 2;
    QTextBlock block = firstVisibleBlock();
    for (int i = 0; i < nShown && block.isValid(); ++i, block = block.next())
        ForgetLayout(block);
    ForgetLayout(textCursor().block());
    ForgetLayout(document()->findBlock(textCursor().anchor()));
    layout->AnnounceSize();
    viewport()->update();
    ensureCursorVisible();
}

void CQryView::OnToggleWordWrap()
{
    if (IsTextBusy())
        return;
    const bool bWrap = !IsWordWrapOn();
    QTextDocument* doc = document();
    if (!dynamic_cast<CQryDocumentLayout*>(doc->documentLayout()) ||
        doc->blockCount() <= kWrapAtOnceLines)
    {
        SetWordWrapAtOnce(bWrap);
        return;
    }
    auto* run = new CWordWrapRun(this);
    m_pWordWrap = run;
    run->document = doc;
    run->bWrap = bWrap;
    // A line taken out or put in before the lines gone through so far moves
    // the rest: the run goes back to where the change is.
    connect(doc, &QTextDocument::contentsChange, run,
            [run](int nFrom, int, int)
            {
                const QTextBlock block = run->document->findBlock(nFrom);
                if (block.isValid())
                    run->nNext = std::min(run->nNext, block.blockNumber());
            });
    run->nTopBlock = firstVisibleBlock().blockNumber();
    run->nTopLine = verticalScrollBar()->value() - firstVisibleBlock().firstLineNumber();
    run->nHorizontal = horizontalScrollBar()->value();
    ApplyWrapModeToView(bWrap);
    run->Start(this, &CQryView::ContinueWordWrap);
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("Word Wrap: 0% (Esc stops)"));
}

void CQryView::ContinueWordWrap()
{
    CWordWrapRun* run = m_pWordWrap;
    if (!run)
        return;
    if (document() != run->document)
    {
        // The editor shows a new document, made with the mode the run set.
        EndWordWrapRun(false);
        return;
    }
    if (run->bStopAsked && !run->bStopped)
    {
        // The old mode comes back on screen now; every line the run may
        // have laid out in the new one is put back the same way.
        run->bStopped = true;
        run->bWrap = !run->bWrap;
        run->nNext = 0;
        ApplyWrapModeToView(run->bWrap);
        // The screen stands where it stood.
        const QTextBlock top = run->document->findBlockByNumber(run->nTopBlock);
        if (top.isValid())
        {
            run->document->documentLayout()->blockBoundingRect(top);
            verticalScrollBar()->setValue(top.firstLineNumber() +
                                          std::clamp(run->nTopLine, 0, top.lineCount() - 1));
        }
        horizontalScrollBar()->setValue(run->nHorizontal);
    }
    QElapsedTimer slice;
    slice.start();
    QTextBlock block = run->document->findBlockByNumber(run->nNext);
    while (block.isValid() && slice.elapsed() < kWrapSliceMs)
    {
        for (int i = 0; i < kWrapLinesPerCheck && block.isValid(); ++i, block = block.next())
            ForgetLayout(block);
        run->nNext = block.isValid() ? block.blockNumber() : run->document->blockCount();
    }
    if (!block.isValid())
    {
        EndWordWrapRun(false);
        return;
    }
    if (m_pHost && run->sinceProgress.elapsed() >= kWrapProgressMs && !run->bStopped)
    {
        run->sinceProgress.restart();
        m_pHost->ShowStatusText(
            QStringLiteral("Word Wrap: %1% (Esc stops)")
                .arg(static_cast<int>(100.0 * run->nNext /
                                      std::max(1, run->document->blockCount()))));
    }
}

void CQryView::EndWordWrapRun(bool bFinish)
{
    CWordWrapRun* run = m_pWordWrap;
    if (!run)
        return;
    m_pWordWrap = nullptr;
    run->StopTurns();
    if (bFinish && document() == run->document)
        for (QTextBlock block = run->document->findBlockByNumber(run->nNext); block.isValid();
             block = block.next())
            ForgetLayout(block);
    if (run->bOwnsInput)
    {
        setReadOnly(run->bReadOnlyBefore);
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
    }
    if (auto* layout = dynamic_cast<CQryDocumentLayout*>(document()->documentLayout()))
        layout->AnnounceSize();
    viewport()->update();
    run->deleteLater();
}

void CQryView::HandWordWrapInputToLoad()
{
    CWordWrapRun* run = m_pWordWrap;
    if (!run || !run->bOwnsInput)
        return;
    // The load takes the editor's input and Esc; the run only finishes its
    // lines, or ends when the load shows a new document.
    run->bOwnsInput = false;
    qApp->removeEventFilter(run);
    setReadOnly(run->bReadOnlyBefore);
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
}
