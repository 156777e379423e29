/*
 * Gathers the paths of the keys below an open registry key by depth-first recursion into one set
 * that the caller owns.
 */
#include "common/FileHelpers.h"

#include "platform/registry/Registry.h"

void CollectRegistrySubkeys(HKEY key, SortedTextSet& paths, const QString& prefix)
{
    DWORD count = 0;
    if (RegQueryInfoKey(key, &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0; index < count; ++index)
    {
        QString name;
        if (RegEnumKeyEx(key, index, &name) != ERROR_SUCCESS)
            continue;
        // A path is relative to the key of the outermost call: prefix "A" and subkey "B" give
        // "A\B".
        const QString path = prefix.isEmpty() ? name : prefix + "\\" + name;
        paths.insert(path);
        CRegKey subkey;
        // A subkey that cannot be opened keeps its own path in the set; only what lies below it is
        // left out.
        if (subkey.Open(key, name, KEY_READ) == ERROR_SUCCESS)
            CollectRegistrySubkeys(subkey, paths, path);
    }
}
