#include "platform/ui/TextAppender.h"

#include "platform/ui/RichEdit.h"
#include "platform/ui/TextLineIndex.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace
{
// A slice of this many characters takes the output pane's document a few
// milliseconds to lay out; a turn of the event loop appends slices for
// kTurnBudgetMs.
constexpr qsizetype kSliceChars = 8192;
constexpr int kTurnBudgetMs = 10;

const char* const kAppenderName = "ovTextAppender";

// Where a slice of text starting at from ends: after the last line end
// within kSliceChars, else at that length, kept off the middle of CR LF and
// of a surrogate pair.
qsizetype SliceEnd(const QString& text, qsizetype from)
{
    const qsizetype limit = from + kSliceChars;
    if (limit >= text.size())
        return text.size();
    // Only the slice is searched: a text of one long line would be searched
    // back to its start for every slice.
    const qsizetype lastLineEnd =
        QStringView(text).mid(from, limit - from).lastIndexOf(QLatin1Char('\n'));
    if (lastLineEnd >= 0)
        return from + lastLineEnd + 1;
    qsizetype end = limit;
    if (text.at(end - 1) == QLatin1Char('\r') && text.at(end) == QLatin1Char('\n'))
        ++end;
    else if (text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

QTextCursor CursorOf(QAbstractScrollArea* widget)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->textCursor();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->textCursor();
    return QTextCursor();
}

QTextDocument* DocumentOf(QAbstractScrollArea* widget)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->document();
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->document();
    return nullptr;
}
} // namespace

CTextAppender::CTextAppender(QAbstractScrollArea* widget) : QObject(widget), m_widget(widget)
{
    setObjectName(QString::fromLatin1(kAppenderName));
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Run(kTurnBudgetMs); });
}

CTextAppender* CTextAppender::Of(QAbstractScrollArea* widget, bool bCreate)
{
    if (!widget)
        return nullptr;
    auto* appender = widget->findChild<CTextAppender*>(QString::fromLatin1(kAppenderName),
                                                       Qt::FindDirectChildrenOnly);
    if (!appender && bCreate)
        appender = new CTextAppender(widget);
    return appender;
}

CRichEditCtrl CTextAppender::Edit() const
{
    CRichEditCtrl edit;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data()))
        edit.Attach(plain);
    else if (auto* rich = qobject_cast<QTextEdit*>(m_widget.data()))
        edit.Attach(rich);
    return edit;
}

void CTextAppender::Append(const QString& text, qsizetype nFrom, bool bFollowFromStart,
                           long nPositions, long nLineEnds)
{
    nFrom = std::clamp<qsizetype>(nFrom, 0, text.size());
    if (nFrom == text.size() || !m_widget)
        return;
    if (m_queue.empty())
        m_nExpectedLength = Edit().GetTextLength();
    if (nPositions < 0 || nLineEnds < 0)
        nPositions = CountRichEditPositions(QStringView(text).mid(nFrom), &nLineEnds);
    m_nPendingLength += nPositions;
    m_nPendingLineEnds += nLineEnds;
    m_queue.push_back(Segment{text, nFrom, bFollowFromStart});
    // One slice at once: a short text is in when this returns.
    Run(0);
}

void CTextAppender::KeepPlace(long nAnchor, long nCaret, int nHorizontal, int nVertical)
{
    m_keep = Place{nAnchor, nCaret, nHorizontal, nVertical};
}

void CTextAppender::Finish()
{
    Run(-1);
}

void CTextAppender::Cancel()
{
    if (!m_queue.empty())
        End(false);
}

void CTextAppender::Run(int nBudgetMs)
{
    if (m_bRunning)
        return;
    m_bRunning = true;
    QElapsedTimer clock;
    clock.start();
    do
        AppendSlice();
    while (!m_queue.empty() && (nBudgetMs < 0 || clock.elapsed() < nBudgetMs));
    m_bRunning = false;
    if (m_queue.empty())
        m_timer.stop();
    else
        m_timer.start();
}

