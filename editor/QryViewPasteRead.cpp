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
        if (CEditorHost* host = m_view->GetEditorHost())
            host->ShowStatusText(QString());
        if (bStop)
            return;
        const QString text =
            m_read->bRead ? std::move(m_read->text) : QApplication::clipboard()->text();
        m_view->ReplaceSelectionWith(QStringLiteral("Paste"), text);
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

bool StartForeignPaste(CQryView* view)
{
    // The caller has made sure no other long run holds the editor.
    if (!view || view->isReadOnly())
        return false;
    std::shared_ptr<ui::ClipboardTextRead> read = ui::StartClipboardTextRead();
    if (!read)
        return false;
    new CForeignPasteRun(view, std::move(read));
    return true;
}
