// The exception that failed COM and ADO calls raise: an HRESULT and, when the
// failing component left some, its error information. Raise it with
// _com_raise_error (given information), _com_issue_error (none) or
// _com_issue_errorex (the calling thread's pending information, which that
// call consumes; given the failing object and interface, only when the
// object vouches for it through ISupportErrorInfo). Copies share the
// information; any thread may throw and catch it. Like its Windows
// counterpart it is not derived from std::exception, so handlers catch it by
// name.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SystemMessages.h"
#include "platform/com/Unknown.h"

#include <QString>

#include <utility>

class _com_error
{
public:
    explicit _com_error(HRESULT hr, IErrorInfoPtr info = nullptr)
        : m_hr(hr), m_info(std::move(info))
    {
    }

    HRESULT Error() const { return m_hr; }
    const IErrorInfoPtr& ErrorInfo() const { return m_info; }

    // The HRESULT's text: the system's text without its final line end;
    // else "IDispatch error #n" for the codes 0x80040201 to 0x8004FFFF (n is
    // the code minus 0x80040200); else "Unknown error 0x" and the code in
    // upper-case hexadecimal.
    QString ErrorMessage() const
    {
        QString text = FormatSystemMessage(m_hr);
        if (!text.isEmpty())
        {
            if (text.endsWith(u'\n'))
                text.chop(1);
            if (text.endsWith(u'\r'))
                text.chop(1);
            return text;
        }
        if (const WORD wcode = WCode(); wcode != 0)
            return QString::asprintf("IDispatch error #%d", static_cast<int>(wcode));
        return QString::asprintf("Unknown error 0x%0lX",
                                 static_cast<unsigned long>(static_cast<std::uint32_t>(m_hr)));
    }

    // The error information's texts; empty when there is none.
    QString Description() const { return m_info ? m_info->GetDescription() : QString(); }
    QString Source() const { return m_info ? m_info->GetSource() : QString(); }
    QString HelpFile() const { return m_info ? m_info->GetHelpFile() : QString(); }
    DWORD HelpContext() const { return m_info ? m_info->GetHelpContext() : 0; }

    // The code an automation server raised through its own error number:
    // 0x80040201 to 0x8004FFFF carry 1 to 0xFDFF; every other HRESULT gives 0.
    WORD WCode() const { return HRESULTToWCode(m_hr); }
    static WORD HRESULTToWCode(HRESULT hr)
    {
        const auto bits = static_cast<std::uint32_t>(hr);
        return bits >= 0x80040200u && bits <= 0x8004FFFFu ? static_cast<WORD>(bits - 0x80040200u)
                                                          : WORD{0};
    }
    static HRESULT WCodeToHRESULT(WORD wcode)
    {
        return wcode >= 0xFE00 ? static_cast<HRESULT>(0x8004FFFFu)
                               : static_cast<HRESULT>(0x80040200u + wcode);
    }

private:
    HRESULT m_hr;
    IErrorInfoPtr m_info;
};

[[noreturn]] inline void _com_raise_error(HRESULT hr, IErrorInfoPtr info = nullptr)
{
    throw _com_error(hr, std::move(info));
}

[[noreturn]] inline void _com_issue_error(HRESULT hr)
{
    _com_raise_error(hr);
}

// Raises hr with the calling thread's pending error information (consumed).
[[noreturn]] inline void _com_issue_errorex(HRESULT hr)
{
    IErrorInfoPtr info;
    GetErrorInfo(0, &info);
    _com_raise_error(hr, std::move(info));
}

// Raises hr after a failed call through the interface iid of object: with the
// calling thread's pending error information when the object's
// ISupportErrorInfo says that interface leaves some, else without it. The
// pending information is consumed either way, so it cannot be mistaken for
// that of a later failure.
[[noreturn]] inline void _com_issue_errorex(HRESULT hr, IUnknown* object, REFIID iid)
{
    IErrorInfoPtr info;
    GetErrorInfo(0, &info);
    bool vouched = false;
    void* support = nullptr;
    if (object != nullptr && SUCCEEDED(object->QueryInterface(IID_ISupportErrorInfo, &support)))
    {
        auto* supportErrorInfo = static_cast<ISupportErrorInfo*>(support);
        vouched = supportErrorInfo->InterfaceSupportsErrorInfo(iid) == S_OK;
        supportErrorInfo->Release();
    }
    _com_raise_error(hr, vouched ? std::move(info) : nullptr);
}
