/*
 * Plays the user at the X server: sends keys, clicks and drags through XTest over a connection
 * separate from Qt's, so the program receives them as real input, and reads back what the server
 * and the window manager report. Sending returns once the server has handled the requests, not
 * once the program has reacted, so callers wait for the effect. Waiting is done by UserScript,
 * which polls its steps from a timer in an event loop, and WaitUntil is a script of one step.
 * ArriveAt and Drag wait this way too, through the pointer position PointerWatch records, so the
 * program's own handlers run during those calls.
 */
#include "tests/display/XSession.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

namespace displaytest
{
namespace
{
// Looks in the table first, then works out letters and digits by offset. Letters give the
// lower-case symbol; a capital needs ShiftModifier in PressKey.
KeySym KeySymOf(int nKey)
{
    struct KeyName
    {
        int nKey;
        KeySym sym;
    };
    static const KeyName kKeys[] = {
        {Qt::Key_Escape, XK_Escape},
        {Qt::Key_Return, XK_Return},
        {Qt::Key_Enter, XK_KP_Enter},
        {Qt::Key_Tab, XK_Tab},
        {Qt::Key_Backspace, XK_BackSpace},
        {Qt::Key_Delete, XK_Delete},
        {Qt::Key_Insert, XK_Insert},
        {Qt::Key_Menu, XK_Menu},
        {Qt::Key_Home, XK_Home},
        {Qt::Key_End, XK_End},
        {Qt::Key_PageUp, XK_Page_Up},
        {Qt::Key_PageDown, XK_Page_Down},
        {Qt::Key_Left, XK_Left},
        {Qt::Key_Right, XK_Right},
        {Qt::Key_Up, XK_Up},
        {Qt::Key_Down, XK_Down},
        {Qt::Key_Space, XK_space},
        {Qt::Key_Equal, XK_equal},
        {Qt::Key_Semicolon, XK_semicolon},
        {Qt::Key_F1, XK_F1},
        {Qt::Key_F2, XK_F2},
        {Qt::Key_F3, XK_F3},
        {Qt::Key_F4, XK_F4},
        {Qt::Key_F5, XK_F5},
        {Qt::Key_F6, XK_F6},
        {Qt::Key_F7, XK_F7},
        {Qt::Key_F8, XK_F8},
        {Qt::Key_F9, XK_F9},
        {Qt::Key_F10, XK_F10},
        {Qt::Key_F11, XK_F11},
        {Qt::Key_F12, XK_F12},
    };
    for (const KeyName& key : kKeys)
        if (key.nKey == nKey)
            return key.sym;
    // Both ranges are contiguous: Key_Q is 16 after Key_A, so it gives XK_a + 16, which is XK_q.
    if (nKey >= Qt::Key_A && nKey <= Qt::Key_Z)
        return XK_a + (nKey - Qt::Key_A);
    if (nKey >= Qt::Key_0 && nKey <= Qt::Key_9)
        return XK_0 + (nKey - Qt::Key_0);
    return NoSymbol;
}
} // namespace

// Where the program last saw the pointer move to.
class PointerWatch : public QObject
{
public:
    // Filters the whole application, so the QApplication must exist before an XSession is made.
    PointerWatch() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // Takes only moves from the window system, as they reach the QWindow and before Qt hands
        // them to a widget. Rounding to whole pixels lets the waits compare points with ==.
        if (event->type() == QEvent::MouseMove && event->spontaneous() && receiver->isWindowType())
            m_seen = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // The watch only looks on; true would keep the move from the program.
        return false;
    }
    QPoint m_seen{-1, -1};
};

// Connects to the display the environment names. A failed connection leaves m_display null, which
// the methods check for.
XSession::XSession() : m_display(XOpenDisplay(nullptr)), m_pointer(std::make_unique<PointerWatch>())
{
    int nEvent = 0;
    int nError = 0;
    int nMajor = 0;
    int nMinor = 0;
    m_bXTest = m_display && XTestQueryExtension(m_display, &nEvent, &nError, &nMajor, &nMinor);
}

// Closing the connection also makes the server destroy windows still open from OpenOwnWindow and
// OwnSelectionSilently.
XSession::~XSession()
{
    if (m_display)
        XCloseDisplay(m_display);
}

// Sending input needs XTest as well as the connection; the methods that only read or manage
// windows check the connection alone.
bool XSession::IsOpen() const
{
    return m_display && m_bXTest;
}

