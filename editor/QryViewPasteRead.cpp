#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/ForeignPaste.h"
#include "editor/QryView.h"
#include "platform/ui/ClipboardRead.h"
#include "platform/ui/ForeignPasteGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace
{
// How often the window looks whether the text has come.
constexpr int kPasteReadPollMs = 10;

const char* const kPasteRunName = "ovForeignPaste";

const char* const kNoAnswerText =
    "Nothing was pasted: the program that holds the clipboard did not answer.";

const char* const kStoppedByKeyText =
    "Paste stopped: a key was typed before the clipboard's text came.";

// Whether event is a key the user types into view while the paste waits
// (ForeignPasteGuard.h says which keys are).
bool IsTypedIntoEditor(const QObject* watched, const QEvent* event, const CQryView* view)
{
    if (watched != view && watched != view->viewport())
        return false;
    // An input method's text, committed or being composed, is typed too;
    // its empty events (a reset) are not.
    if (event->type() == QEvent::InputMethod)
    {
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        return !input->commitString().isEmpty() || !input->preeditString().isEmpty();
    }
    return IsLongRunKeyEvent(event) && ui::IsTypingKey(static_cast<const QKeyEvent*>(event));
}

// The paste waiting for its text: a child of the editor, so it goes with
// it. It holds the editor read-only and takes Esc as the editor's other
// long runs do. A key typed into the editor meanwhile ends the wait and
// goes in at the caret: the user has gone on writing, and a text that came
// later would land in the middle of what they typed.
class CForeignPasteRun : public CEditorLongRun
{
public:
    CForeignPasteRun(CQryView* view, std::shared_ptr<ui::ClipboardTextRead> read)
        : CEditorLongRun(view, true, true), m_view(view), m_read(std::move(read))
    {
        setObjectName(QString::fromLatin1(kPasteRunName));
        bReadOnlyBefore = view->isReadOnly();
        view->setReadOnly(true);
        qApp->installEventFilter(this);
        timer.setInterval(kPasteReadPollMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { Next(); });
        timer.start();
        if (CEditorHost* host = view->GetEditorHost())
            host->ShowStatusText(QStringLiteral("Paste: 0% (Esc stops)"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!IsTypedIntoEditor(watched, event, m_view))
            return CEditorLongRun::eventFilter(watched, event);
        // The editor is writable again before the key reaches it, so it
        // takes the key as any other.
        End();
        if (CEditorHost* host = m_view->GetEditorHost())
            host->ShowStatusText(QString::fromLatin1(kStoppedByKeyText));
        return false;
    }

private:
    // No more turns, the read asked to stop, the editor as it was.
    void End()
    {
        Finish(m_view);
        m_read->bStop.store(true);
        setObjectName(QString());
        deleteLater();
    }

    void Next()
    {
        const bool bStop = bStopAsked;
        if (!bStop && !m_read->bDone.load())
            return;
        End();
        CEditorHost* host = m_view->GetEditorHost();
        if (host)
            host->ShowStatusText(QString());
        if (bStop)
            return;
        // What the owner did not give is not asked for again here: asking
        // on the window's thread is what a silent owner would stop.
        if (m_read->bNoAnswer && host)
            host->ShowStatusText(QString::fromLatin1(kNoAnswerText));
        if (m_read->bRead)
            m_view->ReplaceSelectionWith(QStringLiteral("Paste"), std::move(m_read->text));
    }

    CQryView* m_view;
    std::shared_ptr<ui::ClipboardTextRead> m_read;
};
} // namespace

bool IsForeignPasteRunning(const CQryView* view)
{
    return view && view->findChild<CForeignPasteRun*>(QString::fromLatin1(kPasteRunName),
                                                      Qt::FindDirectChildrenOnly) != nullptr;
}

bool StartForeignPaste(CQryView* view, QClipboard::Mode mode)
{
    // The caller has made sure no other long run holds the editor.
    if (!view || view->isReadOnly())
        return false;
    std::shared_ptr<ui::ClipboardTextRead> read = ui::StartClipboardTextRead(mode);
    if (!read)
        return false;
    new CForeignPasteRun(view, std::move(read));
    return true;
}
