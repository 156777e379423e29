#include "platform/ui/Application.h"

#include "platform/ui/WinApp.h"

CApplication::CApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CApplication::notify(QObject* receiver, QEvent* event)
{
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
