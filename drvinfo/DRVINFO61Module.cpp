// The entry points of the in-process component DRVINFO61, which serves the
// one class ODBCDriverInfo61 (drvinfo/ODBCDriverInfo61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, DllCanUnloadNow from the module's lock count, and the
// display call behind both of the class's methods.
#include "drvinfo/ODBCDriverInfo61.h"

#include "drvinfo/DbErrorText.h"
#include "drvinfo/DriverInfoPages.h"
#include "drvinfo/DriverInfoSource.h"
#include "drvinfo/MyPropertySheet.h"
#include "platform/com/ServerExports.h"
#include "platform/registry/Registry.h"
#include "platform/shell/FileVersion.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>
#include <memory>

OV_DECLARE_FILE_VERSION("6.1.9.71");

namespace
{

CComServerModule g_module;

// Where the Functions page's scalar-functions label leads when the caller
// gives no link: a web search for the ODBC appendix on scalar functions.
const QString kDefaultScalarFunctionsLink =
    QStringLiteral("https://www.bing.com/search?q=ODBC+Appendix+E+Scalar+Functions");

// The host edition's "Explorer Theme" setting: 1 unless the host is one of
// the two editions and its REG_DWORD value says otherwise. This platform
// always counts as Vista or later.
int ExplorerTheme()
{
    const QString host = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString key;
    if (host.compare(QLatin1String("OVADO61"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral(
            "Software\\Velkora\\Orvane (using ADO) 6.1\\Options\\Environment\\Other");
    else if (host.compare(QLatin1String("OVODBC61"), Qt::CaseInsensitive) == 0)
        key = QStringLiteral(
            "Software\\Velkora\\Orvane (using ODBC) 6.1\\Options\\Environment\\Other");
    int theme = 1;
    CRegKey settings;
    DWORD value = 0;
    if (!key.isEmpty() && settings.Open(HKEY_CURRENT_USER, key, KEY_READ) == ERROR_SUCCESS &&
        settings.QueryDWORDValue(QStringLiteral("Explorer Theme"), value) == ERROR_SUCCESS)
        theme = static_cast<int>(value);
    return theme;
}

// The error information outlives this library, which the caller may unload
// before it reads the texts: they must not point into the library's own
// constant data, as literal QStrings do.
HRESULT ReportError(const QString& description)
{
    return ReportComError(CLSID_ODBCDriverInfo61,
                          QString(description.constData(), description.size()));
}

// A read of the driver's information that was given up: the user's cancel
// ends the display quietly, as a cancelled connect does; the bound is told.
HRESULT GivenUpResult(bool bCanceled, int nMilliseconds)
{
    if (bCanceled)
        return S_OK;
    return ReportError(QStringLiteral("The data source did not answer within %1 seconds.")
                           .arg((nMilliseconds + 999) / 1000));
}

HRESULT GivenUpResult(const ADODB::DriverCallAnswer& answer, int nMilliseconds)
{
    return GivenUpResult(answer.canceled, nMilliseconds);
}

class CODBCDriverInfo61 final
    : public CComObjectRoot<IODBCDriverInfo61, ISupportErrorInfoImpl<IODBCDriverInfo61>>
{
public:
    explicit CODBCDriverInfo61(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Display(const QString& bstrConnectString, const QString& bstrInitialCatalog,
                    LONG bLoadCursorLib) override
    {
        return DoDisplay(QString(), bstrConnectString, bstrInitialCatalog, bLoadCursorLib);
    }

    HRESULT Display1(const QString& bstrConnectString, const QString& bstrInitialCatalog,
                     LONG bLoadCursorLib, const QString& bstrScalarFuncsLink) override
    {
        return DoDisplay(bstrScalarFuncsLink, bstrConnectString, bstrInitialCatalog,
                         bLoadCursorLib);
    }

private:
    HRESULT DoDisplay(const QString& link, const QString& connectString,
                      const QString& initialCatalog, LONG bLoadCursorLib)
    {
        try
        {
            CWaitCursor wait;
            unsigned options = bLoadCursorLib != 0 ? unsigned{ADODB::CDatabase::useCursorLib} : 0u;
            // The program's own readme link means the caller wants no prompt:
            // a string that lacks something fails at once.
            if (link.toLower().contains(QLatin1String("readme.htm#scalar_functions")))
                options |= ADODB::CDatabase::noOdbcDialog;
            auto database = std::make_shared<ADODB::CDatabase>();
            const bool opened =
                connectString.isNull()
                    ? database->OpenEx(
                          QStringLiteral("ODBC;"),
                          bLoadCursorLib != 0 ? unsigned{ADODB::CDatabase::useCursorLib} : 0u)
                    : database->OpenEx(connectString, options);
            if (!opened)
                return S_OK;
            // What the driver is asked is asked off this thread, within the
            // bound of the program's own calls (this connection has no login
            // time-out of its own).
            const int bound = ADODB::OwnCallBoundMilliseconds(0);
            if (!initialCatalog.isEmpty())
            {
                // A catalog the driver rejects leaves its default one.
                const ADODB::DriverCallAnswer answer = ADODB::CallDriverWaiting(
                    [database, initialCatalog]
                    {
                        SQLSetConnectAttrW(database->m_hdbc, SQL_ATTR_CURRENT_CATALOG,
                                           const_cast<ushort*>(initialCatalog.utf16()), SQL_NTS);
                    },
                    bound);
                if (!answer.returned)
                {
                    // The call and the close run this library's code.
                    KeepModuleLoaded(&g_module);
                    ADODB::AfterDriverCall(answer, [database] { database->Close(); });
                    return GivenUpResult(answer, bound);
                }
            }
            // Each page's answer is read once and kept; the source alone
            // holds the connection, and closes it off this thread.
            COwnCallInfoSource source(std::move(database), bound);
            const bool bVistaOrLater = true;
            const int nExplorerTheme = ExplorerTheme();

            CMyPropertySheet sheet;
            sheet.m_bLoadCursorLib = bLoadCursorLib;
            sheet.m_pDatabase = &source;
            AddDriverInfoPages(sheet, &source,
                               {link.isEmpty() ? kDefaultScalarFunctionsLink : link, bVistaOrLater,
                                nExplorerTheme});
            ui::RunDialogModal(sheet, QStringLiteral("CMyPropertySheet"),
                               QStringLiteral("ODBC Driver Information"));
            if (source.GivenUp())
                return GivenUpResult(source.Canceled(), source.BoundMilliseconds());
            return S_OK;
        }
        catch (const ADODB::CDBException& e)
        {
            return ReportError(DbExceptionText(e));
        }
        catch (const std::exception& e)
        {
            const QString what = QString::fromLocal8Bit(e.what()).trimmed();
            return ReportError(what.isEmpty() ? QStringLiteral("An unknown error has occurred.")
                                              : what);
        }
        catch (...)
        {
            return ReportError(QStringLiteral("An unknown error has occurred."));
        }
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
    registration.typeLib = LIBID_DRVINFO61Lib;
    registration.programmable = true;
    return registration;
}

} // namespace

OV_INPROC_SERVER_EXPORTS(CODBCDriverInfo61, CLSID_ODBCDriverInfo61, g_module, Registration)
