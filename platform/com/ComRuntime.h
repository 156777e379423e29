// The COM runtime in place: per-thread initialisation, creating objects of
// registered in-process servers, running them, and loading, registering
// and unloading server libraries.
//
// Creation reads CLSID\{...}\InprocServer32 (Registration.h) and loads that
// library with dlopen by its absolute path only: a relative path, a file that
// is not a regular file owned by the user or root, a world-writable file, or
// a file in a world-writable folder without the sticky bit is refused, and
// nothing is ever looked up in the current folder. A loaded library stays
// loaded until CoFreeUnusedLibraries finds that its DllCanUnloadNow answers
// S_OK; a library without that export stays for the life of the process, and
// libraries still loaded at exit are left to the system, since objects may
// outlive any table of ours.
//
// Creation first clears the calling thread's pending error information; a
// failure to load then leaves new information (source: the library path;
// description: why, with the loader's own text), which the caller's
// _com_issue_errorex turns into the exception's texts.
//
// Threads: every thread calls CoInitialize (or OleInitialize) before it
// creates objects, and CoUninitialize as often when it is done; creation on
// a thread that has not done so answers CO_E_NOTINITIALIZED. Objects are
// called directly on the caller's thread, whatever their threading model.
// The table of loaded libraries has one lock, so any thread may create objects
// and free libraries; a library's DllGetClassObject and DllCanUnloadNow run
// under that lock, so they must not wait for another thread that creates
// objects. Nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/Guid.h"
#include "platform/com/Unknown.h"

#include <QString>
#include <QStringList>

// Class contexts, numbered as on Windows. Only in-process servers exist here;
// the other contexts are accepted and never match.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr DWORD CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// The C entry points a server library exports, by these names.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();
inline constexpr const char* kDllGetClassObject = "DllGetClassObject";
inline constexpr const char* kDllCanUnloadNow = "DllCanUnloadNow";
inline constexpr const char* kDllRegisterServer = "DllRegisterServer";
inline constexpr const char* kDllUnregisterServer = "DllUnregisterServer";

// Counts the calling thread's initialisations: S_OK for the first, S_FALSE
// for each further one. The threading model argument is accepted and not
// enforced.
HRESULT CoInitialize(void* reserved = nullptr);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
HRESULT OleInitialize(void* reserved = nullptr);
void OleUninitialize();

// Initialises COM for the calling thread for the guard's lifetime.
class CComInitializer
{
public:
    CComInitializer() : m_hr(CoInitialize()) {}
    ~CComInitializer()
    {
        if (SUCCEEDED(m_hr))
            CoUninitialize();
    }
    CComInitializer(const CComInitializer&) = delete;
    CComInitializer& operator=(const CComInitializer&) = delete;

    HRESULT Result() const { return m_hr; }

private:
    HRESULT m_hr;
};

// The class factory (or another interface of the class object) of a
// registered class. REGDB_E_CLASSNOTREG when no in-process server is
// registered for it (or the context excludes in-process servers);
// E_ACCESSDENIED for a library file refused as unsafe;
// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND) for a missing file or a relative
// path; CO_E_ERRORINDLL when the file cannot be loaded or lacks
// DllGetClassObject; otherwise what the library's DllGetClassObject answers.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD clsContext, void* serverInfo, REFIID iid,
                         void** object);

// Makes an object of a registered class through its class factory and
// queries it for iid. Failures as CoGetClassObject, then as the factory's
// CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD clsContext, REFIID iid,
                         void** object);

// Puts an object into its running state: in-process objects always are.
// E_INVALIDARG for a null object.
HRESULT OleRun(IUnknown* object);

// Asks every loaded server library whether it may be unloaded and unloads
// those answering S_OK. The delay is not kept: unloading happens at once.
void CoFreeUnusedLibraries();
void CoFreeUnusedLibrariesEx(DWORD unloadDelay, DWORD reserved);

// Whether a file may be loaded as a server library (the rules above); false
// with a sentence saying why.
bool IsTrustedServerLibrary(const QString& libraryPath, QString* errorText);

// The first of the folders holding the file name, as an absolute path, or
// empty. Relative folders and empty entries are skipped, so the current
// folder is never searched; the file name must be a bare name.
QString FindServerLibrary(const QString& fileName, const QStringList& folders);

// Loads a trusted library by its absolute path, calls its DllRegisterServer
// (or DllUnregisterServer) and unloads it again (it stays loaded when objects
// of it are alive). The library's own result, or as CoGetClassObject for a
// file that cannot be loaded, or HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)
// when it lacks the export. errorText (may be null) says why in a sentence
// whenever the result is a failure.
HRESULT LoadLibraryAndRegister(const QString& libraryPath, QString* errorText = nullptr);
HRESULT LoadLibraryAndUnregister(const QString& libraryPath, QString* errorText = nullptr);
