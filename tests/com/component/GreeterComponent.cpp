// A tiny in-process component library for the tests: one class, the
// greeter, with the four exports every component library has.
#include "tests/com/component/Greeter.h"

#include "platform/com/ComServer.h"
#include "platform/com/Registration.h"

namespace
{

CComServerModule g_module;

class CGreeter final : public CComObjectRoot<IGreeter, ISupportErrorInfoImpl<IGreeter>>
{
public:
    explicit CGreeter(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Greet(const QString& name, QString* greeting) override
    {
        if (greeting == nullptr)
            return E_POINTER;
        *greeting = QStringLiteral("Hello, %1!").arg(name);
        return S_OK;
    }

    HRESULT Fail(const QString& reason) override { return ReportComError(CLSID_Greeter, reason); }
};

InprocServerRegistration Registration()
{
    InprocServerRegistration registration;
    registration.clsid = CLSID_Greeter;
    registration.progId = QString::fromLatin1(kGreeterProgId);
    registration.versionIndependentProgId = QString::fromLatin1(kGreeterVersionIndependentProgId);
    registration.description = QString::fromLatin1(kGreeterDescription);
    registration.libraryPath = ModulePathOf(&g_module);
    registration.appId = APPID_Greeter;
    registration.appName = QStringLiteral("OVTESTGREETER");
    return registration;
}

} // namespace

extern "C"
{

    __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                     void** object)
    {
        return GetClassObject<CGreeter>(g_module, CLSID_Greeter, clsid, iid, object);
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
