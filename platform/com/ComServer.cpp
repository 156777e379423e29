#include "platform/com/ComServer.h"

#include "platform/com/Registration.h"

HRESULT ReportComError(REFCLSID clsid, const QString& description, HRESULT hr, REFGUID guid)
{
    QString source;
    ProgIDFromCLSID(clsid, &source);
    SetErrorInfo(0, std::make_shared<const IErrorInfo>(description, source, guid));
    return hr;
}
