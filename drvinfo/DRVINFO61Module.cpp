// The entry points of the in-process component DRVINFO61, which serves the
// one class ODBCDriverInfo61 (drvinfo/ODBCDriverInfo61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, and DllCanUnloadNow from the module's lock count.
#include "drvinfo/ODBCDriverInfo61.h"

#include "platform/com/ServerExports.h"
#include "platform/shell/FileVersion.h"

OV_DECLARE_FILE_VERSION("6.1.0.0");

namespace
{

CComServerModule g_module;

class CODBCDriverInfo61 final
    : public CComObjectRoot<IODBCDriverInfo61, ISupportErrorInfoImpl<IODBCDriverInfo61>>
{
public:
    explicit CODBCDriverInfo61(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Display(const QString& bstrConnectString, const QString& bstrInitialCatalog,
                    LONG bLoadCursorLib) override
    {
        return Display1(bstrConnectString, bstrInitialCatalog, bLoadCursorLib, QString());
    }

    HRESULT Display1(const QString& /*bstrConnectString*/, const QString& /*bstrInitialCatalog*/,
                     LONG /*bLoadCursorLib*/, const QString& /*bstrScalarFuncsLink*/) override
    {
        return ReportComError(CLSID_ODBCDriverInfo61,
                              QStringLiteral("The ODBC driver information viewer is not "
                                             "available yet."),
                              E_NOTIMPL);
    }
};

InprocServerRegistration Registration()
{
    InprocServerRegistration registration;
    registration.clsid = CLSID_ODBCDriverInfo61;
    registration.progId = QString::fromLatin1(kDrvInfoVersionProgId);
    registration.versionIndependentProgId = QString::fromLatin1(kDrvInfoProgId);
    registration.description = QString::fromLatin1(kDrvInfoClassName);
    registration.libraryPath = ModulePathOf(&g_module);
    registration.appId = APPID_DRVINFO61;
    registration.appName = QStringLiteral("DRVINFO61");
    return registration;
}

} // namespace

OV_INPROC_SERVER_EXPORTS(CODBCDriverInfo61, CLSID_ODBCDriverInfo61, g_module, Registration)
