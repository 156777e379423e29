/*
 * Lets a widget take dropped local files through an event filter, without subclassing it. The
 * filter claims a drag or drop only when its data names at least one local file and passes other
 * events on. The handler runs from a zero timer, not inside the drop event.
 */
#include "platform/ui/DropFiles.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace ui
{
namespace
{
// Other URLs are skipped, not refused: a drag with one local file and one web link yields one
// path.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// Watches the window and its viewport; a child of the window, so it goes
// with it.
class FileDropFilter : public QObject
{
public:
    FileDropFilter(QWidget* window, DropFilesHandler handler)
        : QObject(window), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (LocalFiles(drag->mimeData()).isEmpty())
                break;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop:
        {
            auto* drop = static_cast<QDropEvent*>(event);
            // Copied out now, since the mime data belongs to the drag and may be gone when the
            // timer fires.
            const QStringList files = LocalFiles(drop->mimeData());
            if (files.isEmpty())
                break;
            drop->acceptProposedAction();
            // The drag source waits for the drop to return; the files open
            // once it has.
            QTimer::singleShot(0, this,
                               [this, files]
                               {
                                   if (m_handler)
                                       m_handler(files);
                               });
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    DropFilesHandler m_handler;
};
} // namespace

void DragAcceptFiles(QWidget* window, DropFilesHandler handler)
{
    if (!window)
        return;
    // Registering a window twice adds a second filter. Qt runs the newest first, and as it returns
    // true for file drops, the earlier handler no longer gets them.
    auto* filter = new FileDropFilter(window, std::move(handler));
    window->setAcceptDrops(true);
    window->installEventFilter(filter);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(window))
    {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(filter);
    }
}

} // namespace ui
