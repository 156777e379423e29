// The table of live key handles. An HKEY is the address of a KeyHandle held
// here, or one of the predefined hive handles, which stand for the hives of
// the process-wide store. A handle names its key by path, so it survives a
// reload of the file and finds its key deleted when another handle or
// instance removed it. Thread-safe; lookups hand out shared ownership, so a
// handle closed by one thread stays valid for a call already running.
#pragma once

#include "platform/registry/Registry.h"
#include "platform/registry/detail/HiveStore.h"

#include <QStringList>

#include <memory>

namespace reg::detail
{

struct KeyHandle
{
    std::shared_ptr<HiveStore> store;
    Hive hive = Hive::CurrentUser;
    QStringList path; // key names from the hive's root
    REGSAM access = 0;
    bool isHiveRoot = false; // never closed; read as empty and created on demand when missing
};

// Registers an opened key and answers its new handle.
HKEY AddHandle(KeyHandle handle);

// Registers a hive handle under a given value (a predefined handle).
void AddHiveHandle(HKEY hKey, KeyHandle handle);

// Null for a handle that is unknown or already closed.
std::shared_ptr<const KeyHandle> FindHandle(HKEY hKey);

void RemoveHandle(HKEY hKey);

} // namespace reg::detail
