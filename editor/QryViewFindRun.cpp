// Find Next and Find Previous in a long text: a search that finds nothing
// passes over the whole text, and in a script of many megabytes that held
// the window for most of a second. In a text longer than kRichEditFindAtOnceChars
// the search goes on from the event loop a stretch at a time, with the same
// result as a search at once; the status bar shows how far it is, the
// editor takes no input meanwhile, and Esc stops it with the selection and
// the search's round as they were.
#include "editor/QryView.h"

#include "common/RichEditFindSteps.h"
#include "common/RichEditHelpers.h"
#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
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
// The time a turn goes on for.
constexpr qint64 kFindSliceMs = 15;
constexpr qint64 kFindProgressMs = 200;
} // namespace

// The search going on: its steps through the text.
class CFindRun : public CEditorLongRun
{
public:
    explicit CFindRun(CQryView* view) : CEditorLongRun(view, true, true), m_view(view) {}

    CQryView* m_view;
    CRichEditFindSteps steps;

protected:
    // Esc in the editor's window or in the find dialog stops the search;
    // the keys that undo or redo wait for it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsLongRunKeyEvent(event))
            return false;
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
        return TakeKey(key, event);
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
    if (nLength <= kRichEditFindAtOnceChars || strFind.contains(QLatin1Char('\n')) ||
        strFind.contains(QLatin1Char('\r')) || IsTextBusy())
    {
        if (!FindTextSimple(strFind, bCase, bWord, bNext))
            OnTextNotFound(strFind);
        return;
    }
    auto* run = new CFindRun(this);
    run->steps.Begin(&edit, m_findRound, strFind, bCase, bWord, bNext);
    m_pFindRun = run;
    run->Start(this, &CQryView::ContinueFindRun);
    if (m_pHost)
        m_pHost->ShowStatusText(QStringLiteral("Find: 0% (Esc stops)"));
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
    long nFound = -1;
    long nFoundEnd = -1;
    if (run->steps.Step(&edit, m_findRound, kFindSliceMs, nFound, nFoundEnd))
    {
        const QString strFind = run->steps.Text();
        EndFindRun();
        if (nFound < 0)
        {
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
            QStringLiteral("Find: %1% (Esc stops)").arg(run->steps.Percent()));
    }
}

void CQryView::StopFindRun()
{
    if (CFindRun* run = m_pFindRun)
    {
        m_findRound = run->steps.RoundBefore();
        EndFindRun();
    }
}

void CQryView::EndFindRun()
{
    CFindRun* run = m_pFindRun;
    if (!run)
        return;
    m_pFindRun = nullptr;
    run->Finish(this);
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    run->deleteLater();
}
