// Small helpers shared by the registry tests: a store on a fresh file, and
// short ways to read and write typed values through the handle API.
#pragma once

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

namespace regtest
{

// A file path in a folder that does not exist yet.
inline QString FreshStoreFile()
{
    return testsupport::MakeTempFolder(QStringLiteral("registry")) +
           QStringLiteral("/Velkora/registry.reg");
}

inline QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray Dword(DWORD value)
{
    QByteArray data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = char((value >> (8 * i)) & 0xFF);
    return data;
}

inline LONG SetValue(HKEY root, const QString& path, const QString& name, DWORD type,
                     const QByteArray& data)
{
    CRegKey key;
    if (const LONG result = key.Create(root, path); result != ERROR_SUCCESS)
        return result;
    return key.SetValue(name, type, data);
}

struct StoredValue
{
    LONG result = ERROR_SUCCESS;
    DWORD type = REG_NONE;
    QByteArray data;
};

inline StoredValue GetValue(HKEY root, const QString& path, const QString& name)
{
    StoredValue value;
    CRegKey key;
    value.result = key.Open(root, path, KEY_READ);
    if (value.result == ERROR_SUCCESS)
        value.result = key.QueryValue(name, &value.type, &value.data);
    return value;
}

} // namespace regtest
