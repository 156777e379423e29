// The entry points of the in-process component PRVTYPES61, which serves the
// one class ProviderTypes61 (prvtypes/ProviderTypes61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, DllCanUnloadNow from the module's lock count, and Display,
// which shows the "OLE DB Provider Types" dialog on the caller's connection.
#include "prvtypes/ProviderTypes61.h"

#include "common/ErrorText.h"
#include "platform/ado/DriverCall.h"
#include "platform/com/ServerExports.h"
#include "platform/shell/FileVersion.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "prvtypes/ProviderTypesDlg.h"

#include <exception>
#include <map>
#include <memory>

OV_DECLARE_FILE_VERSION("6.1.0.0");

namespace
{

CComServerModule g_module;

// The error information outlives this library, which the caller may unload
// before it reads the texts: they must not point into the library's own
// constant data, as literal QStrings do.
HRESULT ReportError(const QString& description)
{
    return ReportComError(CLSID_ProviderTypes61,
                          QString(description.constData(), description.size()));
}

// The read missed its bound or its wait was cancelled: the connection is
// given up whole (the read keeps it inside the driver); the caller, told by
// the result, leaves the window disconnected and says so.
HRESULT GiveUp(const ADODB::ConnectionPtr& connection, bool bCanceled, int nMilliseconds)
{
    // The read goes on in this library's code.
    KeepModuleLoaded(&g_module);
    connection->GiveUp();
    if (bCanceled)
        return ReportComError(CLSID_ProviderTypes61,
                              QStringLiteral("The wait for the data source was canceled."),
                              kProviderTypesCanceled);
    return ReportComError(CLSID_ProviderTypes61,
                          QStringLiteral("The data source did not answer within %1 seconds.")
                              .arg((nMilliseconds + 999) / 1000),
                          kProviderTypesTimedOut);
}

class CProviderTypes61 final
    : public CComObjectRoot<IProviderTypes61, ISupportErrorInfoImpl<IProviderTypes61>>
{
public:
    explicit CProviderTypes61(CComServerModule& module) : CComObjectRoot(module) {}

    HRESULT Display(const ADODB::ConnectionPtr& pConn) override
    {
        if (!pConn)
            return E_POINTER;
        try
        {
            HRESULT hr = S_OK;
            {
                CProviderTypesDlg dialog;
                // The dialog's own reference, given back when its window
                // closes or, at the latest, when it is destroyed.
                dialog.m_pConnection = pConn;
                {
                    // The rowset is read off this thread, within the bound
                    // of the program's own calls on the connection, while
                    // the caller's windows go on (after a moment with a
                    // progress window and its Cancel). The dialog is not
                    // shown meanwhile: the read fills its map alone.
                    const int bound = ADODB::OwnCallBoundMilliseconds(pConn->LoginTimeout());
                    const ADODB::DriverWaitNote note("the database driver reading a schema rowset");
                    // What the read fills is its own: a read given up
                    // goes on after this call has returned.
                    auto types = std::make_shared<std::map<QString, ProviderTypeRecord>>();
                    auto result = std::make_shared<HRESULT>(S_OK);
                    const ADODB::DriverCallAnswer answer = ADODB::CallDriverWaiting(
                        [types, result, pConn]
                        { *result = CProviderTypesDlg::ReadTypes(pConn, *types); },
                        bound);
                    if (!answer.returned)
                        return GiveUp(pConn, answer.canceled, bound);
                    if (answer.error)
                        std::rethrow_exception(answer.error);
                    hr = *result;
                    dialog.m_mapTypes = std::move(*types);
                }
                ui::RunDialogModal(dialog, QStringLiteral("CProviderTypesDlg"),
                                   dialog.windowTitle());
            }
            return hr;
        }
        catch (const _com_error& e)
        {
            QString text = GetAdoErrorsText(pConn);
            if (text.isEmpty())
                text = GetComErrorText(e);
            return ReportError(text);
        }
        catch (const std::exception& e)
        {
            const QString what = QString::fromLocal8Bit(e.what()).trimmed();
            return ReportError(what.isEmpty() ? QStringLiteral("An unknown error has occurred.")
                                              : what);
        }
        catch (...)
        {
            QString text = GetLastErrorText();
            if (text.isEmpty())
                text = QStringLiteral("An unknown error has occurred.");
            return ReportError(text);
        }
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
