#include "platform/com/Registration.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QFileInfo>

#include <initializer_list>
#include <utility>

#include <dlfcn.h>

namespace
{

QString ClassKeyPath(const CLSID& clsid)
{
    return QStringLiteral("CLSID\\") + GuidToString(clsid);
}

// A string value below HKEY_CLASSES_ROOT; false when the key or the value is
// missing or not a string.
bool ReadClassesString(const QString& keyPath, const QString& valueName, QString* value)
{
    CRegKey key;
    if (key.Open(HKEY_CLASSES_ROOT, keyPath, KEY_READ) != ERROR_SUCCESS)
        return false;
    return key.QueryStringValue(valueName, *value) == ERROR_SUCCESS;
}

bool ReadClassId(const QString& progId, CLSID* clsid)
{
    QString text;
    return ReadClassesString(progId + QStringLiteral("\\CLSID"), QString(), &text) &&
           GuidFromString(text, clsid);
}

// Writes one key with its default value and named string values; stops at
// the first failure.
struct KeyWriter
{
    LONG result = ERROR_SUCCESS;

    void Write(const QString& keyPath, const QString& defaultValue,
               std::initializer_list<std::pair<QString, QString>> named = {})
    {
        if (result != ERROR_SUCCESS)
            return;
        CRegKey key;
        result = key.Create(HKEY_CLASSES_ROOT, keyPath);
        if (result == ERROR_SUCCESS && !defaultValue.isNull())
            result = key.SetStringValue(QString(), defaultValue);
        for (const auto& [name, value] : named)
            if (result == ERROR_SUCCESS)
                result = key.SetStringValue(name, value);
    }

    void DeleteTree(const QString& keyPath)
    {
        if (result != ERROR_SUCCESS)
            return;
        const LONG deleted = RegDeleteTree(HKEY_CLASSES_ROOT, keyPath);
        if (deleted != ERROR_FILE_NOT_FOUND)
            result = deleted;
    }
};

HRESULT ToHresult(LONG result)
{
    return result == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(result));
}

} // namespace

HRESULT CLSIDFromProgID(const QString& progId, CLSID* clsid)
{
    if (clsid == nullptr)
        return E_INVALIDARG;
    if (progId.isEmpty())
        return CO_E_CLASSSTRING;
    if (ReadClassId(progId, clsid))
        return S_OK;
    QString current;
    if (ReadClassesString(progId + QStringLiteral("\\CurVer"), QString(), &current) &&
        current.compare(progId, Qt::CaseInsensitive) != 0 && ReadClassId(current, clsid))
        return S_OK;
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const QString& text, CLSID* clsid)
{
    if (clsid == nullptr)
        return E_INVALIDARG;
    if (text.startsWith(u'{'))
        return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    return CLSIDFromProgID(text, clsid);
}

HRESULT StringFromCLSID(const CLSID& clsid, QString* text)
{
    if (text == nullptr)
        return E_INVALIDARG;
    *text = GuidToString(clsid);
    return S_OK;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, QString* progId)
{
    if (progId == nullptr)
        return E_INVALIDARG;
    QString text;
    if (!ReadClassesString(ClassKeyPath(clsid) + QStringLiteral("\\ProgID"), QString(), &text) ||
        text.isEmpty())
        return REGDB_E_CLASSNOTREG;
    *progId = text;
    return S_OK;
}

HRESULT GetInprocServerPath(const CLSID& clsid, QString* libraryPath)
{
    if (libraryPath == nullptr)
        return E_INVALIDARG;
    QString text;
    if (!ReadClassesString(ClassKeyPath(clsid) + QStringLiteral("\\InprocServer32"), QString(),
                           &text) ||
        text.isEmpty())
        return REGDB_E_CLASSNOTREG;
    *libraryPath = text;
    return S_OK;
}

HRESULT RegisterInprocServer(const InprocServerRegistration& r)
{
    if (r.clsid == GUID_NULL || !QDir::isAbsolutePath(r.libraryPath))
        return E_INVALIDARG;
    const QString clsidText = GuidToString(r.clsid);
    const QString classKey = ClassKeyPath(r.clsid);
    const bool hasAppId = r.appId != GUID_NULL;
    const QString appIdText = GuidToString(r.appId);

    CRegistryBatch oneWrite;
    KeyWriter writer;
    if (hasAppId)
    {
        writer.Write(QStringLiteral("AppID\\") + appIdText, r.appName);
        writer.Write(QStringLiteral("AppID\\") + QFileInfo(r.libraryPath).fileName(), QString(),
                     {{QStringLiteral("AppID"), appIdText}});
    }
    if (!r.progId.isEmpty())
    {
        writer.Write(r.progId, r.description);
        writer.Write(r.progId + QStringLiteral("\\CLSID"), clsidText);
    }
    if (!r.versionIndependentProgId.isEmpty())
    {
        writer.Write(r.versionIndependentProgId, r.description);
        writer.Write(r.versionIndependentProgId + QStringLiteral("\\CLSID"), clsidText);
        if (!r.progId.isEmpty() && r.progId != r.versionIndependentProgId)
            writer.Write(r.versionIndependentProgId + QStringLiteral("\\CurVer"), r.progId);
    }
    writer.DeleteTree(classKey);
    if (hasAppId)
        writer.Write(classKey, r.description, {{QStringLiteral("AppID"), appIdText}});
    else
        writer.Write(classKey, r.description);
    if (!r.progId.isEmpty())
        writer.Write(classKey + QStringLiteral("\\ProgID"), r.progId);
    if (!r.versionIndependentProgId.isEmpty())
        writer.Write(classKey + QStringLiteral("\\VersionIndependentProgID"),
                     r.versionIndependentProgId);
    if (r.programmable)
        writer.Write(classKey + QStringLiteral("\\Programmable"), QString());
    writer.Write(classKey + QStringLiteral("\\InprocServer32"), r.libraryPath,
                 {{QStringLiteral("ThreadingModel"), r.threadingModel}});
    if (r.typeLib != GUID_NULL)
        writer.Write(classKey + QStringLiteral("\\TypeLib"), GuidToString(r.typeLib));
    const LONG saved = oneWrite.Commit();
    return ToHresult(writer.result != ERROR_SUCCESS ? writer.result : saved);
}

HRESULT UnregisterInprocServer(const InprocServerRegistration& r)
{
    if (r.clsid == GUID_NULL)
        return E_INVALIDARG;
    CRegistryBatch oneWrite;
    KeyWriter writer;
    for (const QString& progId : {r.progId, r.versionIndependentProgId})
    {
        CLSID named;
        if (!progId.isEmpty() && ReadClassId(progId, &named) && named == r.clsid)
            writer.DeleteTree(progId);
    }
    writer.DeleteTree(ClassKeyPath(r.clsid));
    if (r.appId != GUID_NULL)
    {
        writer.DeleteTree(QStringLiteral("AppID\\") + GuidToString(r.appId));
        if (!r.libraryPath.isEmpty())
            writer.DeleteTree(QStringLiteral("AppID\\") + QFileInfo(r.libraryPath).fileName());
    }
    const LONG saved = oneWrite.Commit();
    return ToHresult(writer.result != ERROR_SUCCESS ? writer.result : saved);
}

QString ModulePathOf(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr ||
        info.dli_fname[0] == '\0')
        return {};
    // A library found through a relative search path is recorded by that
    // relative name; the canonical path is absolute in every case.
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}
