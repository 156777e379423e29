// The entry points of the in-process component PRVTYPES61, which serves the
// one class ProviderTypes61 (prvtypes/ProviderTypes61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, and DllCanUnloadNow from the module's lock count.
#include "prvtypes/ProviderTypes61.h"

#include "platform/com/ComServer.h"
#include "platform/com/Registration.h"
#include "platform/shell/FileVersion.h"

OV_DECLARE_FILE_VERSION("6.1.0.0");

namespace
{

CComServerModule g_module;

class CProviderTypes61 final
    : public CComObjectRoot<IProviderTypes61, ISupportErrorInfoImpl<IProviderTypes61>>
{
public:
    explicit CProviderTypes61(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Display(const ADODB::ConnectionPtr& pConn) override
    {
        if (!pConn)
            return E_POINTER;
        return ReportComError(
            CLSID_ProviderTypes61,
            QStringLiteral("The OLE DB provider types viewer is not available yet."), E_NOTIMPL);
    }
};

InprocServerRegistration Registration()
{
    InprocServerRegistration registration;
    registration.clsid = CLSID_ProviderTypes61;
    registration.progId = QString::fromLatin1(kPrvTypesVersionProgId);
    registration.versionIndependentProgId = QString::fromLatin1(kPrvTypesProgId);
    registration.description = QString::fromLatin1(kPrvTypesClassName);
    registration.libraryPath = ModulePathOf(&g_module);
    registration.appId = APPID_PRVTYPES61;
    registration.appName = QStringLiteral("PRVTYPES61");
    return registration;
}

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                     void** object)
    {
        return GetClassObject<CProviderTypes61>(g_module, CLSID_ProviderTypes61, clsid, iid,
                                                object);
    }

    __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
    {
        return g_module.CanUnloadNow();
    }

    __attribute__((visibility("default"))) HRESULT DllRegisterServer()
    {
        return RegisterInprocServer(Registration());
    }

    __attribute__((visibility("default"))) HRESULT DllUnregisterServer()
    {
        return UnregisterInprocServer(Registration());
    }
}
