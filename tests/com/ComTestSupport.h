// Shared by the COM tests: the test component's path, whether a library is
// loaded, and a fixture that starts each test with COM initialised, an empty
// classes tree in the test process's own registry store and no component
// library left loaded.
#pragma once

#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "tests/com/component/Greeter.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace comtest
{

inline QString GreeterPath()
{
    return QStringLiteral(OV_TEST_GREETER_PATH);
}

// Asks the loader without loading anything.
inline bool IsLoaded(const QString& path)
{
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}

// A string value below HKEY_CLASSES_ROOT, or a null text when it is missing.
inline QString ClassesValue(const QString& keyPath, const QString& valueName = QString())
{
    CRegKey key;
    QString value;
    if (key.Open(HKEY_CLASSES_ROOT, keyPath, KEY_READ) != ERROR_SUCCESS ||
        key.QueryStringValue(valueName, value) != ERROR_SUCCESS)
        return QString();
    return value;
}

inline bool ClassesKeyExists(const QString& keyPath)
{
    CRegKey key;
    return key.Open(HKEY_CLASSES_ROOT, keyPath, KEY_READ) == ERROR_SUCCESS;
}

// Registers a class as served by a library without asking the library.
inline void RegisterServerPath(const CLSID& clsid, const QString& libraryPath)
{
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\") + GuidToString(clsid) +
                                                QStringLiteral("\\InprocServer32")),
              ERROR_SUCCESS);
    ASSERT_EQ(key.SetStringValue(QString(), libraryPath), ERROR_SUCCESS);
}

class ComTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize()));
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
        IErrorInfoPtr stale;
        GetErrorInfo(0, &stale);
    }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    static void RegisterGreeter()
    {
        QString errorText;
        ASSERT_EQ(LoadLibraryAndRegister(GreeterPath(), &errorText), S_OK)
            << errorText.toStdString();
    }
};

} // namespace comtest
