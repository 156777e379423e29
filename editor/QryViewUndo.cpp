// Undo and Redo of a change made of many steps of the text document: the
// text document undoes one step in one call, and a step that changed a
// whole long script would hold the window while the editor takes in the
// change. A Replace All through a long text is therefore made of many
// short steps between two marks of its own; Undo or Redo reaching a mark
// goes on through the steps a few at a time from the event loop until the
// other mark, so for the user it stays one step.
#include "editor/QryView.h"

#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/ForeignPaste.h"
#include "editor/LongRunKeys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace
{
constexpr qint64 kUndoSliceMs = 15;
constexpr qint64 kUndoProgressMs = 200;

// A mark at one end of a group, kept in the text document's undo history.
// The document deletes it with the history.
class CUndoGroupMark : public QAbstractUndoItem
{
public:
    CUndoGroupMark(CQryView* view, std::shared_ptr<CUndoGroup> group, bool bStart)
        : m_view(view), m_group(std::move(group)), m_bStart(bStart)
    {
    }

    void undo() override
    {
        if (m_view)
            m_view->OnUndoGroupMark(m_group, m_bStart, true);
    }

    void redo() override
    {
        if (m_view)
            m_view->OnUndoGroupMark(m_group, m_bStart, false);
    }

private:
    QPointer<CQryView> m_view;
    std::shared_ptr<CUndoGroup> m_group;
    bool m_bStart;
};
} // namespace

// An Undo or Redo going through a group: where it goes, how far it is, and
// the Esc key while it lasts. A child of the editor, so it goes with it.
class CUndoGroupRun : public CEditorLongRun
{
public:
    CUndoGroupRun(CQryView* view, const std::shared_ptr<CUndoGroup>& undoGroup, bool bUndoing)
        : CEditorLongRun(view, true, true), m_view(view), group(undoGroup), bUndo(bUndoing)
    {
    }

    CQryView* m_view;
    std::weak_ptr<CUndoGroup> group;
    bool bUndo = true;
    // The mark that ends the run has been passed.
    bool bReached = false;
    bool bDropRedo = false;
    bool bTurnedBack = false;
    int nDone = 0;
    QTextCursor cursor;
};

std::shared_ptr<CUndoGroup> CQryView::BeginUndoGroup()
{
    auto group = std::make_shared<CUndoGroup>();
    document()->appendUndoItem(new CUndoGroupMark(this, group, true));
    return group;
}

void CQryView::EndUndoGroup(const std::shared_ptr<CUndoGroup>& group)
{
    document()->appendUndoItem(new CUndoGroupMark(this, group, false));
}

bool CQryView::IsUndoGroupRunning() const
{
    return m_pUndoGroupRun != nullptr;
}

bool CQryView::IsTextBusy() const
{
    return IsReplaceAllRunning() || IsUndoGroupRunning() || IsSlicedEditRunning() ||
           m_pBraceSearch != nullptr || m_pWordWrap != nullptr || m_pFindRun != nullptr ||
           IsForeignPasteRunning(this);
}

void CQryView::OnUndoGroupMark(const std::shared_ptr<CUndoGroup>& group, bool bStart, bool bUndo)
{
    if (CUndoGroupRun* run = m_pUndoGroupRun)
    {
        // Undo ends at the start mark, Redo at the end mark.
        if (run->group.lock() == group && run->bUndo == bUndo && bStart == bUndo)
            run->bReached = true;
        return;
    }
    // Undo met the end mark, or Redo the start mark: the steps between
    // follow from the event loop.
    if (bStart != bUndo && !IsReplaceAllRunning() && !IsSlicedEditRunning())
        StartUndoGroupRun(group, bUndo, false);
}

void CQryView::StartUndoGroupRun(const std::shared_ptr<CUndoGroup>& group, bool bUndo,
                                 bool bDropRedo)
{
    auto* run = new CUndoGroupRun(this, group, bUndo);
    m_pUndoGroupRun = run;
    run->bDropRedo = bDropRedo;
    run->cursor = textCursor();
    run->Start(this, &CQryView::ContinueUndoGroup);
    if (m_pHost && !bDropRedo)
        m_pHost->ShowStatusText(bUndo ? QStringLiteral("Undo: 0% (Esc stops)")
                                      : QStringLiteral("Redo: 0% (Esc stops)"));
}

void CQryView::ContinueUndoGroup()
{
    CUndoGroupRun* run = m_pUndoGroupRun;
    if (!run)
        return;
    const std::shared_ptr<CUndoGroup> group = run->group.lock();
    if (!group)
    {
        // The history was emptied (another text came in): nothing to go on with.
        EndUndoGroupRun();
        return;
    }
    if (run->bStopAsked && !run->bTurnedBack && !run->bDropRedo)
    {
        // Back the other way to the mark the run began at.
        run->bTurnedBack = true;
        run->bUndo = !run->bUndo;
        run->bReached = false;
    }
    QElapsedTimer slice;
    slice.start();
    while (!run->bReached && slice.elapsed() < kUndoSliceMs)
    {
        QTextDocument* doc = document();
        if (run->bUndo ? !doc->isUndoAvailable() : !doc->isRedoAvailable())
        {
            run->bReached = true;
            break;
        }
        if (run->bUndo)
            doc->undo(&run->cursor);
        else
            doc->redo(&run->cursor);
        run->nDone += run->bTurnedBack ? -1 : 1;
    }
    if (run->bReached)
    {
        EndUndoGroupRun();
        return;
    }
    if (m_pHost && !run->bDropRedo && !run->bTurnedBack &&
        run->sinceProgress.elapsed() >= kUndoProgressMs)
    {
        run->sinceProgress.restart();
        const int percent = static_cast<int>(100.0 * std::clamp(run->nDone, 0, group->nSteps) /
                                             std::max(group->nSteps, 1));
        m_pHost->ShowStatusText((run->bUndo ? QStringLiteral("Undo: %1% (Esc stops)")
                                            : QStringLiteral("Redo: %1% (Esc stops)"))
                                    .arg(percent));
    }
}

void CQryView::EndUndoGroupRun()
{
    CUndoGroupRun* run = m_pUndoGroupRun;
    if (!run)
        return;
    m_pUndoGroupRun = nullptr;
    run->Finish(this);
    if (run->bDropRedo)
        document()->clearUndoRedoStacks(QTextDocument::RedoStack);
    else if (!run->group.expired() && !run->cursor.isNull())
        setTextCursor(run->cursor);
    if (m_pHost)
        m_pHost->ShowStatusText(QString());
    run->deleteLater();
    if (auto after = std::exchange(m_afterUndoGroupRun, nullptr))
        after();
}
