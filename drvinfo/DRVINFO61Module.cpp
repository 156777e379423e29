// The entry points of the in-process component DRVINFO61, the ODBC driver information viewer.
// The component's class is not served yet: class requests answer
// CLASS_E_CLASSNOTAVAILABLE and registration answers E_NOTIMPL, so callers
// take their failure paths; the library exists so that the program's check
// of its companion files finds it.
#include "platform/com/ComTypes.h"
#include "platform/shell/FileVersion.h"
#include "platform/com/Guid.h"

OV_DECLARE_FILE_VERSION("6.1.0.0");

extern "C"
{
__attribute__((visibility("default"))) HRESULT DllGetClassObject(const CLSID* /*clsid*/,
                                                                 const IID* /*iid*/, void** object)
{
    if (object)
        *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return S_OK; }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() { return E_NOTIMPL; }

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return E_NOTIMPL; }
}
