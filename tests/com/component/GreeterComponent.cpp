// A tiny in-process component library for the tests: one class, the
// greeter, with the four exports every component library has.
#include "tests/com/component/Greeter.h"

#include "platform/com/ServerExports.h"

namespace
{

// Shared by the objects and the exports of this library. Registration() also uses its address to
// find the library file.
CComServerModule g_module;

class CGreeter final : public CComObjectRoot<IGreeter, ISupportErrorInfoImpl<IGreeter>>
{
public:
    explicit CGreeter(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Greet(const QString& name, QString* greeting) override
    {
        // Checked before the write below, so a null output gives an error code and not a crash.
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
    // The address of an object inside this library yields the path of the library, where one from
    // the host program would name the program.
    registration.libraryPath = ModulePathOf(&g_module);
    registration.appId = APPID_Greeter;
    registration.appName = QStringLiteral("OVTESTGREETER");
    return registration;
}

} // namespace

// Registration is passed as a function and builds its data when called.
OV_INPROC_SERVER_EXPORTS(CGreeter, CLSID_Greeter, g_module, Registration)
