// CPendingBatches: the batches of a run not yet started, in order. A script
// cut at its separator lines keeps the run's one text and the places of its
// batches in it (CutQueryBatches); each batch is read from that text when it
// is taken, so a script of many batches is not held a second time as
// batches, and a script that is one batch is taken as the text itself, not
// copied. Batches given as texts of their own are kept the same way, in one
// text of them all.
//
// Not thread-safe: one thread at a time owns the queue (see
// SplitQueryBatchesThreadProc for who that is). Throws only what allocating
// throws (std::bad_alloc).
#pragma once

#include "execution/BatchSplitter.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>

class CPendingBatches
{
public:
    CPendingBatches() = default;
    CPendingBatches(std::initializer_list<QString> batches) { *this = batches; }
    CPendingBatches& operator=(std::initializer_list<QString> batches);

    // The batches of text cut at its separator lines (as SplitQueryBatches
    // cuts them, isStopped asked the same way); text is shared, not copied.
    void Cut(const QString& text, const QString& separator,
             const std::function<bool()>& isStopped = {});

    bool empty() const { return m_cuts.spans.empty(); }
    std::size_t size() const { return m_cuts.spans.size(); }
    // Drops every batch left, and the text with them.
    void clear();
    // The next batch, taken out of the queue; the queue must not be empty.
    // The last one taken lets go of the text. pStart, when given, gets where
    // the batch begins in the text it was cut from (-1 for batches given as
    // texts of their own).
    QString TakeFront(qsizetype* pStart = nullptr);

private:
    QString m_text;
    // The batches were cut from one text (Cut), not given one by one.
    bool m_bCutFromText = false;
    // The places of the batches left; the first is the next.
    QueryBatchCuts m_cuts;
};