void CTextAppender::AppendSlice()
{
    QTextDocument* document = DocumentOf(m_widget);
    CRichEditCtrl edit = Edit();
    if (!document || edit.GetTextLength() != m_nExpectedLength)
    {
        // The text was changed behind the appender's back: what is pending
        // no longer belongs after it.
        End(false);
        return;
    }
    Segment& segment = m_queue.front();
    const qsizetype end = SliceEnd(segment.text, segment.next);
    const QString slice = segment.text.mid(segment.next, end - segment.next);

    const QTextCursor caret = CursorOf(m_widget);
    const long nAnchor = caret.anchor();
    const long nCaret = caret.position();
    // The user moved the caret since the kept place was applied.
    if (m_keep && (nAnchor != std::min(m_keep->nAnchor, m_nExpectedLength) ||
                   nCaret != std::min(m_keep->nCaret, m_nExpectedLength)))
        m_keep.reset();
    const bool bFollow = !m_keep && nAnchor == nCaret && nCaret == m_nExpectedLength &&
                         (nCaret != 0 || segment.bFollowFromStart);
    const int nHorizontal = edit.GetScrollPos(SB_HORZ);
    const int nVertical = edit.GetScrollPos(SB_VERT);

    const bool bUndo = document->isUndoRedoEnabled();
    if (bUndo)
        document->setUndoRedoEnabled(false);
    // Inside an edit block a cursor does not ask the layout where it stands
    // when it moves or inserts: on a long line that would lay out (or at
    // least take apart) the whole line again for every slice.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(document->characterCount() - 1);
    // Only a widget marked for it packs lines (and cuts long ones): the
    // editor's own line calls and its highlighting work on paragraphs.
    if (CutsLongLines(m_widget.data()))
        AppendOutputText(cursor, slice, KeepsPackedLines(m_widget.data()));
    else
        cursor.insertText(slice);
    cursor.endEditBlock();
    if (bUndo)
        document->setUndoRedoEnabled(true);
    // A plain edit finds the end of its scroll range by laying out its last
    // page after every change; a page of display lines of a long line (see
    // TextLineIndex.h) is some twenty times the text of a page of short
    // lines, and cost the slice more than its own text. While it centres on
    // scroll it counts lines instead; so it does until the queue is done.
    auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data());
    CTextLines* lines = LinesOf(plain, document);
    if (plain && !m_bCentering && lines && lines->CutCount() > 0)
    {
        m_bCentering = true;
        m_bCenterBefore = plain->centerOnScroll();
        plain->setCenterOnScroll(true);
    }

    long nLineEnds = 0;
    m_nPendingLength -= CountRichEditPositions(slice, &nLineEnds);
    m_nPendingLineEnds -= nLineEnds;
    m_nExpectedLength = edit.GetTextLength();
    segment.next = end;
    if (segment.next >= segment.text.size())
        m_queue.pop_front();

    if (bFollow)
        edit.SetSel(m_nExpectedLength, m_nExpectedLength);
    else
    {
        // Text inserted at the caret carries it along; put it back.
        const Place place = m_keep.value_or(Place{nAnchor, nCaret, nHorizontal, nVertical});
        const QTextCursor now = CursorOf(m_widget);
        const long nKeptAnchor = std::min(place.nAnchor, m_nExpectedLength);
        const long nKeptCaret = std::min(place.nCaret, m_nExpectedLength);
        if (m_keep || now.anchor() != nKeptAnchor || now.position() != nKeptCaret)
        {
            edit.SetSel(nKeptAnchor, nKeptCaret);
            edit.SetScrollPos(SB_HORZ, place.nHorizontal);
            edit.SetScrollPos(SB_VERT, place.nVertical);
        }
    }
    if (m_queue.empty())
        End(true);
}

void CTextAppender::End(bool bComplete)
{
    if (m_bCentering)
    {
        m_bCentering = false;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(m_widget.data()))
            plain->setCenterOnScroll(m_bCenterBefore);
    }
    m_queue.clear();
    m_keep.reset();
    m_nPendingLength = 0;
    m_nPendingLineEnds = 0;
    m_timer.stop();
    if (m_done)
    {
        // The handler may queue the next text.
        const std::function<void(bool)> done = std::move(m_done);
        m_done = nullptr;
        done(bComplete);
    }
}
