// The server libraries this process has loaded for object creation, and the
// checks a library file passes before it is loaded. Private to platform/com:
// use ComRuntime.h.
//
// One recursive lock guards the table; the libraries' DllGetClassObject and
// DllCanUnloadNow run under it, so a library cannot be unloaded between
// handing out its class object and that object taking its module lock, and an
// entry point that creates objects of another library still gets through.
#pragma once

#include "platform/com/ComRuntime.h"

#include <QString>

#include <mutex>
#include <vector>

namespace com_detail
{

// S_OK when the file may be loaded; otherwise the failure code of
// ComRuntime.h with a sentence saying why.
HRESULT CheckServerLibrary(const QString& libraryPath, QString* errorText);

// A dlopen handle that closes itself.
class LibraryHandle
{
public:
    LibraryHandle() = default;
    explicit LibraryHandle(void* handle) : m_handle(handle) {}
    ~LibraryHandle();
    LibraryHandle(const LibraryHandle&) = delete;
    LibraryHandle& operator=(const LibraryHandle&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    // Closes the handle held, if any, and takes the given one.
    void Reset(void* handle);
    void* Symbol(const char* name) const;
    // Hands the handle over; the caller closes it.
    void* Detach();

private:
    void* m_handle = nullptr;
};

// Checks and loads a library by its absolute path (RTLD_NOW | RTLD_LOCAL).
// S_OK with an open handle, or a failure code with a sentence.
HRESULT OpenServerLibrary(const QString& libraryPath, LibraryHandle* handle, QString* errorText);

class LoadedServers
{
public:
    static LoadedServers& Instance();

    // Loads the library when it is not loaded yet and asks its
    // DllGetClassObject for the class object.
    HRESULT GetClassObject(const QString& libraryPath, REFCLSID clsid, REFIID iid, void** object,
                           QString* errorText);

    // Unloads the libraries whose DllCanUnloadNow answers S_OK.
    void FreeUnused();

private:
    LoadedServers() = default;

    struct Entry
    {
        QString path;
        void* handle = nullptr; // closed only by FreeUnused, never at exit
        LPFNGETCLASSOBJECT getClassObject = nullptr;
        LPFNCANUNLOADNOW canUnloadNow = nullptr;
    };

    std::recursive_mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace com_detail
