#include "platform/com/ComServer.h"

#include "platform/com/Registration.h"

#include <dlfcn.h>

HRESULT ReportComError(REFCLSID clsid, const QString& description, HRESULT hr, REFGUID guid)
{
    QString source;
    ProgIDFromCLSID(clsid, &source);
    SetErrorInfo(0, std::make_shared<const IErrorInfo>(description, source, guid));
    return hr;
}

void KeepModuleLoaded(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return;
    // A second reference that is never given back, to a library marked
    // never to be unloaded.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
