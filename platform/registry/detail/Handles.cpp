/*
 * Maps HKEY values to shared, immutable KeyHandle records in one mutex-guarded table. An opened
 * key's handle is its record's own address; predefined hives use fixed values. Finding a
 * predefined one unregistered starts the default store, then looks again.
 */
#include "platform/registry/detail/Handles.h"

#include "platform/registry/RegistryStore.h"

#include <mutex>
#include <unordered_map>

struct HKEY__
{
};

HKEY__ reg::g_hkeyClassesRoot;
HKEY__ reg::g_hkeyCurrentUser;
HKEY__ reg::g_hkeyLocalMachine;

namespace reg::detail
{
namespace
{
struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<HKEY, std::shared_ptr<const KeyHandle>> handles;
};

// Built at first use, so it is ready even during static initialisation elsewhere.
HandleTable& Table()
{
    static HandleTable table;
    return table;
}

bool IsPredefined(HKEY hKey)
{
    return hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE;
}

std::shared_ptr<const KeyHandle> Lookup(HKEY hKey)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.mutex);
    auto it = table.handles.find(hKey);
    return it == table.handles.end() ? nullptr : it->second;
}
} // namespace

HKEY AddHandle(KeyHandle handle)
{
    auto shared = std::make_shared<const KeyHandle>(std::move(handle));
    // Read before the move below empties `shared`; the record itself stays at this address.
    HKEY hKey = reinterpret_cast<HKEY>(const_cast<KeyHandle*>(shared.get()));
    HandleTable& table = Table();
    std::lock_guard guard(table.mutex);
    table.handles.emplace(hKey, std::move(shared));
    return hKey;
}

void AddHiveHandle(HKEY hKey, KeyHandle handle)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.mutex);
    // Assignment replaces an earlier registration, where emplace would keep it.
    table.handles[hKey] = std::make_shared<const KeyHandle>(std::move(handle));
}

std::shared_ptr<const KeyHandle> FindHandle(HKEY hKey)
{
    if (auto handle = Lookup(hKey))
        return handle;
    if (!IsPredefined(hKey))
        return nullptr;
    // Lookup has released the mutex by now; AddHiveHandle locks it, and std::mutex is not
    // recursive.
    CRegistryStore::Default(); // registers the predefined handles
    return Lookup(hKey);
}

void RemoveHandle(HKEY hKey)
{
    HandleTable& table = Table();
    std::lock_guard guard(table.mutex);
    table.handles.erase(hKey);
}

} // namespace reg::detail
