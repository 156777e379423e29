// Cutting a query text into batches, and the query window's splitter thread.
//
// SplitQueryBatches is a pure function of its text: a batch ends at every
// line that holds nothing but the batch separator (compared without regard
// to case, white space around it allowed). Lines end at CR, LF or CR LF,
// whichever the text uses, and every batch keeps its own line ends: the line
// end before a separator line stays in the batch before it, and the white
// space that led the separator on its line too; the rest of a separator line
// begins the next batch. A text in which the separator occurs nowhere, not
// even inside a word, is one batch as it is; otherwise the last batch also
// gets the text's line end, as if one more separator line closed it. So a
// text that begins with a separator line gives an empty first batch and one
// that ends with one gives a last batch of white space only. The text is
// read once from start to end. Any thread may call it; it throws only what
// allocating the batches throws (std::bad_alloc).
//
// CutQueryBatches finds the same batches as places in the text, so a run
// reads each batch from its one text when the batch is due (CPendingBatches)
// instead of holding the script a second time as batches.
//
// SplitQueryBatchesThreadProc is the body of the window's splitter thread
// (kept in CChildFrame::m_pQueryThread while it runs). It reads the
// window's query text, separator and stop flag, fills the window's queue of
// pending batches, hands the first one to the window through the typed
// call RunFirstBatch (UWM_RUN_FIRST_BATCH, execution/BatchWindow.h) and posts
// UWM_SPLIT_DONE as its last act: wParam 1 when splitting failed, lParam 0
// when the first batch went to the window and -1 when none did. Nothing
// escapes it. From that call on only the user-interface thread touches the
// queue.
#pragma once

#include <QString>

#include <cstddef>
#include <deque>
#include <functional>

class CChildFrame;

// Where one batch lies in the text it was cut from.
struct QueryBatchSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The batches of a text as places in it.
struct QueryBatchCuts
{
    std::deque<QueryBatchSpan> spans;
    // What the last batch gets beyond its place: the text's line end when
    // separator lines cut the whole text, else nothing.
    QString lastLineEnd;

    // Batch index of text, the text these cuts were made in.
    QString BatchText(const QString& text, std::size_t index) const;
};

// The batches of text as SplitQueryBatches gives them, as places in text.
QueryBatchCuts CutQueryBatches(const QString& text, const QString& separator,
                               const std::function<bool()>& isStopped = {});

// The batches of text cut at its separator lines, in text order. isStopped,
// when given, is asked between lines; once it answers true the batches
// found so far are returned. An empty separator gives the text whole.
std::deque<QString> SplitQueryBatches(const QString& text, const QString& separator,
                                      const std::function<bool()>& isStopped = {});

// batch without the white space at either end (shared, not copied, when it
// has none); pLead gets how many characters of white space led it.
QString TrimmedBatch(const QString& batch, qsizetype* pLead);

// Takes the white space off either end of text itself and answers how many
// characters of it led the text. Nothing is copied when text is the only
// holder of its characters: a run's text of millions of characters is
// trimmed on the window's thread in the time its white space takes.
qsizetype TrimBatchInPlace(QString& text);

// The splitter thread of pFrame (see above).
void SplitQueryBatchesThreadProc(CChildFrame* pFrame);

// Empties pFrame's queue of pending batches. The thread that owns the queue
// at the time: the splitter before its hand-over, else the window's.
void ClearPendingBatches(CChildFrame* pFrame);