// Reads the property the window manager keeps on the root window; 0 when there is no connection or
// the property is absent.
unsigned long XSession::ActiveWindow() const
{
    if (!m_display)
        return 0;
    const Atom active = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    Atom type = 0;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    // Xlib hands back format 32 items as longs, 8 bytes each on 64-bit Linux, hence the read
    // through unsigned long rather than a 32-bit type.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), active, 0, 1, False, XA_WINDOW,
                           &type, &nFormat, &nItems, &nAfter, &data) == Success &&
        data && nItems == 1 && nFormat == 32)
        window = *reinterpret_cast<unsigned long*>(data);
    // Xlib may allocate the buffer even when the property holds no items, so it is freed whatever
    // the checks above decided.
    if (data)
        XFree(data);
    return window;
}

QString XSession::WindowName(unsigned long window) const
{
    if (!m_display || !window)
        return QString();
    const Atom netName = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* data = nullptr;
    QString name;
    // The length counts 4-byte units: 1024 reads at most 4096 bytes of title, and a longer one is
    // cut there.
    if (XGetWindowProperty(m_display, window, netName, 0, 1024, False, utf8, &type, &nFormat,
                           &nItems, &nAfter, &data) == Success &&
        data && nFormat == 8)
        name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(nItems));
    if (data)
        XFree(data);
    return name;
}

unsigned long XSession::KeyboardFocus() const
{
    if (!m_display)
        return 0;
    Window focus = 0;
    int nRevert = 0;
    XGetInputFocus(m_display, &focus, &nRevert);
    // PointerRoot means the focus follows the pointer, so no one window holds it; it is answered
    // as 0, like no focus at all.
    return focus == PointerRoot ? 0 : focus;
}

// The window belongs to this connection, so to Qt it is another program's. The caller closes it
// with CloseOwnWindow. It may not be on the screen yet on return, as the window manager handles
// the mapping: wait for IsMapped.
unsigned long XSession::OpenOwnWindow(const QString& name, QPoint at, QSize size)
{
    if (!m_display)
        return 0;
    const int screen = DefaultScreen(m_display);
    const Window window = XCreateSimpleWindow(
        m_display, RootWindow(m_display, screen), at.x(), at.y(),
        static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()), 0,
        BlackPixel(m_display, screen), WhitePixel(m_display, screen));
    if (!window)
        return 0;
    const QByteArray utf8Name = name.toUtf8();
    XStoreName(m_display, window, utf8Name.constData());
    XChangeProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False),
                    XInternAtom(m_display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8Name.constData()),
                    static_cast<int>(utf8Name.size()));
    // A window that takes the keys, as a program's main window does.
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(m_display, window, &hints);
    XMapRaised(m_display, window);
    Flush();
    return window;
}

void XSession::CloseOwnWindow(unsigned long window)
{
    if (!m_display || !window)
        return;
    XDestroyWindow(m_display, window);
    Flush();
}

