#include "results/ContentsText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace
{
// The longest piece of a long line, and how far back from its end a blank
// is looked for to cut after.
constexpr qsizetype kPiece = 1000;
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
        const qsizetype limit = std::min(at + kPiece, size);
        while (end < limit && !IsLineEnd(value.at(end)))
            ++end;
        if (end == limit && end < size && !IsLineEnd(value.at(end)))
        {
            // A long line: cut after the last blank near the piece's end.
            for (qsizetype blank = end - 1; blank > end - kCutLookBack && blank > at; --blank)
            {
                if (value.at(blank) == QLatin1Char(' ') || value.at(blank) == QLatin1Char('\t'))
                {
                    end = blank + 1;
                    break;
                }
            }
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

// The whole text being built, off the control, while the first lines show.
struct CContentsText::Build
{
    std::unique_ptr<QTextDocument> doc = std::make_unique<QTextDocument>();
    QTextCursor cursor{doc.get()};
    // Where the next line starts in the value; -1 when the text is whole.
    qsizetype next = 0;
    std::vector<qsizetype> starts;
    QString slice;
};

CContentsText::CContentsText(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    m_buildTimer.setInterval(0);
    connect(&m_buildTimer, &QTimer::timeout, this, [this] { BuildSome(); });
}

CContentsText::~CContentsText() = default;

void CContentsText::StopBuild()
{
    m_buildTimer.stop();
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
    // The whole text is built in a text of its own, with no layout, a few
    // milliseconds a turn: putting a long value into the shown control in
    // one call stops the window, and putting it in piece by piece lays each
    // piece out.
    m_build = std::make_unique<Build>();
    m_build->doc->setUndoRedoEnabled(false);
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
    while (build.next >= 0 && turn.elapsed() < kTurnMs)
    {
        build.slice.clear();
        build.next = SplitLines(m_value, build.next, kLinesPerSlice, build.starts, build.slice);
        build.cursor.insertText(build.slice);
    }
    if (build.next >= 0)
        return;
    m_buildTimer.stop();
    ShowBuilt();
}

void CContentsText::ShowBuilt()
{
    const std::unique_ptr<Build> build = std::move(m_build);
    build->cursor = QTextCursor();
    QTextDocument* previous = document();
    QTextDocument* doc = build->doc.release();
    doc->setParent(this);
    doc->setDefaultFont(previous->defaultFont());
    doc->setDefaultTextOption(previous->defaultTextOption());
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));

    // The first lines are the whole text's first lines, at the same
    // positions: the caret, the selection and the view stay where they are.
    const QTextCursor was = textCursor();
    const int nAnchor = was.anchor();
    const int nPosition = was.position();
    const int nHorizontal = horizontalScrollBar()->value();
    const int nVertical = verticalScrollBar()->value();
    m_lineStarts = std::move(build->starts);
    // The control deletes a text of its own; one of ours goes here.
    const QPointer<QTextDocument> replaced(previous);
    setDocument(doc);
    if (replaced && replaced->parent() == this)
        delete replaced.data();
    QTextCursor cursor(doc);
    cursor.setPosition(nAnchor);
    cursor.setPosition(nPosition, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(nVertical);
    horizontalScrollBar()->setValue(nHorizontal);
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
