// Opening a key to read from it with create access, as the application
// profile does, without writing the settings file for the keys it makes:
// they live in memory and are saved with the next change that is saved
// (HiveStore::CreateKeyUnsaved). Otherwise as RegCreateKeyEx.
#pragma once

#include "platform/registry/Registry.h"

namespace reg::detail
{
LONG RegCreateKeyUnsaved(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result);
} // namespace reg::detail
