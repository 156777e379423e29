// Shared pieces of the UI core tests: an application object that records
// what reaches its virtuals, a plain window, and a loop that pumps events
// until a condition holds.
#pragma once

#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <string>
#include <vector>

namespace uicoretest
{

struct RecordedException
{
    UINT message;
    WPARAM wParam;
    QObject* hwnd;
    std::string what;
};

class RecordingApp : public CWinApp
{
public:
    RecordingApp() : CWinApp(QStringLiteral("Test Title")) {}

    LRESULT ProcessWndProcException(std::exception_ptr e, const MSG* pMsg) override
    {
        std::string what;
        try
        {
            std::rethrow_exception(e);
        }
        catch (const std::exception& ex)
        {
            what = ex.what();
        }
        catch (...)
        {
        }
        exceptions.push_back({pMsg->message, pMsg->wParam, pMsg->hwnd, what});
        return answer;
    }

    std::vector<RecordedException> exceptions;
    LRESULT answer = 0;
};

// A top-level window whose messages the test registers.
class TestWindow : public QWidget, public CWnd
{
public:
    TestWindow() : QWidget(nullptr), CWnd(this) {}
    using CWnd::ON_MESSAGE;
};

// Pumps events until done() holds; false after timeoutMs.
template <class Done> bool PumpUntil(Done done, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    return true;
}

// Pumps events for a while, for checks that something does not happen.
inline void PumpFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
    {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
}

} // namespace uicoretest
