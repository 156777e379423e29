// Private to the rich edit layer: puts long texts into a text widget in
// slices, so the event loop keeps answering while the text document takes
// them in. One appender per widget, a child of the widget (it goes with
// it); CRichEditCtrl reaches it through Of and is its only caller.
//
// Texts are queued in order and appended at the end of the document with a
// cursor of their own, undo off. The first slice of a text goes in at once
// (a text of one slice is in when Append returns); the rest follow from a
// zero timer, each turn as many slices as fit in about 10 ms. A slice ends after a line
// end where it can, and never between CR and LF or inside a surrogate pair,
// so the document ends up with exactly the blocks one insertion of the
// whole text would have made.
//
// The caret: while it stands at the end of the text with nothing selected
// (at position 0 only when the text asks for it), it follows the end and
// the view scrolls along; otherwise the selection and the scrolled place
// stay as they were. A place to keep can also be given for the time the
// slices go in (a text that replaced the whole content), until the user
// moves the caret.
//
// A change of the document by anyone else (its length is not what the
// appender left) drops what is pending. UI thread only; nothing here throws.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class QAbstractScrollArea;
class CRichEditCtrl;

class CTextAppender : public QObject
{
public:
    // The appender of widget; made on first use when bCreate, else null.
    static CTextAppender* Of(QAbstractScrollArea* widget, bool bCreate);

    // Queues text from nFrom on behind what is pending and puts in the
    // first slice. nPositions and nLineEnds: the count of that text when
    // the caller knows it (else negative).
    void Append(const QString& text, qsizetype nFrom, bool bFollowFromStart, long nPositions = -1,
                long nLineEnds = -1);
    // The selection (anchor, caret) and scroll values to hold while the
    // queued text goes in.
    void KeepPlace(long nAnchor, long nCaret, int nHorizontal, int nVertical);
    bool IsPending() const { return !m_queue.empty(); }
    // Positions and lines the pending text will add (a line end is one
    // position and starts one line).
    long PendingLength() const { return m_nPendingLength; }
    long PendingLineEnds() const { return m_nPendingLineEnds; }
    // Puts everything pending in now.
    void Finish();
    // Drops what is pending.
    void Cancel();
    // Called once when the queue runs empty (true) or is dropped (false).
    void SetDoneHandler(std::function<void(bool)> handler) { m_done = std::move(handler); }

private:
    struct Segment
    {
        QString text;
        qsizetype next = 0; // the first character not yet appended
        bool bFollowFromStart = false;
    };
    struct Place
    {
        long nAnchor = 0;
        long nCaret = 0;
        int nHorizontal = 0;
        int nVertical = 0;
    };

    explicit CTextAppender(QAbstractScrollArea* widget);

    // Appends one slice, then more for up to nBudgetMs (negative: all).
    void Run(int nBudgetMs);
    void AppendSlice();
    void End(bool bComplete);
    CRichEditCtrl Edit() const;

    QPointer<QAbstractScrollArea> m_widget;
    QTimer m_timer;
    std::deque<Segment> m_queue;
    std::optional<Place> m_keep;
    std::function<void(bool)> m_done;
    long m_nPendingLength = 0;
    long m_nPendingLineEnds = 0;
    long m_nExpectedLength = 0; // the document's length after the last slice
    bool m_bRunning = false;    // guards against a nested Run from a handler
    // While a long line goes in: the plain edit centres on scroll (see
    // AppendSlice), and what it did before.
    bool m_bCentering = false;
    bool m_bCenterBefore = false;
};