// Takes the selection for a new one-pixel window that is never mapped, and returns that window, or
// 0 if the ownership did not take. It does not serve the selection's content to programs that ask.
unsigned long XSession::OwnSelectionSilently(const char* selection)
{
    if (!m_display)
        return 0;
    const Window window =
        XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    if (!window)
        return 0;
    // A time of the server's own: an owner change that says CurrentTime is
    // allowed too, but programs that compare times then may ignore it.
    XSelectInput(m_display, window, PropertyChangeMask);
    // Appending nothing leaves the property's content alone but still makes the server send a
    // PropertyNotify, which carries its time. The event mask must be selected before this, or
    // XWindowEvent below would wait forever.
    XChangeProperty(m_display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event{};
    XWindowEvent(m_display, window, PropertyChangeMask, &event);
    const Atom atom = XInternAtom(m_display, selection, False);
    XSetSelectionOwner(m_display, atom, window, event.xproperty.time);
    XSync(m_display, False);
    // XSetSelectionOwner reports no refusal, for instance when its time is older than the last
    // owner change, so the server is asked who owns it now.
    if (XGetSelectionOwner(m_display, atom) != window)
    {
        XDestroyWindow(m_display, window);
        Flush();
        return 0;
    }
    return window;
}

// IsViewable asks for the ancestors to be mapped too, so a window inside an unmapped window
// manager frame does not count.
bool XSession::IsMapped(unsigned long window) const
{
    XWindowAttributes attributes{};
    return m_display && window && XGetWindowAttributes(m_display, window, &attributes) &&
           attributes.map_state == IsViewable;
}

unsigned long XSession::ClientWindowAt(QPoint global) const
{
    if (!m_display)
        return 0;
    const Window root = DefaultRootWindow(m_display);
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    const auto hasState = [&](Window window)
    {
        Atom type = 0;
        int nFormat = 0;
        unsigned long nItems = 0;
        unsigned long nAfter = 0;
        unsigned char* data = nullptr;
        const bool bFound =
            XGetWindowProperty(m_display, window, wmState, 0, 0, False, AnyPropertyType, &type,
                               &nFormat, &nItems, &nAfter, &data) == Success &&
            type != None;
        if (data)
            XFree(data);
        return bFound;
    };
    // Down from the root, each time into the child the X server shows at
    // the point (the topmost mapped child holding it), until a window the
    // window manager manages (WM_STATE) is reached.
    Window parent = root;
    int x = global.x();
    int y = global.y();
    // With a window manager that frames its windows, the walk goes root, frame, client. It answers
    // 0 over the bare root, or where the topmost windows lead to no managed one, as an unmanaged
    // popup does even above a managed window.
    for (int depth = 0; depth < 16; ++depth)
    {
        Window child = 0;
        if (!XTranslateCoordinates(m_display, root, parent, global.x(), global.y(), &x, &y,
                                   &child) ||
            !child)
            return 0;
        if (hasState(child))
            return child;
        parent = child;
    }
    return 0;
}

// Only asks: the window manager decides and acts later, so callers wait for ActiveWindow to
// change.
void XSession::RequestActivation(unsigned long window)
{
    if (!m_display || !window)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager or taskbar: the user's own choice
    event.xclient.data.l[1] = CurrentTime;
    // The message goes to the root with these masks because that is where a window manager listens
    // for such requests.
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    Flush();
}

// The keys go to whichever window has the keyboard focus. Modifiers other than Ctrl, Shift and Alt
// are ignored.
void XSession::PressKey(int nKey, Qt::KeyboardModifiers modifiers)
{
    if (!IsOpen())
        return;
    std::vector<KeyCode> held;
    if (modifiers & Qt::ControlModifier)
        held.push_back(XKeysymToKeycode(m_display, XK_Control_L));
    if (modifiers & Qt::ShiftModifier)
        held.push_back(XKeysymToKeycode(m_display, XK_Shift_L));
    if (modifiers & Qt::AltModifier)
        held.push_back(XKeysymToKeycode(m_display, XK_Alt_L));
    const KeyCode code = XKeysymToKeycode(m_display, KeySymOf(nKey));
    for (const KeyCode modifier : held)
        XTestFakeKeyEvent(m_display, modifier, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    // Released in reverse order, as fingers nest: Ctrl down, Shift down, Tab down and up, Shift
    // up, Ctrl up. A modifier left down would stay down on the server for later input.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        XTestFakeKeyEvent(m_display, *it, False, CurrentTime);
    Flush();
}

// Callers check IsOpen first and flush afterwards: the final move is only queued here.
void XSession::ArriveAt(QPoint global)
{
    // Two presses of a button at one point within the double-click time
    // are a double-click, whatever happened between them, unless the
    // program saw the pointer leave that point by more than the
    // double-click distance: so a click where the last one was (the first
    // click of a test where the test before clicked last, at the same
    // place of a window laid out the same) would select a word instead of
    // placing the caret. The pointer comes from beside the point, in the
    // same window, as a user's hand does; the program sees it there before
    // it comes on (it keeps only the last of the moves it has not read).
    const QWidget* target = QApplication::widgetAt(global);
    // A window a modal dialog blocks is never told of the move; a click
    // there (to no effect) comes straight. Popups take input over a modal.
    const QWidget* modal = QApplication::activeModalWidget();
    if (target && modal && target->window() != modal && target->window()->windowType() != Qt::Popup)
        target = nullptr;
    // Just beyond the distance: if that is 5, the pointer comes from 7 pixels to the right, or
    // from the left when the right side lies in another window.
    const int nAside = QGuiApplication::styleHints()->mouseDoubleClickDistance() + 2;
    for (const QPoint aside : {global + QPoint(nAside, 0), global - QPoint(nAside, 0)})
    {
        const QWidget* there = QApplication::widgetAt(aside);
        if (!target || !there || there->window() != target->window())
            continue;
        XTestFakeMotionEvent(m_display, -1, aside.x(), aside.y(), CurrentTime);
        Flush();
        // The result is not checked: if the program never reports the move, the click still goes
        // ahead after the timeout.
        WaitUntil([&] { return m_pointer->m_seen == aside; });
        break;
    }
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
}

void XSession::Press(int nButton)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(nButton), True, CurrentTime);
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(nButton), False, CurrentTime);
}

