// The entry points of the in-process component PRVTYPES61, which serves the
// one class ProviderTypes61 (prvtypes/ProviderTypes61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, and DllCanUnloadNow from the module's lock count.
#include "prvtypes/ProviderTypes61.h"

#include "platform/com/ServerExports.h"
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

OV_INPROC_SERVER_EXPORTS(CProviderTypes61, CLSID_ProviderTypes61, g_module, Registration)
