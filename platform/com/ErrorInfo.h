// Per-thread COM error information: the description, source, GUID and help
// reference that a failing component leaves behind next to its failure
// HRESULT. SetErrorInfo replaces the calling thread's pending information;
// GetErrorInfo hands it over and clears it, as on Windows, so whoever reads
// it first consumes it (the program's error-text functions read it too, see
// common/ErrorText.h). The information object is immutable and shared by
// reference count, so it can travel inside exceptions and across threads.
// Nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/detail/ThreadState.h"

#include <QString>

#include <memory>
#include <utility>

class IErrorInfo
{
public:
    explicit IErrorInfo(QString description, QString source = {}, const GUID& guid = GUID_NULL,
                        QString helpFile = {}, DWORD helpContext = 0)
        : m_description(std::move(description)), m_source(std::move(source)), m_guid(guid),
          m_helpFile(std::move(helpFile)), m_helpContext(helpContext)
    {
    }

    const QString& GetDescription() const { return m_description; }
    const QString& GetSource() const { return m_source; }
    const GUID& GetGUID() const { return m_guid; }
    const QString& GetHelpFile() const { return m_helpFile; }
    DWORD GetHelpContext() const { return m_helpContext; }

private:
    QString m_description;
    QString m_source;
    GUID m_guid;
    QString m_helpFile;
    DWORD m_helpContext;
};

using IErrorInfoPtr = std::shared_ptr<const IErrorInfo>;

// Replaces the calling thread's pending error information; a null pointer
// clears it. The first argument is reserved and must be 0.
inline HRESULT SetErrorInfo(ULONG reserved, IErrorInfoPtr info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    com_detail::CurrentThreadErrorState().errorInfo = std::move(info);
    return S_OK;
}

// Takes the calling thread's pending error information and clears it.
// S_OK with the information, or S_FALSE with a null pointer when there is
// none. The first argument is reserved and must be 0.
inline HRESULT GetErrorInfo(ULONG reserved, IErrorInfoPtr* info)
{
    if (info == nullptr || reserved != 0)
        return E_INVALIDARG;
    *info = std::exchange(com_detail::CurrentThreadErrorState().errorInfo, nullptr);
    return *info ? S_OK : S_FALSE;
}
