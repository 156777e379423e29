#include "editor/EditorHost.h"
#include "editor/EditorLongRun.h"
#include "editor/ForeignPaste.h"
#include "editor/QryView.h"
#include "platform/ui/ClipboardRead.h"

#include <QApplication>
#include <QClipboard>

namespace
{
// How often the window looks whether the text has come.
constexpr int kPasteReadPollMs = 10;

const char* const kPasteRunName = "ovForeignPaste";

const char* const kNoAnswerText =
    "Nothing was pasted: the program that holds the clipboard did not answer.";

// The paste waiting for its text: a child of the editor, so it goes with
// it. It holds the editor read-only and takes Esc as the editor's other
// long runs do.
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

private:
    void Next()
    {
        const bool bStop = bStopAsked;
        if (!bStop && !m_read->bDone.load())
            return;
        Finish(m_view);
        m_read->bStop.store(true);
        setObjectName(QString());
        deleteLater();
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
