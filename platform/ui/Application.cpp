#include "platform/ui/Application.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WinApp.h"

void EnsureUtf8CharacterSet()
{
    const char* codeset = nl_langinfo(CODESET);
    if (codeset && std::strcmp(codeset, "UTF-8") == 0)
        return;
    const char* utf8 = std::setlocale(LC_CTYPE, "C.UTF-8");
    if (!utf8)
        utf8 = std::setlocale(LC_CTYPE, "en_US.UTF-8");
    if (!utf8)
        return;
    // Drivers that take the locale from the environment again (psqlODBC
    // does when it loads) must find the same character set there: LC_ALL
    // would override LC_CTYPE, so its value moves to LANG, which keeps the
    // other categories as they were.
    if (const char* all = std::getenv("LC_ALL"); all && *all)
    {
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    ::setenv("LC_CTYPE", utf8, 1);
}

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
    EnsureUtf8CharacterSet();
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
