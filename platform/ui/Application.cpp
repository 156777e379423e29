#include "platform/ui/Application.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>

#include "platform/ui/ThreadHandoff.h"
#include "platform/ui/WinApp.h"

void EnsureDriverLocale()
{
    const char* utf8 = nullptr;
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
    {
        utf8 = std::setlocale(LC_CTYPE, "C.UTF-8");
        if (!utf8)
            utf8 = std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    // Values are shown as the database's own client writes them, with a
    // decimal point whatever the user's locale: the driver converts numbers
    // with the C library, which would otherwise write and read a comma.
    std::setlocale(LC_NUMERIC, "C");
    // Drivers that take the locale from the environment again (psqlODBC
    // does when it loads) must find the same settings there: LC_ALL would
    // override the categories set here, so its value moves to LANG, which
    // keeps the other categories as they were.
    if (const char* all = std::getenv("LC_ALL"); all && *all)
    {
        ::setenv("LANG", all, 1);
        ::unsetenv("LC_ALL");
    }
    if (utf8)
        ::setenv("LC_CTYPE", utf8, 1);
    ::setenv("LC_NUMERIC", "C", 1);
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
