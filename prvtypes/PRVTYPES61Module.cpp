// The entry points of the in-process component PRVTYPES61, which serves the
// one class ProviderTypes61 (prvtypes/ProviderTypes61.h): its class factory,
// its registration under the user's classes tree with this library's own
// absolute path, DllCanUnloadNow from the module's lock count, and Display,
// which shows the "OLE DB Provider Types" dialog on the caller's connection.
#include "prvtypes/ProviderTypes61.h"

#include "common/ErrorText.h"
#include "platform/com/ServerExports.h"
#include "platform/shell/FileVersion.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "prvtypes/ProviderTypesDlg.h"

#include <exception>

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
                    CWaitCursor wait;
                    hr = dialog.Load();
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
