// The user's side of the display lane: a connection of its own to the X
// server the program runs on, through which a test presses keys and clicks
// the mouse as a person would (the XTest extension: the server takes the
// events as if they came from the devices, so the window manager and the
// program's own focus handling see them), and asks the server which window
// is active (the window manager's _NET_ACTIVE_WINDOW) and what it is called.
//
// The X headers stay in the source: their macros would collide with the
// program's names. Test main thread only; nothing here throws.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

#include <memory>

struct _XDisplay;

namespace displaytest
{

class PointerWatch;

class XSession
{
public:
    XSession();
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // The server named by DISPLAY was reached and has the XTest extension.
    bool IsOpen() const;

    // The top-level window the window manager holds active (0: none).
    unsigned long ActiveWindow() const;
    // The window's name as the window manager shows it.
    QString WindowName(unsigned long window) const;
    // The window the server sends key presses to now (0: none).
    unsigned long KeyboardFocus() const;

    // A top-level window of this session's own, mapped at once: another X
    // client than the program, as another program's window is. 0 when it
    // could not be made; it goes with CloseOwnWindow or with the session.
    unsigned long OpenOwnWindow(const QString& name, QPoint at, QSize size);
    void CloseOwnWindow(unsigned long window);
    // Takes the selection named (CLIPBOARD, PRIMARY) for a window of this
    // session's own and answers that window (0: failed); the session never
    // answers a request for it, as a hung program does not. The selection
    // goes with CloseOwnWindow.
    unsigned long OwnSelectionSilently(const char* selection);
    // The window is mapped and shown on the screen.
    bool IsMapped(unsigned long window) const;
    // The top-level window of a program (the one the window manager
    // frames) that the X server shows at a point of the screen, above every
    // other there: where a click at that point goes. 0: none.
    unsigned long ClientWindowAt(QPoint global) const;
    // Asks the window manager to make window the active one, as a taskbar
    // or a window switcher does for the user.
    void RequestActivation(unsigned long window);

    // A press and release of a Qt key with modifiers (Ctrl, Shift, Alt).
    void PressKey(int nKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Moves the pointer to a point of the screen and clicks a button there
    // (1 left, 3 right). The click is one of its own, never the second of
    // a double-click, however soon it follows a click at the same point.
    void Click(QPoint global, int nButton = 1);
    // Moves the pointer to a point of the screen, pressing nothing (a
    // hover: a menu highlights the item there).
    void MoveTo(QPoint global);
    // Two clicks of the left button at a point that make one double-click.
    void DoubleClick(QPoint global);
    // The left button pressed at from, the pointer moved to to with it
    // held, and released there: a selection by the mouse.
    void Drag(QPoint from, QPoint to);

private:
    // Moves the pointer to global from a point of the same window farther
    // away than a double-click's two presses may lie apart.
    void ArriveAt(QPoint global);
    void Press(int nButton);
    void Flush() const;

    _XDisplay* m_display = nullptr;
    bool m_bXTest = false;
    std::unique_ptr<PointerWatch> m_pointer;
};

// What a user does, step by step: each step waits until its condition
// holds, then acts (a key, a click). The steps are driven by a timer, so
// they go on inside the event loop of a modal dialog a step opened; a
// dialog still open when the steps end or run out of time is closed (its
// step named as failed), so a test never hangs on one.
class UserScript
{
public:
    UserScript& Then(QString what, std::function<bool()> when, std::function<void()> act = {});
    // Runs the steps; true when every one ran within timeoutMs (a generous
    // bound: the lane may share a busy machine).
    bool Run(int timeoutMs = 90000);
    // The step that did not come, for the failure message.
    const QString& Failed() const { return m_strFailed; }

private:
    struct Step
    {
        QString what;
        std::function<bool()> when;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    QString m_strFailed;
};

// Lets the program's events run until done() holds or timeoutMs passes;
// true when it held.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 90000);

} // namespace displaytest