void XSession::Click(QPoint global, int nButton)
{
    if (!IsOpen())
        return;
    ArriveAt(global);
    Press(nButton);
    Flush();
}

void XSession::MoveTo(QPoint global)
{
    if (!IsOpen())
        return;
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), CurrentTime);
    Flush();
}

// The pointer arrives once, before both presses; a detour between them would make two single
// clicks.
void XSession::DoubleClick(QPoint global)
{
    if (!IsOpen())
        return;
    ArriveAt(global);
    Press(1);
    Press(1);
    Flush();
}

void XSession::Drag(QPoint from, QPoint to)
{
    if (!IsOpen())
        return;
    ArriveAt(from);
    // ArriveAt leaves its last move queued, and the wait below could not end before the server has
    // it.
    Flush();
    WaitUntil([&] { return m_pointer->m_seen == from; });
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    // The pointer goes on in steps, as a hand moves it, each seen before
    // the next.
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i)
    {
        // Multiplies before dividing, so rounding does not add up and the last step lands exactly
        // on the end: from x 100 to 180 the steps are 120, 140, 160 and 180.
        const QPoint at = from + (to - from) * i / kSteps;
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        Flush();
        WaitUntil([&] { return m_pointer->m_seen == at; });
    }
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    Flush();
}

void XSession::Flush() const
{
    // XSync, not XFlush: it waits until the server has processed the requests. False keeps events
    // already queued on this connection.
    XSync(m_display, False);
}

// The condition must be callable; the act may be empty, for a step that only waits. Steps stay in
// the script, so another Run starts again from the first.
UserScript& UserScript::Then(QString what, std::function<bool()> when, std::function<void()> act)
{
    m_steps.push_back({std::move(what), std::move(when), std::move(act)});
    return *this;
}

// The timeout covers the whole script, not each step. When a step's input opens a modal dialog,
// the timer goes on firing inside the dialog's event loop, which is how later steps can work the
// dialog. An empty script succeeds at the first tick.
bool UserScript::Run(int timeoutMs)
{
    m_strFailed.clear();
    size_t nNext = 0;
    bool bTimedOut = false;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    poll.setInterval(10);
    QObject::connect(
        &poll, &QTimer::timeout, &loop,
        [&]
        {
            // At most one step a tick, so the program handles events between steps even when the
            // next condition already holds.
            if (!bTimedOut && nNext < m_steps.size() && m_steps[nNext].when())
            {
                // Counted as taken before its act runs, so the act is not started twice if it runs
                // an event loop itself.
                const size_t nStep = nNext++;
                if (m_steps[nStep].act)
                    m_steps[nStep].act();
            }
            if (!bTimedOut && elapsed.elapsed() > timeoutMs)
            {
                bTimedOut = true;
                // With every step taken, the run can still be held up: quit was called, but exec
                // cannot return while a dialog's own loop runs above it.
                m_strFailed = nNext < m_steps.size() ? m_steps[nNext].what
                                                     : QStringLiteral("a dialog left open");
            }
            // Repeated each tick until the loop returns, so dialogs opened over one another are
            // rejected one after the other.
            if (bTimedOut)
            {
                // Closes what is still open so the loops return.
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                    dialog->reject();
            }
            if (bTimedOut || nNext == m_steps.size())
                loop.quit();
        });
    poll.start();
    loop.exec();
    return !bTimedOut;
}

// The condition is first tested at the first timer tick, after events have had a chance to run,
// not at the call itself. A timeout has the side effect of Run: an open popup is closed and a
// modal dialog rejected.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    UserScript script;
    script.Then(QStringLiteral("the condition"), done);
    return script.Run(timeoutMs);
}

} // namespace displaytest
