// Find Next and Find Previous in a long text: a search that finds nothing
// passes over the whole text, and in a script of many megabytes that held
// the window for most of a second. In a text longer than kFindAtOnceChars
// the search goes on from the event loop a stretch at a time, with the same
// result as a search at once; the status bar shows how far it is, the
// editor takes no input meanwhile, and Esc stops it with the selection and
// the search's round as they were.
#include "editor/QryView.h"

#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "editor/LongRunKeys.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/ui/RichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace
{
constexpr long kFindAtOnceChars = 1L << 20;
// Starting places a step looks at, and the time a turn goes on for.
constexpr long kFindStep = 256L * 1024;
constexpr qint64 kFindSliceMs = 15;
constexpr qint64 kFindProgressMs = 200;
} // namespace

// The search going on: the stretches of starting places still to look at,
// in order, and the round as it was before.
class CFindRun : public QObject
{
public:
    explicit CFindRun(CQryView* view) : QObject(view), m_view(view) {}

    struct Stretch
    {
        long nLow = 0; // starting places [nLow, nHigh)
        long nHigh = 0;
        bool bWraps = false; // the search comes round here
    };

    CQryView* m_view;
    QString strFind;
    unsigned nFlags = 0;
    bool bNext = true;
    long nSize = 0;
    RichEditFindRound roundBefore;
    std::vector<Stretch> stretches;
    std::size_t nStretch = 0;
    long nTotal = 0;
    long nDone = 0;
    bool bReadOnlyBefore = false;
    bool bStopAsked = false;
    QTimer timer;
    QElapsedTimer sinceProgress;

protected:
    // Esc in the editor's window or in the find dialog stops the search;
    // the keys that undo or redo wait for it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        LongRunKey key = ClassifyLongRunKey(watched, event, m_view->window(), true);
        const QWidget* dialog = GetRichEditFindState().pFindReplaceDlg;
        if (key == LongRunKey::Other && dialog)
        {
            key = ClassifyLongRunKey(watched, event, dialog->window(), false);
            // The dialog's own keys go on; only Esc is the search's.
            if (key == LongRunKey::Held)
            {
                const auto* keyEvent = static_cast<QKeyEvent*>(event);
                if (keyEvent->key() != Qt::Key_Escape)
                    key = LongRunKey::Other;
            }
        }
        if (key == LongRunKey::Other)
            return false;
        if (key == LongRunKey::EscDown)
        {
            bStopAsked = true;
            QTimer::singleShot(0, m_view,
                               [view = QPointer<CQryView>(m_view)]
                               {
                                   if (view)
                                       view->ContinueFindRun();
                               });
        }
        event->accept();
        return true;
    }
};

bool CQryView::IsFindRunning() const
{
    return m_pFindRun != nullptr;
}

void CQryView::FindAndReport(const QString& strFind, bool bCase, bool bWord, bool bNext)
{
    if (m_pFindRun)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    edit.FinishAppend();
    const long nLength = edit.GetTextLength();
    // A text looked for over several lines is found at once, as the
    // control counts its line ends.
    if (nLength <= kFindAtOnceChars || strFind.contains(QLatin1Char('\n')) ||
        strFind.contains(QLatin1Char('\r')) || IsTextBusy())
    {
        if (!FindTextSimple(strFind, bCase, bWord, bNext))
            OnTextNotFound(strFind);
        return;
    }
    auto* run = new CFindRun(this);
    run->strFind = strFind;
    run->nFlags = (bCase ? FR_MATCHCASE : 0u) | (bWord ? FR_WHOLEWORD : 0u);
    run->bNext = bNext;
    run->nSize = static_cast<long>(strFind.size());
    run->roundBefore = m_findRound;
    // The stretches a search at once goes through: from the selection to
    // the end (or the start), then round from the other end to where the
    // round began; once the round has come round, nothing past its start.
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    RichEditFindRound& round = m_findRound;
    if (round.bFirstSearch)
    {
        round.lInitialSearchPos = bNext ? nStart : nEnd;
        round.bFirstSearch = false;
        round.bWrapped = false;
    }
    const long nLast = nLength - run->nSize + 1; // starting places end here
    const long nInitial = round.lInitialSearchPos;
    if (bNext)
    {
        const long nFrom = nStart != nEnd ? nStart + 1 : nStart;
        run->stretches.push_back(
            {std::max(nFrom, 0L), round.bWrapped ? std::min(nLast, nInitial) : nLast, false});
        if (!round.bWrapped)
            run->stretches.push_back({0, std::min(nLast, nInitial), true});
    }
    else
    {
        const long nFrom = nStart != nEnd ? nEnd - 1 : nEnd;
        const long nAfterInitial = std::max(0L, nInitial - run->nSize + 1);
        run->stretches.push_back(
            {round.bWrapped ? nAfterInitial : 0, std::min(nLast, nFrom - run->nSize + 1), false});
        if (!round.bWrapped)
            run->stretches.push_back({nAfterInitial, nLast, true});
    }
    for (const CFindRun::Stretch& stretch : run->stretches)
        run->nTotal += std::max(0L, stretch.nHigh - stretch.nLow);
    m_pFindRun = run;
    run->bReadOnlyBefore = isReadOnly();
    setReadOnly(true);
    qApp->installEventFilter(run);
    run->timer.setInterval(0);
    connect(&run->timer, &QTimer::timeout, this, &CQryView::ContinueFindRun);
    run->sinceProgress.start();
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("Find: 0% (Esc stops)"));
    run->timer.start();
}

