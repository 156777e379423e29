// COutputText: a text a query window gathers for its output pane while a
// run or a search goes on (its messages, or its text results). Worker
// threads append to it and the window's thread reads it, both under the
// owner's lock (the window lock); the class takes no lock of its own.
//
// Besides the text it keeps a mark of its history: appending keeps the
// history, assigning or clearing starts a new one (unique in the process,
// so two texts never share one). A reader that took the text up to a mark
// can take just what was appended since, at a cost that does not grow with
// the text; what it takes is a copy of its own, so the writer's next
// append never has to copy the whole text for a reader that holds a share.
//
// It also counts the text as the output pane will (positions, CR LF being
// one, and line ends), as it grows: a reader handing the pane a long rest
// need not count it first.
//
// Appending and reading never throw but std::bad_alloc.
#pragma once

#include <QString>

#include <cstdint>

class COutputText
{
public:
    // Where a reader stands: the history it read and how much of it (the
    // pane's positions and line ends of that much).
    struct Mark
    {
        std::uint64_t nHistory = 0; // 0 matches no text
        qsizetype nSize = 0;
        long nPositions = 0;
        long nLineEnds = 0;
    };

    COutputText();
    COutputText(const COutputText&) = delete;
    COutputText& operator=(const COutputText&) = delete;

    // Replaces the text (a new history).
    COutputText& operator=(const QString& text);
    void clear();
    // Removes trailing white space; a text that loses any starts a new
    // history.
    void TrimEnd();

    COutputText& operator+=(const QString& text);
    COutputText& operator+=(QStringView text);
    COutputText& operator+=(QChar ch);

    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype size() const { return m_text.size(); }
    const QString& Text() const { return m_text; }
    operator const QString&() const { return m_text; }

    // The text from mark on, as a copy of its own, and mark moved to where
    // the text taken ends. True when the text has only grown since mark
    // (text is what was appended since, possibly nothing); false when it is
    // another history or shorter than mark (text is from the start). With
    // nMost >= 0 at most that many characters are taken (one fewer rather
    // than half a surrogate pair, or the whole pair when it is all a take
    // of one would hold); the rest waits for the next take.
    bool TakeSince(Mark& mark, QString& text, qsizetype nMost = -1) const;
    // Like TakeSince without a limit, but without copying: whole shares the
    // whole text, nFrom is where the part from mark on begins, and
    // nPositions and nLineEnds are the pane's count of that part. For a text
    // that is written no more: a writer's next append would have to copy
    // the whole shared text.
    bool ShareSince(Mark& mark, QString& whole, qsizetype& nFrom, long& nPositions,
                    long& nLineEnds) const;
    // Moves mark nBack characters back (to read them again).
    void MoveBack(Mark& mark, qsizetype nBack) const;

private:
    void NewHistory();
    // 1 when the text has CR LF around nAt (counted once whole, twice in
    // two parts cut there).
    long SplitPair(qsizetype nAt) const;

    QString m_text;
    std::uint64_t m_nHistory = 0;
    long m_nPositions = 0;
    long m_nLineEnds = 0;
};
