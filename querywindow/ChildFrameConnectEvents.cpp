// The query window's subscription to its connection's events: a sink made
// for the window is advised after each open and unadvised when the
// connection closes.
#include "querywindow/ChildFrame.h"

#include "execution/ConnectionEventsSink.h"
#include "platform/ado/Ado.h"

HRESULT CChildFrame::AdviseConnectionEvents()
{
    if (!m_pConnection)
        return E_POINTER;
    try
    {
        auto sink = std::make_shared<CConnectionEventsSink>(this);
        m_pEventsSink = sink;
        m_dwEventsCookie = m_pConnection->Advise(sink);
        return S_OK;
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
}

HRESULT CChildFrame::UnadviseConnectionEvents()
{
    // The sink may outlive the window in a connection that a worker still
    // holds; it must never reach back into a window that is going.
    if (m_pEventsSink)
        m_pEventsSink->Detach();
    if (!m_bAsyncSupported || !m_pConnection)
        return S_OK;
    try
    {
        m_pConnection->Unadvise(m_dwEventsCookie);
        return S_OK;
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
}