void CQryView::ContinueFindRun()
{
    CFindRun* run = m_pFindRun;
    if (!run)
        return;
    if (run->bStopAsked)
    {
        StopFindRun();
        return;
    }
    CRichEditCtrl edit = GetRichEditCtrl();
    QElapsedTimer slice;
    slice.start();
    long nFound = -1;
    long nFoundEnd = -1;
    while (nFound < 0 && run->nStretch < run->stretches.size() && slice.elapsed() < kFindSliceMs)
    {
        CFindRun::Stretch& stretch = run->stretches[run->nStretch];
        if (stretch.nLow >= stretch.nHigh)
        {
            ++run->nStretch;
            continue;
        }
        if (stretch.bWraps)
            m_findRound.bWrapped = true;
        // The step's starting places, from the near end of the stretch.
        const long nLow =
            run->bNext ? stretch.nLow : std::max(stretch.nLow, stretch.nHigh - kFindStep);
        const long nHigh =
            run->bNext ? std::min(stretch.nHigh, stretch.nLow + kFindStep) : stretch.nHigh;
        nFound = run->bNext ? edit.FindText(run->nFlags | FR_DOWN, nLow, nHigh + run->nSize - 1,
                                            run->strFind, &nFoundEnd)
                            : edit.FindText(run->nFlags, nHigh + run->nSize - 1, nLow, run->strFind,
                                            &nFoundEnd);
        run->nDone += nHigh - nLow;
        if (run->bNext)
            stretch.nLow = nHigh;
        else
            stretch.nHigh = nLow;
    }
    if (nFound >= 0 || run->nStretch >= run->stretches.size())
    {
        const QString strFind = run->strFind;
        EndFindRun();
        if (nFound < 0)
        {
            // The next search starts a new round from wherever the caret is.
            m_findRound.bFirstSearch = true;
            OnTextNotFound(strFind);
            return;
        }
        SelectFound(nFound, nFoundEnd);
        return;
    }
    if (m_pHost && run->sinceProgress.elapsed() >= kFindProgressMs)
    {
        run->sinceProgress.restart();
        m_pHost->ShowStatusText(
            QStringLiteral("Find: %1% (Esc stops)")
                .arg(static_cast<int>(100.0 * static_cast<double>(run->nDone) /
                                      static_cast<double>(std::max(run->nTotal, 1L)))));
    }
}

void CQryView::StopFindRun()
{
    if (CFindRun* run = m_pFindRun)
    {
        m_findRound = run->roundBefore;
        EndFindRun();
    }
}

void CQryView::EndFindRun()
{
    CFindRun* run = m_pFindRun;
    if (!run)
        return;
    m_pFindRun = nullptr;
    run->timer.stop();
    qApp->removeEventFilter(run);
    setReadOnly(run->bReadOnlyBefore);
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    run->deleteLater();
}
