#include "results/ContentsText.h"

#include "platform/ui/RichEditCuts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace
{
// The longest piece of a long line: as long as the results pane's and the
// editor's display lines, so a page of them lays out as quickly as a page
// of short lines wherever it shows (a page of longer pieces stops the
// window at each Page Down for the time shaping every character takes).
// How far back from a piece's end a blank is looked for to cut after.
// Without wrapping a line is laid out whole whenever it shows; ordinary
// values show unwrapped as they are.
qsizetype Piece()
{
    return CutLineChars();
}
constexpr qsizetype kCutLookBack = 200;
// A value up to this many characters goes in at once (a few milliseconds);
// a longer one shows this many lines at once and the rest once built.
constexpr qsizetype kInlineChars = 256 * 1024;
constexpr qsizetype kFirstLines = 128;
// Lines put into the text being built at a time, and how long a turn of
// the window's event loop goes on building.
constexpr qsizetype kLinesPerSlice = 64;
constexpr qint64 kTurnMs = 8;

bool IsLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// Appends to shown at most nLines of the control's lines, from the value's
// position at on, with a line end after each but the value's last, and
// their starts in the value to starts. Returns where the next line starts,
// or -1 when the value is done.
qsizetype SplitLines(const QString& value, qsizetype at, qsizetype nLines,
                     std::vector<qsizetype>& starts, QString& shown)
{
    const qsizetype size = value.size();
    for (qsizetype n = 0; n < nLines; ++n)
    {
        starts.push_back(at);
        qsizetype end = at;
        const qsizetype limit = std::min(at + Piece(), size);
        while (end < limit && !IsLineEnd(value.at(end)))
            ++end;
        if (end == limit && end < size && !IsLineEnd(value.at(end)))
        {
            // A long line: cut after the last blank near the piece's end,
            // else where the piece ends, but never inside a character of two
            // UTF-16 units.
            bool bBlank = false;
            for (qsizetype blank = end - 1; blank > end - kCutLookBack && blank > at; --blank)
            {
                if (value.at(blank) == QLatin1Char(' ') || value.at(blank) == QLatin1Char('\t'))
                {
                    end = blank + 1;
                    bBlank = true;
                    break;
                }
            }
            if (!bBlank && value.at(end - 1).isHighSurrogate() && value.at(end).isLowSurrogate())
                --end;
            shown += QStringView(value).mid(at, end - at);
            shown += QLatin1Char('\n');
            at = end;
            continue;
        }
        shown += QStringView(value).mid(at, end - at);
        if (end >= size)
            return -1;
        shown += QLatin1Char('\n');
        // The value's own line end: CR LF counts as one.
        at = end + 1;
        if (value.at(end) == QLatin1Char('\r') && at < size && value.at(at) == QLatin1Char('\n'))
            ++at;
    }
    return at;
}
} // namespace

// The rest of a long value going into the control.
struct CContentsText::Build
{
    // Where the next line starts in the value.
    qsizetype next = 0;
    // The control's own choice, back once the text is whole.
    bool bCenterOnScroll = false;
    QString slice;
};

CContentsText::CContentsText(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // The text is only ever put in whole or added to at its end.
    setUndoRedoEnabled(false);
    m_buildTimer.setInterval(0);
    connect(&m_buildTimer, &QTimer::timeout, this, [this] { BuildSome(); });
}

CContentsText::~CContentsText() = default;

void CContentsText::StopBuild()
{
    m_buildTimer.stop();
    if (m_build)
        setCenterOnScroll(m_build->bCenterOnScroll);
    m_build.reset();
    // What waited was meant for the text now replaced.
    m_pending.clear();
}

void CContentsText::SetValue(const QString& value)
{
    StopBuild();
    m_value = value;
    m_lineStarts.clear();
    QString shown;
    const qsizetype next =
        SplitLines(m_value, 0, m_value.size() <= kInlineChars ? m_value.size() + 1 : kFirstLines,
                   m_lineStarts, shown);
    if (next >= 0)
        shown.chop(1); // the line end before the lines still to come
    setPlainText(shown);
    moveCursor(QTextCursor::Start);
    if (next < 0)
        return;
    // The rest goes in at the end, a few milliseconds a turn: in one call
    // it would stop the window for a time that grows with the value. The
    // control lays out only the lines it shows; while the text grows, its
    // scroll range counts lines instead of laying out the last page after
    // each step.
    m_build = std::make_unique<Build>();
    m_build->next = next;
    m_build->bCenterOnScroll = centerOnScroll();
    setCenterOnScroll(true);
    m_buildTimer.start();
}

