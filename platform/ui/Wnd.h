// The window base: a command target that is also a widget, with a message
// map for window messages and a handle that worker threads post and send
// messages to (WindowMessages.h).
//
// CWnd is a second base of a widget class, after the QWidget base:
//
//     class CMyPane : public QWidget, public CWnd
//     {
//         CMyPane(QWidget* parent) : QWidget(parent), CWnd(this)
//         {
//             ON_MESSAGE(UWM_DONE, &CMyPane::OnDone);
//         }
//         LRESULT OnDone(WPARAM wParam, LPARAM lParam);
//     };
//
// The window object belongs to its widget: deleting the widget deletes it,
// and DestroyWindow deletes the widget later. The handle dies with the
// window object, before the widget is taken apart, so a message never
// reaches a half-destroyed window.
//
// Messages without a handler: WM_CLOSE calls OnClose (by default the
// widget's close(), which its close event may refuse); WM_COMMAND routes the
// command id (low word of wParam) through OnCmdMsg after checking its update
// handlers; others answer 0. UI thread only, except through the handle.
#pragma once

#include "platform/ui/CmdTarget.h"
#include "platform/ui/WindowMessages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class CFrameWnd;

class CWnd : public CCmdTarget
{
public:
    // pWidget is the widget this window is (the derived object itself).
    explicit CWnd(QWidget* pWidget);
    ~CWnd() override;

    QWidget* GetSafeWidget() const { return m_pWidget.data(); }
    const CWndHandle& GetSafeHandle() const { return m_hWnd; }

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Runs OnCreate as the window's creation: an exception from it goes to
    // ProcessWndProcException as WM_CREATE. FALSE when OnCreate answered -1
    // (or the exception's answer was -1).
    BOOL Create();

    // Ends the window's messages and deletes its widget later.
    virtual BOOL DestroyWindow();

    // The nearest frame window among the widget's ancestors, or null.
    CFrameWnd* GetParentFrame() const;

    BOOL IsWindowEnabled() const { return m_pWidget && m_pWidget->isEnabled(); }

    // The message procedure: the handler registered for message, else the
    // default handling above. Exceptions pass to the caller.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // Creation work of the window; 0 to go on, -1 to fail.
    virtual int OnCreate() { return 0; }
    virtual void OnClose();
    // WM_COMMAND: runs command LOWORD(wParam) when its update handlers leave
    // it enabled; TRUE when handled or refused.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);

    // Registers a handler; a later one for the same message replaces it.
    void ON_MESSAGE(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler);
    template <class T> void ON_MESSAGE(UINT message, LRESULT (T::*pmf)(WPARAM, LPARAM))
    {
        T* self = static_cast<T*>(this);
        ON_MESSAGE(message, std::function<LRESULT(WPARAM, LPARAM)>([self, pmf](WPARAM w, LPARAM l)
                                                                   { return (self->*pmf)(w, l); }));
    }

private:
    QPointer<QWidget> m_pWidget;
    CWndHandle m_hWnd;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_messageMap;
};
