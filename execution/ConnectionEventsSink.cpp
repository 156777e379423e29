#include "execution/ConnectionEventsSink.h"

#include "execution/ProviderMessages.h"
#include "execution/WorkerHost.h"
#include "platform/ui/ThreadHandoff.h"

#include <QMetaObject>

CConnectionEventsSink::CConnectionEventsSink(CWorkerHost* pOwner) : m_pOwner(pOwner) {}

void CConnectionEventsSink::Detach()
{
    std::lock_guard lock(m_ownerLock);
    m_pOwner = nullptr;
}

bool CConnectionEventsSink::IsOwnedBy(const CWorkerHost* pOwner)
{
    std::lock_guard lock(m_ownerLock);
    return pOwner && m_pOwner == pOwner;
}

void CConnectionEventsSink::InfoMessage(ADODB::ErrorPtr, ADODB::EventStatusEnum&,
                                        ADODB::ConnectionPtr pConnection)
{
    try
    {
        std::lock_guard lock(m_ownerLock);
        // Messages count only while a batch of the owner runs and its error
        // has not been selected yet; the flags are polled as the workers do.
        if (!m_pOwner || !m_pOwner->WantsInfoMessages())
            return;
        m_pOwner->UpdateCollectInfoMessages();
        AppendProviderMessages(pConnection, m_pOwner);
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

void CConnectionEventsSink::ExecuteComplete(LONG RecordsAffected, ADODB::ErrorPtr pError,
                                            ADODB::EventStatusEnum& adStatus, ADODB::Command*,
                                            ADODB::RecordsetPtr pRecordset,
                                            ADODB::ConnectionPtr pConnection)
{
    try
    {
        std::lock_guard lock(m_ownerLock);
        if (!m_pOwner)
            return;
        // The event comes on the provider's execution thread; the worker is
        // started on the window's own thread. A window deleted meanwhile
        // drops the call, one detached meanwhile is told by IsOwnedBy.
        CWorkerHost* pOwner = m_pOwner;
        const BOOL bFailed = adStatus == ADODB::adStatusErrorsOccurred ? TRUE : FALSE;
        const QString errorText = pError ? pError->Description() : QString();
        ui::PostCall(pOwner->GetHostObject(),
                     [pOwner, sink = shared_from_this(), RecordsAffected, bFailed, errorText,
                      pRecordset, pConnection]
                     {
                         if (sink->IsOwnedBy(pOwner))
                             pOwner->OnExecuteComplete(RecordsAffected, bFailed, errorText,
                                                       pRecordset, pConnection);
                     });
    }
    catch (...)
    {
    }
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
