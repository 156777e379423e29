#include "execution/ConnectionEventsSink.h"

#include "querywindow/ChildFrame.h"

CConnectionEventsSink::CConnectionEventsSink(CChildFrame* pOwner) : m_pOwner(pOwner) {}

void CConnectionEventsSink::Detach()
{
    std::lock_guard lock(m_ownerLock);
    m_pOwner = nullptr;
}

void CConnectionEventsSink::InfoMessage(ADODB::ErrorPtr pError, ADODB::EventStatusEnum&,
                                        ADODB::ConnectionPtr)
{
    try
    {
        if (!pError)
            return;
        const QString text = pError->Description().trimmed();
        if (text.isEmpty())
            return;
        std::lock_guard lock(m_ownerLock);
        if (!m_pOwner || !m_pOwner->m_bCollectInfoMessages)
            return;
        m_pOwner->m_lock.Lock();
        if (!m_pOwner->m_strMessages.isEmpty() && !m_pOwner->m_strMessages.endsWith(u'\n'))
            m_pOwner->m_strMessages += u'\n';
        m_pOwner->m_strMessages += text + u'\n';
        m_pOwner->m_lock.Unlock();
    }
    catch (...)
    {
    }
}

void CConnectionEventsSink::BeginTransComplete(LONG, ADODB::ErrorPtr,
                                               ADODB::EventStatusEnum& adStatus,
                                               ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::CommitTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum& adStatus,
                                                ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::RollbackTransComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum& adStatus,
                                                  ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::WillExecute(QString&, long&, long&, long&,
                                        ADODB::EventStatusEnum& adStatus, ADODB::Command*,
                                        ADODB::RecordsetPtr, ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::ExecuteComplete(LONG, ADODB::ErrorPtr, ADODB::EventStatusEnum& adStatus,
                                            ADODB::Command*, ADODB::RecordsetPtr,
                                            ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::WillConnect(QString&, QString&, QString&, long&,
                                        ADODB::EventStatusEnum& adStatus, ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::ConnectComplete(ADODB::ErrorPtr, ADODB::EventStatusEnum& adStatus,
                                            ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}

void CConnectionEventsSink::Disconnect(ADODB::EventStatusEnum& adStatus, ADODB::ConnectionPtr)
{
    adStatus = ADODB::adStatusUnwantedEvent;
}