void CContentsText::BuildSome()
{
    if (!m_build)
    {
        m_buildTimer.stop();
        return;
    }
    QElapsedTimer turn;
    turn.start();
    Build& build = *m_build;
    // Text added at a caret at the end would carry it along; it stays. (A
    // copy of the control's cursor would move with it: positions are kept.)
    const QTextCursor was = textCursor();
    const int nAnchor = was.anchor();
    const int nPosition = was.position();
    const int nHorizontal = horizontalScrollBar()->value();
    const int nVertical = verticalScrollBar()->value();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    while (build.next >= 0 && turn.elapsed() < kTurnMs)
    {
        build.slice = QStringLiteral("\n");
        build.next = SplitLines(m_value, build.next, kLinesPerSlice, m_lineStarts, build.slice);
        if (build.next >= 0)
            build.slice.chop(1);
        end.insertText(build.slice);
    }
    QTextCursor now = textCursor();
    if (now.anchor() != nAnchor || now.position() != nPosition)
    {
        now.setPosition(nAnchor);
        now.setPosition(nPosition, QTextCursor::KeepAnchor);
        setTextCursor(now);
        horizontalScrollBar()->setValue(nHorizontal);
        verticalScrollBar()->setValue(nVertical);
    }
    if (build.next >= 0)
        return;
    m_buildTimer.stop();
    const bool bCenterOnScroll = build.bCenterOnScroll;
    m_build.reset();
    setCenterOnScroll(bCenterOnScroll);
    ReplayHeld();
}

void CContentsText::ReplayHeld()
{
    // One held step a turn: each may lay out a page of text.
    if (m_build || m_pending.empty())
        return;
    const std::function<void()> action = std::move(m_pending.front());
    m_pending.pop_front();
    m_bReplaying = true;
    action();
    m_bReplaying = false;
    if (!m_pending.empty())
        QMetaObject::invokeMethod(
            this, [this] { ReplayHeld(); }, Qt::QueuedConnection);
}

bool CContentsText::IsWhole() const
{
    return !Holding();
}

bool CContentsText::Holding() const
{
    return m_build || !m_pending.empty();
}

void CContentsText::WhenWhole(std::function<void()> action)
{
    if (Holding())
        m_pending.push_back(std::move(action));
    else
        action();
}

void CContentsText::SelectAllText()
{
    WhenWhole([this] { selectAll(); });
}

void CContentsText::CopyText()
{
    WhenWhole([this] { copy(); });
}

bool CContentsText::event(QEvent* e)
{
    if (!m_bReplaying && Holding() &&
        (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease))
    {
        auto* key = static_cast<QKeyEvent*>(e);
        switch (key->key())
        {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The dialog's keys.
            return QPlainTextEdit::event(e);
        default:
            break;
        }
        std::shared_ptr<QKeyEvent> held(key->clone());
        m_pending.push_back([this, held] { QCoreApplication::sendEvent(this, held.get()); });
        e->accept();
        return true;
    }
    return QPlainTextEdit::event(e);
}

qsizetype CContentsText::ValuePosition(int nPos) const
{
    const QTextBlock block = document()->findBlock(nPos);
    const int line = block.isValid() ? block.blockNumber() : 0;
    if (line < 0 || static_cast<std::size_t>(line) >= m_lineStarts.size())
        return m_value.size();
    return std::min(m_lineStarts[line] + (nPos - block.position()), m_value.size());
}

QString CContentsText::ShownValue() const
{
    QString value;
    const QTextDocument* doc = document();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    {
        value += block.text();
        const auto line = static_cast<std::size_t>(block.blockNumber());
        if (line + 1 < m_lineStarts.size() && line < m_lineStarts.size())
        {
            // What stands between this line and the next in the value.
            const qsizetype end = m_lineStarts[line] + block.length() - 1;
            value += QStringView(m_value).mid(end, m_lineStarts[line + 1] - end);
        }
    }
    return value;
}

int CContentsText::LongestShownLine() const
{
    int longest = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

QMimeData* CContentsText::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto* data = new QMimeData;
    const qsizetype from = ValuePosition(cursor.selectionStart());
    const qsizetype to = ValuePosition(cursor.selectionEnd());
    data->setText(m_value.mid(from, std::max<qsizetype>(to - from, 0)));
    return data;
}
