/*
 * Checks, loads, remembers and unloads the shared libraries that serve component classes. A
 * request for a class object looks its library up by path in one process-wide table; on a miss the
 * file is checked, opened and its entry points are resolved before it gets an entry, and then the
 * library's own function answers. FreeUnused walks the same table and closes the libraries that
 * say they can go. One recursive lock covers both paths, and a failure comes back as an HRESULT
 * with a sentence for callers that want one.
 */
#include "platform/com/detail/ServerLibraries.h"

#include "platform/com/LastError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace com_detail
{

namespace
{

// dlerror hands out its pending message once and clears it, so this must follow the failed call
// directly; a second call would give an empty text.
QString LoaderError()
{
    const char* text = dlerror();
    return text != nullptr ? QString::fromLocal8Bit(text) : QString();
}

HRESULT Refuse(HRESULT hr, QString* errorText, const QString& text)
{
    if (errorText != nullptr)
        *errorText = text;
    return hr;
}

} // namespace

// The first check to fail decides the code: ERROR_MOD_NOT_FOUND for a path that is relative or
// cannot be examined, E_ACCESSDENIED for a wrong file type, owner or permission.
HRESULT CheckServerLibrary(const QString& libraryPath, QString* errorText)
{
    if (libraryPath.isEmpty() || !QDir::isAbsolutePath(libraryPath))
        return Refuse(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), errorText,
                      QStringLiteral("The component library path '%1' is not absolute; "
                                     "components are loaded by absolute path only.")
                          .arg(libraryPath));
    const QByteArray path = QFile::encodeName(libraryPath);
    struct stat file
    {
    };
    if (::stat(path.constData(), &file) != 0)
        return Refuse(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), errorText,
                      QStringLiteral("The component library '%1' cannot be found: %2.")
                          .arg(libraryPath, QString::fromLocal8Bit(strerror(errno))));
    if (!S_ISREG(file.st_mode))
        return Refuse(
            E_ACCESSDENIED, errorText,
            QStringLiteral("The component library '%1' is not a regular file.").arg(libraryPath));
    // The effective user's own files and root's pass, so libraries installed for the whole system
    // load too.
    if (file.st_uid != ::geteuid() && file.st_uid != 0)
        return Refuse(
            E_ACCESSDENIED, errorText,
            QStringLiteral("The component library '%1' belongs to another user.").arg(libraryPath));
    if ((file.st_mode & S_IWOTH) != 0)
        return Refuse(E_ACCESSDENIED, errorText,
                      QStringLiteral("The component library '%1' may be changed by every user.")
                          .arg(libraryPath));
    // Anyone may swap files in a world-writable folder unless its sticky bit
    // keeps them to their own.
    const QByteArray folderPath = QFile::encodeName(QFileInfo(libraryPath).absolutePath());
    struct stat folder
    {
    };
    // A folder of mode 0777 is refused while one of 1777 passes; a folder that cannot be examined
    // is refused as well.
    if (::stat(folderPath.constData(), &folder) != 0 ||
        ((folder.st_mode & S_IWOTH) != 0 && (folder.st_mode & S_ISVTX) == 0))
        return Refuse(E_ACCESSDENIED, errorText,
                      QStringLiteral("The component library '%1' lies in a folder that every "
                                     "user may change.")
                          .arg(libraryPath));
    return S_OK;
}

LibraryHandle::~LibraryHandle()
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
}

void LibraryHandle::Reset(void* handle)
{
    if (m_handle != nullptr)
        ::dlclose(m_handle);
    m_handle = handle;
}

void* LibraryHandle::Symbol(const char* name) const
{
    return m_handle != nullptr ? ::dlsym(m_handle, name) : nullptr;
}

void* LibraryHandle::Detach()
{
    return std::exchange(m_handle, nullptr);
}

// The handle must not be null. It changes only on success, when whatever it held before is closed.
HRESULT OpenServerLibrary(const QString& libraryPath, LibraryHandle* handle, QString* errorText)
{
    if (const HRESULT hr = CheckServerLibrary(libraryPath, errorText); FAILED(hr))
        return hr;
    // Clears an older message, so that LoaderError reports this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the equally named entry points of different libraries apart.
    void* opened = ::dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr)
        return Refuse(CO_E_ERRORINDLL, errorText,
                      QStringLiteral("The component library '%1' cannot be loaded: %2")
                          .arg(libraryPath, LoaderError()));
    handle->Reset(opened);
    return S_OK;
}

LoadedServers& LoadedServers::Instance()
{
    static LoadedServers instance;
    return instance;
}

// Paths are compared as text, so two spellings of one file get two entries, each with its own
// dlopen count.
HRESULT LoadedServers::GetClassObject(const QString& libraryPath, REFCLSID clsid, REFIID iid,
                                      void** object, QString* errorText)
{
    std::lock_guard guard(m_lock);
    std::size_t index = 0;
    while (index < m_entries.size() && m_entries[index].path != libraryPath)
        ++index;
    if (index == m_entries.size())
    {
        // Owns the library until the entry is made, so the early returns below close it again.
        LibraryHandle handle;
        if (const HRESULT hr = OpenServerLibrary(libraryPath, &handle, errorText); FAILED(hr))
            return hr;
        const auto getClassObject =
            reinterpret_cast<LPFNGETCLASSOBJECT>(handle.Symbol(kDllGetClassObject));
        if (getClassObject == nullptr)
            return Refuse(CO_E_ERRORINDLL, errorText,
                          QStringLiteral("The component library '%1' does not export %2.")
                              .arg(libraryPath, QLatin1String(kDllGetClassObject)));
        // May be null: such a library still serves its classes, but FreeUnused then leaves it
        // loaded.
        const auto canUnloadNow =
            reinterpret_cast<LPFNCANUNLOADNOW>(handle.Symbol(kDllCanUnloadNow));
        m_entries.push_back({libraryPath, handle.Detach(), getClassObject, canUnloadNow});
    }
    // Read the entry again: a nested creation may have grown the table.
    return m_entries[index].getClassObject(clsid, iid, object);
}

void LoadedServers::FreeUnused()
{
    std::lock_guard guard(m_lock);
    for (std::size_t index = 0; index < m_entries.size();)
    {
        // A copy, because the handle is still needed after the entry is erased.
        const Entry entry = m_entries[index];
        if (entry.canUnloadNow != nullptr && entry.canUnloadNow() == S_OK)
        {
            // The index stays where it is, since the entries behind the erased one move down into
            // its place.
            std::erase_if(m_entries, [&](const Entry& e) { return e.path == entry.path; });
            ::dlclose(entry.handle);
        }
        else
        {
            ++index;
        }
    }
}

} // namespace com_detail
