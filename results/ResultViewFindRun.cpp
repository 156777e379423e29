// Find Next and Find Previous in a long text of the results pane (a
// million rows of text output are some twenty million characters): a
// search that finds nothing goes over the whole text, which held the
// window for a fifth of a second. In a text longer than
// kRichEditFindAtOnceChars the search goes on from the event loop a few
// milliseconds at a time, with the same result as a search at once; the
// status bar shows "Find: n% (Esc stops)", and Esc in the pane's window or
// in the find dialog stops it with the selection and the search's round as
// they were. A new text in the pane ends it the same way.
#include "results/ResultView.h"

#include "common/RichEditFindSteps.h"
#include "platform/ui/RichEdit.h"
#include "results/ResultViewProgramHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTimer>

namespace
{
// The time a turn goes on for, and between two progress texts.
constexpr qint64 kFindSliceMs = 15;
constexpr qint64 kFindProgressMs = 200;

const QString kFindProgress = QStringLiteral("Find: %1% (Esc stops)");

// The window a widget's keys belong to: its own, or, for a dialog, the
// window it was opened over.
bool KeysBelongTo(const QWidget* widget, const QWidget* window)
{
    const QWidget* own = widget->window();
    if (own == window)
        return true;
    const QWidget* owner = own->parentWidget();
    return owner && owner->window() == window;
}
} // namespace

class CResultTextFindRun : public QObject
{
public:
    explicit CResultTextFindRun(CResultView* view) : QObject(view), m_view(view) {}

    CResultView* m_view;
    CRichEditFindSteps steps;
    bool bStopAsked = false;
    QTimer timer;
    QElapsedTimer sinceProgress;

protected:
    // Esc stops the search; it is taken before a shortcut or a dialog's
    // own Esc sees it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_Escape || !widget || !KeysBelongTo(widget, m_view->window()))
            return false;
        if (event->type() == QEvent::KeyPress && !bStopAsked)
        {
            bStopAsked = true;
            QTimer::singleShot(0, m_view,
                               [view = QPointer<CResultView>(m_view)]
                               {
                                   if (view)
                                       view->ContinueTextFindRun();
                               });
        }
        event->accept();
        return true;
    }
};

bool CResultView::StartTextFindRun(const TextFindRequest& request)
{
    CRichEditCtrl edit = GetRichEditCtrl();
    // The search reads the whole text, so what is still to go in goes in
    // first, as a search at once does.
    edit.FinishAppend();
    // A text looked for over several lines is found at once, as the
    // control counts its line ends.
    if (edit.GetTextLength() <= kRichEditFindAtOnceChars ||
        request.strFind.contains(QLatin1Char('\n')) || request.strFind.contains(QLatin1Char('\r')))
        return false;
    auto* run = new CResultTextFindRun(this);
    run->steps.Begin(&edit, m_findRound, request.strFind, request.bCase, request.bWord,
                     request.bNext);
    m_pTextFindRun = run;
    // Text that replaces or cuts what is searched ends the search; text
    // added at the end leaves the places searched as they are.
    connect(document(), &QTextDocument::contentsChange, run,
            [this](int, int nRemoved, int)
            {
                if (nRemoved > 0)
                    StopTextFindRun();
            });
    qApp->installEventFilter(run);
    run->timer.setInterval(0);
    connect(&run->timer, &QTimer::timeout, this, &CResultView::ContinueTextFindRun);
    run->sinceProgress.start();
    m_pProgramHost->SetStatusMessage(kFindProgress.arg(0));
    run->timer.start();
    return true;
}

void CResultView::ContinueTextFindRun()
{
    CResultTextFindRun* run = m_pTextFindRun;
    if (!run)
        return;
    if (run->bStopAsked)
    {
        StopTextFindRun();
        return;
    }
    CRichEditCtrl edit = GetRichEditCtrl();
    long nFound = -1;
    long nFoundEnd = -1;
    if (run->steps.Step(&edit, m_findRound, kFindSliceMs, nFound, nFoundEnd))
    {
        const QString strFind = run->steps.Text();
        EndTextFindRun();
        if (nFound < 0)
            ReportEndOfSearch(strFind);
        else
            edit.SetSel(nFound, nFoundEnd);
        return;
    }
    if (run->sinceProgress.elapsed() >= kFindProgressMs)
    {
        run->sinceProgress.restart();
        m_pProgramHost->SetStatusMessage(kFindProgress.arg(run->steps.Percent()));
    }
}

void CResultView::StopTextFindRun()
{
    if (CResultTextFindRun* run = m_pTextFindRun)
    {
        m_findRound = run->steps.RoundBefore();
        EndTextFindRun();
    }
}

void CResultView::EndTextFindRun()
{
    CResultTextFindRun* run = m_pTextFindRun;
    if (!run)
        return;
    m_pTextFindRun = nullptr;
    run->timer.stop();
    qApp->removeEventFilter(run);
    disconnect(document(), nullptr, run, nullptr);
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
    run->deleteLater();
}
