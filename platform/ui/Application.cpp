#include "platform/ui/Application.h"

#include "platform/ado/DriverLocale.h"
#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WinApp.h"

namespace
{
QtMessageHandler g_previousMessageHandler = nullptr;

// Qt's offscreen platform warns once or twice for every window whose size
// limits change; a run without a display would fill standard error with it
// and hide what the program itself says there.
void DropOffscreenSizeHintWarnings(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message)
{
    if (type == QtWarningMsg &&
        message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
}
} // namespace

CApplication::CApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // QApplication has just taken the locale from the environment.
    EnsureDriverLocale();
    if (platformName() == QLatin1String("offscreen"))
        g_previousMessageHandler = qInstallMessageHandler(DropOffscreenSizeHintWarnings);
}

bool CApplication::notify(QObject* receiver, QEvent* event)
{
    // Before any filter reads it: an event another thread posted.
    ui::AcquireFromPoster(event);
    return AfxDeliverEvent(receiver, event,
                           [&]
                           {
                               const bool handled = QApplication::notify(receiver, event);
                               // A quit that no window refused ends the loop.
                               if (receiver == this && event->type() == QEvent::Quit &&
                                   event->isAccepted())
                                   if (CWinApp* app = AfxGetApp())
                                       app->SetQuitRequested(0);
                               return handled;
                           });
}
