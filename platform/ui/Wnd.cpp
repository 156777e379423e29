/*
 * Gives a widget its window messages: the constructor ties a handle to WindowProc, which receives
 * posted and sent messages on the thread that built the window. WindowProc tries registered
 * handlers first, then its defaults for closing and commands. Destroying the handle, in
 * DestroyWindow or the destructor, ends delivery through every copy.
 */
#include "platform/ui/Wnd.h"

#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

CWnd::CWnd(QWidget* pWidget) : m_pWidget(pWidget)
{
    m_hWnd = CWndHandle::Create(pWidget, [this](const MSG& msg)
                                { return WindowProc(msg.message, msg.wParam, msg.lParam); });
}

CWnd::~CWnd()
{
    // The handle's callback holds a bare this, and copies of the handle may outlive the window.
    m_hWnd.Destroy();
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::Create()
{
    int nResult = 0;
    try
    {
        nResult = OnCreate();
    }
    catch (...)
    {
        MSG msg;
        msg.hwnd = m_pWidget.data();
        msg.message = WM_CREATE;
        nResult = static_cast<int>(AfxProcessWndProcException(std::current_exception(), msg));
    }
    return nResult != -1 ? TRUE : FALSE;
}

BOOL CWnd::DestroyWindow()
{
    // Done before the widget check, so messages end even when the widget is already gone.
    m_hWnd.Destroy();
    if (!m_pWidget)
        return FALSE;
    m_pWidget->hide();
    m_pWidget->deleteLater();
    return TRUE;
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (QWidget* parent = m_pWidget ? m_pWidget->parentWidget() : nullptr; parent;
         parent = parent->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(parent))
            return frame;
    return nullptr;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (const auto it = m_messageMap.find(message); it != m_messageMap.end())
    {
        // A copy, because the handler may replace its own map entry or destroy the window while
        // running.
        const auto handler = it->second;
        return handler(wParam, lParam);
    }
    switch (message)
    {
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    default:
        return 0;
    }
}

void CWnd::OnClose()
{
    if (m_pWidget)
        m_pWidget->close();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM)
{
    // For example, 0x00018003 gives command 0x8003; the higher bits are ignored.
    const auto nID = static_cast<UINT>(wParam & 0xFFFF);
    if (!IsCommandEnabled(this, nID))
        return TRUE;
    return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

void CWnd::ON_MESSAGE(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    m_messageMap[message] = std::move(handler);
}
