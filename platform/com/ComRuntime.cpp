/*
 * Keeps a count of initialisations per thread and turns class ids into live objects through the
 * shared table of loaded server libraries. A creation goes from CoCreateInstance to
 * CoGetClassObject, which checks the thread's count, clears its pending error information, finds
 * the library path in the registration and asks the table for the class factory. Registration
 * takes a separate path: it opens the library directly and calls one named export. Failures travel
 * back as HRESULTs, with the reason either in the thread's error information or in the caller's
 * errorText.
 */
#include "platform/com/ComRuntime.h"

#include "platform/com/ErrorInfo.h"
#include "platform/com/LastError.h"
#include "platform/com/Registration.h"
#include "platform/com/detail/ServerLibraries.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Zero means that this thread may not create objects; CoUninitialize never takes it below zero.
thread_local int t_initializations = 0;

// Leaves the reason a library could not serve on the calling thread, so the
// caller's exception carries it.
void SetLoadErrorInfo(const QString& libraryPath, const QString& errorText)
{
    SetErrorInfo(0, std::make_shared<const IErrorInfo>(errorText, libraryPath));
}

HRESULT CallRegistrationEntry(const QString& libraryPath, const char* entryName, QString* errorText)
{
    QString text;
    com_detail::LibraryHandle library;
    HRESULT hr = com_detail::OpenServerLibrary(libraryPath, &library, &text);
    if (SUCCEEDED(hr))
    {
        const auto entry = reinterpret_cast<LPFNREGISTERSERVER>(library.Symbol(entryName));
        if (entry == nullptr)
        {
            hr = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
            text = QStringLiteral("The component library '%1' does not export %2.")
                       .arg(libraryPath, QLatin1String(entryName));
        }
        else if (hr = entry(); FAILED(hr))
        {
            // The three-argument arg() substitutes in one pass, so a '%3' inside the path is left
            // alone. The cast to unsigned keeps a minus sign out: E_FAIL prints as 0x80004005.
            text = QStringLiteral("%1 in '%2' failed with 0x%3.")
                       .arg(QLatin1String(entryName), libraryPath,
                            QStringLiteral("%1").arg(static_cast<std::uint32_t>(hr), 8, 16,
                                                     QLatin1Char('0')));
        }
    }
    // Written on success too, so that a caller reusing its string does not keep an earlier
    // failure's text.
    if (errorText != nullptr)
        *errorText = FAILED(hr) ? text : QString();
    return hr;
}

} // namespace

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void* /*reserved*/, DWORD /*coInit*/)
{
    // The test sees the count before the increment: 0 gives S_OK, 1 gives S_FALSE. Both are
    // success codes, so each call needs its own CoUninitialize.
    return t_initializations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // A surplus call is ignored. At -1, the next CoInitialize would only bring the count back to 0
    // and creation would still be refused.
    if (t_initializations > 0)
        --t_initializations;
}

HRESULT OleInitialize(void* reserved)
{
    return CoInitialize(reserved);
}

void OleUninitialize()
{
    CoUninitialize();
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* /*serverInfo*/, REFIID iid,
                         void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (t_initializations == 0)
        return CO_E_NOTINITIALIZED;
    // Comes before the lookup and the load, so that information found after a failure cannot stem
    // from an earlier call.
    SetErrorInfo(0, nullptr);
    // CLSCTX_ALL (0x17) contains the in-process bit and passes; CLSCTX_LOCAL_SERVER (0x4) alone
    // does not.
    if ((clsContext & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    QString libraryPath;
    if (const HRESULT hr = GetInprocServerPath(clsid, &libraryPath); FAILED(hr))
        return hr;
    QString errorText;
    const HRESULT hr = com_detail::LoadedServers::Instance().GetClassObject(libraryPath, clsid, iid,
                                                                            object, &errorText);
    // Without a text, whatever was left pending since the clearing above stays in place.
    if (FAILED(hr) && !errorText.isEmpty())
        SetLoadErrorInfo(libraryPath, errorText);
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID iid,
                         void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    void* factoryObject = nullptr;
    if (const HRESULT hr =
            CoGetClassObject(clsid, clsContext, nullptr, IID_IClassFactory, &factoryObject);
        FAILED(hr))
        return hr;
    auto* factory = static_cast<IClassFactory*>(factoryObject);
    const HRESULT hr = factory->CreateInstance(outer, iid, object);
    // The factory is needed for this one call only, so its reference is dropped whether or not an
    // object was made.
    factory->Release();
    return hr;
}

HRESULT OleRun(IUnknown* object)
{
    return object != nullptr ? S_OK : E_INVALIDARG;
}

void CoFreeUnusedLibraries()
{
    com_detail::LoadedServers::Instance().FreeUnused();
}

void CoFreeUnusedLibrariesEx(DWORD /*unloadDelay*/, DWORD /*reserved*/)
{
    CoFreeUnusedLibraries();
}

bool IsTrustedServerLibrary(const QString& libraryPath, QString* errorText)
{
    QString text;
    const bool trusted = SUCCEEDED(com_detail::CheckServerLibrary(libraryPath, &text));
    if (errorText != nullptr)
        *errorText = text;
    return trusted;
}

QString FindServerLibrary(const QString& fileName, const QStringList& folders)
{
    // A slash could lead out of the folder being searched; "." and ".." hold none and need their
    // own test.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == u"." || fileName == u"..")
        return {};
    for (const QString& folder : folders)
    {
        if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
            continue;
        const QFileInfo candidate(QDir(folder), fileName);
        if (candidate.isFile())
            return QDir::cleanPath(candidate.absoluteFilePath());
    }
    return {};
}

HRESULT LoadLibraryAndRegister(const QString& libraryPath, QString* errorText)
{
    return CallRegistrationEntry(libraryPath, kDllRegisterServer, errorText);
}

HRESULT LoadLibraryAndUnregister(const QString& libraryPath, QString* errorText)
{
    return CallRegistrationEntry(libraryPath, kDllUnregisterServer, errorText);
}
