// Match Brace through a long text: the text is read a slice each turn of
// the event loop while the depth of the braces is counted, so the window
// stays live however far away the partner lies; the status bar shows how
// far the search is and Esc stops it with the caret where it was. A short
// text is searched at once.
#include "editor/QryView.h"

#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/LongRunKeys.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace
{
constexpr long kBraceAtOnceChars = 256 * 1024;
constexpr long kBraceSlice = 256 * 1024;
constexpr qint64 kBraceSliceMs = 15;
constexpr qint64 kBraceProgressMs = 200;

bool IsOpening(QChar c)
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{') ||
           c == QLatin1Char('<');
}

bool IsClosing(QChar c)
{
    return c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}') ||
           c == QLatin1Char('>');
}

// The text from index nFrom to nTo, cuts of long lines or not between.
QString TextOf(const CRichEditCtrl& edit, long nFrom, long nTo)
{
    return edit.GetTextRange(PositionFromTextIndex(edit, nFrom),
                             EndPositionFromTextIndex(edit, nTo));
}

QChar Partner(QChar c)
{
    const QString pairs = QStringLiteral("()[]{}<>");
    const qsizetype n = pairs.indexOf(c);
    return n < 0 ? QChar() : pairs[n ^ 1];
}
} // namespace

// A search for the partner of a brace, going on from the event loop.
class CBraceSearchRun : public CEditorLongRun
{
public:
    explicit CBraceSearchRun(CQryView* view) : CEditorLongRun(view, false, false), m_view(view) {}

    CQryView* m_view;
    QChar brace;
    QChar partner;
    bool bForward = true;
    // The next character to look at, the brace's place and where a forward
    // match counts from.
    long nNext = 0;
    long nBrace = 0;
    long nOffset = 0;
    long nLength = 0;
    int nDepth = 0;
};

void CQryView::OnMatchBrace()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    if (m_pBraceSearch || IsTextBusy())
        return;
    if (edit.GetTextLength() <= kBraceAtOnceChars)
    {
        CWaitCursor wait;
        GoToMatchingBrace(&edit);
        return;
    }
    // The search counts indexes of the text as it is read back, where a
    // long line shown cut is whole.
    const long nLength = TextIndexFromPosition(edit, edit.GetTextLength());
    // The brace at the caret (or just before it), as a search at once
    // takes it.
    long nStart = 0;
    long p = 0;
    edit.GetSel(nStart, p);
    p = std::min(TextIndexFromPosition(edit, p), nLength - 1);
    const long nOffset = p + 1;
    QString at = TextOf(edit, p, p + 1);
    if (!(at.size() == 1 && (IsOpening(at[0]) || IsClosing(at[0]))) && p > 0)
    {
        --p;
        at = TextOf(edit, p, p + 1);
    }
    if (at.size() != 1 || !(IsOpening(at[0]) || IsClosing(at[0])))
        return;
    auto* run = new CBraceSearchRun(this);
    m_pBraceSearch = run;
    run->brace = at[0];
    run->partner = Partner(at[0]);
    run->bForward = IsOpening(at[0]);
    run->nBrace = p;
    run->nOffset = nOffset;
    run->nLength = nLength;
    run->nNext = run->bForward ? p + 1 : p - 1;
    run->Start(this, &CQryView::ContinueBraceSearch);
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("Match Brace: 0% (Esc stops)"));
}

void CQryView::ContinueBraceSearch()
{
    CBraceSearchRun* run = m_pBraceSearch;
    if (!run)
        return;
    CRichEditCtrl edit = GetRichEditCtrl();
    long nCaret = -1;
    bool bEnd = run->bStopAsked;
    QElapsedTimer slice;
    slice.start();
    while (!bEnd && slice.elapsed() < kBraceSliceMs)
    {
        if (run->bForward ? run->nNext >= run->nLength : run->nNext < 0)
        {
            bEnd = true;
            break;
        }
        const long nFrom = run->bForward ? run->nNext : std::max(0L, run->nNext - kBraceSlice + 1);
        const long nTo =
            run->bForward ? std::min(run->nLength, run->nNext + kBraceSlice) : run->nNext + 1;
        const QString text = TextOf(edit, nFrom, nTo);
        const long nCount = static_cast<long>(text.size());
        for (long k = 0; k < nCount && nCaret < 0; ++k)
        {
            const long i = run->bForward ? nFrom + k : nTo - 1 - k;
            const QChar ch = text[i - nFrom];
            if (ch == run->brace)
                ++run->nDepth;
            else if (ch == run->partner && --run->nDepth < 0)
                nCaret = run->bForward ? (i - (run->nBrace + 1)) + run->nOffset : i;
        }
        if (nCaret >= 0)
        {
            bEnd = true;
            break;
        }
        run->nNext = run->bForward ? nTo : nFrom - 1;
    }
    if (bEnd)
    {
        const bool bStopped = run->bStopAsked;
        m_pBraceSearch = nullptr;
        run->Finish(this);
        if (m_pHost)
            m_pHost->ShowStatusText(QString());
        run->deleteLater();
        if (nCaret >= 0 && !bStopped)
        {
            const long nPos = PositionFromTextIndex(edit, nCaret);
            edit.SetSel(nPos, nPos);
        }
        return;
    }
    if (m_pHost && run->sinceProgress.elapsed() >= kBraceProgressMs)
    {
        run->sinceProgress.restart();
        const long nDone = run->bForward ? run->nNext - run->nBrace : run->nBrace - run->nNext;
        const long nAll = run->bForward ? run->nLength - run->nBrace : run->nBrace;
        m_pHost->ShowStatusText(QStringLiteral("Match Brace: %1% (Esc stops)")
                                    .arg(static_cast<int>(100.0 * nDone / std::max(nAll, 1L))));
    }
}
