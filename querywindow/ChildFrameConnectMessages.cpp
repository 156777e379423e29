// The messages a connect collected (provider notices, transaction set-up
// problems), shown once the window can show them: after it was made and
// after a reconnect. User-interface thread only.
#include "querywindow/ChildFrame.h"

#include "querywindow/SafeCriticalSection.h"

void CChildFrame::ShowPendingConnectMessages()
{
    if (!m_pResultView || m_strConnectMessages.isEmpty())
        return;
    {
        CWindowLock lock(*this);
        m_strMessages = m_strConnectMessages;
    }
    m_nMessagesSelStart = 0;
    m_nMessagesSelEnd = 0;
    // Shows the output pane with the messages and repaints the view.
    ShowMessagesPane();
    m_strConnectMessages.clear();
}
