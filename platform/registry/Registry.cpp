/*
 * Provides the Windows registry calls on top of a store of key trees. A call resolves its handle
 * to a KeyHandle, which records store, hive, path and granted access, and then runs a callback on
 * the key's node through Read or Change. Handles name keys by path and hold no node, so the node
 * is looked up again for each operation. Opening and creating share FindKey and OpenFound, and
 * both kinds of named deletion share DeleteKey. Problems are reported as error codes, and optional
 * result pointers may be null.
 */
#include "platform/registry/Registry.h"

#include "platform/registry/detail/Handles.h"
#include "platform/registry/detail/KeyTree.h"
#include "platform/registry/detail/UnsavedKeys.h"

#include <algorithm>
#include <cstring>

using reg::detail::Hive;
using reg::detail::KeyHandle;
using reg::detail::KeyNode;
using reg::detail::RegValue;

namespace
{
using Handle = std::shared_ptr<const KeyHandle>;

// The rights that make a request count as one for writing; asking for a single one of them is
// enough for OpenFound to refuse a key of the local machine hive.
constexpr REGSAM kWriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | DELETE;

bool HasAccess(const KeyHandle& handle, REGSAM needed)
{
    // Every needed bit must have been granted when the handle was opened. A need of 0 passes for
    // any handle, which DeleteKey relies on.
    return (handle.access & needed) == needed;
}

// The node is handed to the callback alone, so callers copy out what they want inside it and keep
// no pointer to it.
LONG Read(const KeyHandle& handle, REGSAM needed, const reg::detail::HiveStore::ReadFn& read)
{
    if (!HasAccess(handle, needed))
        return ERROR_ACCESS_DENIED;
    return handle.store->Read(handle.hive, handle.path, handle.isHiveRoot, read);
}

// The callback does the edit, sets its flag when something really changed, and returns the error
// code. The reach tells the store how far the edit goes: the key's values alone, one subkey path,
// or, by default, no narrowing. Callback and reach have to be altered together.
LONG Change(const KeyHandle& handle, REGSAM needed, const reg::detail::HiveStore::ChangeFn& change,
            const reg::detail::HiveStore::ChangeReach& reach = {})
{
    if (!HasAccess(handle, needed))
        return ERROR_ACCESS_DENIED;
    return handle.store->Change(handle.hive, handle.path, handle.isHiveRoot, change, reach);
}

// A change of the key's values alone.
const reg::detail::HiveStore::ChangeReach kValuesOnly{true, {}};

// Strings are kept as UTF-8 ending with exactly one zero byte.
QByteArray NormalizedData(DWORD type, const QByteArray& data)
{
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return data;
    // Cuts at the first zero and adds one back: "ab" without a terminator, with one, or followed
    // by a zero and more bytes is stored as the same three bytes. Empty data becomes a single zero
    // byte.
    const qsizetype end = data.indexOf('\0');
    QByteArray text = end < 0 ? data : data.left(end);
    text.append('\0');
    return text;
}

// Does not check that the key exists; callers run FindKey or create the key first. The new handle
// gets the parent's path plus the names, and the rights asked for here, not those of the parent.
LONG OpenFound(const KeyHandle& parent, const QStringList& names, REGSAM samDesired, HKEY* result)
{
    if (parent.hive == Hive::LocalMachine && (samDesired & kWriteAccess) != 0)
        return ERROR_ACCESS_DENIED;
    *result = reg::detail::AddHandle(KeyHandle{parent.store, parent.hive, parent.path + names,
                                               samDesired, parent.isHiveRoot && names.isEmpty()});
    return ERROR_SUCCESS;
}

// Goes to the store directly and not through Read above, so looking up a subkey asks for no right
// on the parent handle.
LONG FindKey(const KeyHandle& parent, const QStringList& names)
{
    return parent.store->Read(parent.hive, parent.path, parent.isHiveRoot,
                              [&](const KeyNode& node)
                              { return node.Find(names) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
}
} // namespace

LONG RegOpenKeyEx(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // The shared pointer keeps the handle's data alive for the whole call, even if another thread
    // closes the handle meanwhile.
    const Handle parent = reg::detail::FindHandle(hKey);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (!reg::detail::SplitKeyPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    if (const LONG found = FindKey(*parent, names); found != ERROR_SUCCESS)
        return found;
    return OpenFound(*parent, names, samDesired, result);
}

namespace
{
// Opens the key, creating it first when missing. With saveNow false a new key goes through the
// store's unsaved path, used for keys that are made by merely reading the profile.
LONG CreateKey(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result,
               DWORD* disposition, bool saveNow)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    const Handle parent = reg::detail::FindHandle(hKey);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    QStringList names;
    // The depth limit counts from the top of the hive, not from the parent: a parent three levels
    // down and a path of two names are checked as five.
    if (!reg::detail::SplitKeyPath(subKey, names) ||
        parent->path.size() + names.size() > reg::detail::kMaxKeyDepth)
        return ERROR_BAD_PATHNAME;
    // Most calls open a key that exists; they need no save and no file lock.
    const LONG found = FindKey(*parent, names);
    bool created = false;
    if (found == ERROR_FILE_NOT_FOUND)
    {
        // Stands as the answer when the parent handle lacks the right to create. That right
        // matters only for a missing key; an existing one is opened without it.
        LONG made = ERROR_ACCESS_DENIED;
        if (HasAccess(*parent, KEY_CREATE_SUB_KEY))
            made = saveNow ? parent->store->CreateKey(parent->hive, parent->path,
                                                      parent->isHiveRoot, names, created)
                           : parent->store->CreateKeyUnsaved(parent->hive, parent->path,
                                                             parent->isHiveRoot, names, created);
        if (made != ERROR_SUCCESS)
            return made;
    }
    else if (found != ERROR_SUCCESS)
        return found;
    // Can still refuse after the key was found, as when write access is asked for in the local
    // machine hive; the disposition is then left unwritten.
    if (const LONG opened = OpenFound(*parent, names, samDesired, result); opened != ERROR_SUCCESS)
        return opened;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}
} // namespace

LONG RegCreateKeyEx(HKEY hKey, const QString& subKey, REGSAM samDesired, HKEY* result,
                    DWORD* disposition)
{
    return CreateKey(hKey, subKey, samDesired, result, disposition, true);
}

LONG reg::detail::RegCreateKeyUnsaved(HKEY hKey, const QString& subKey, REGSAM samDesired,
                                      HKEY* result)
{
    return CreateKey(hKey, subKey, samDesired, result, nullptr, false);
}

LONG RegCloseKey(HKEY hKey)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    // Closing a hive root succeeds but leaves the handle registered, so the root can still be used
    // afterwards.
    if (!handle->isHiveRoot)
        reg::detail::RemoveHandle(hKey);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* type, QByteArray* data)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Read(*handle, KEY_QUERY_VALUE,
                [&](const KeyNode& node)
                {
                    const RegValue* value = node.FindValue(valueName);
                    if (!value)
                        return ERROR_FILE_NOT_FOUND;
                    if (type)
                        *type = value->type;
                    if (data)
                        *data = value->data;
                    return ERROR_SUCCESS;
                });
}

// The caller's buffer form. With a null buffer it reports the size needed; with no size either, it
// only tells whether the value exists and gives its type.
LONG RegQueryValueEx(HKEY hKey, const QString& valueName, DWORD* type, BYTE* data, DWORD* size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    QByteArray bytes;
    if (const LONG result = RegQueryValueEx(hKey, valueName, type, &bytes); result != ERROR_SUCCESS)
        return result;
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = DWORD(bytes.size());
    // The caller's capacity is saved before the size needed overwrites it. With 3 bytes stored and
    // room for 2, the size becomes 3, ERROR_MORE_DATA is returned and nothing is copied.
    const DWORD room = *size;
    *size = needed;
    if (!data)
        return ERROR_SUCCESS;
    if (room < needed)
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.constData(), needed);
    return ERROR_SUCCESS;
}

LONG RegSetValueEx(HKEY hKey, const QString& valueName, DWORD type, const QByteArray& data)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    if (!reg::detail::IsValidValueName(valueName))
        return ERROR_INVALID_PARAMETER;
    // Prepared before the store is entered, so the callback has only the assignment left to do.
    const QByteArray stored = NormalizedData(type, data);
    return Change(
        *handle, KEY_SET_VALUE,
        [&](KeyNode& node, bool& changed)
        {
            // SetValue stands first on purpose: the other way round, a flag already set would
            // short-circuit and the value would not be stored.
            changed = node.SetValue(valueName, type, stored) || changed;
            return ERROR_SUCCESS;
        },
        kValuesOnly);
}

LONG RegDeleteValue(HKEY hKey, const QString& valueName)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Change(
        *handle, KEY_SET_VALUE,
        [&](KeyNode& node, bool& changed)
        {
            // A missing value is an error and leaves the flag alone, so the call reports no change
            // to the store.
            if (!node.RemoveValue(valueName))
                return ERROR_FILE_NOT_FOUND;
            changed = true;
            return ERROR_SUCCESS;
        },
        kValuesOnly);
}

namespace
{
// Deletes the key at `subKey` below hKey; `leafOnly` refuses a key with subkeys.
LONG DeleteKey(HKEY hKey, const QString& subKey, bool leafOnly)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    QStringList names;
    if (!reg::detail::SplitKeyPath(subKey, names))
        return ERROR_BAD_PATHNAME;
    // An empty path means the handle's own key, which cannot be removed from here because removal
    // works on the parent's list.
    if (names.isEmpty())
        return ERROR_INVALID_PARAMETER;
    // Splits the path into parent and leaf: for "A\B\C" the leaf is C and names is left holding A
    // and B.
    const QString leaf = names.takeLast();
    // Asks for no right on the handle; the one given only says where the path starts.
    return Change(*handle, 0,
                  [&](KeyNode& node, bool& changed)
                  {
                      KeyNode* parent = node.Find(names);
                      KeyNode* target = parent ? parent->FindSubkey(leaf) : nullptr;
                      if (!target)
                          return ERROR_FILE_NOT_FOUND;
                      // Has to come before the removal, which takes all subkeys along with the
                      // key.
                      if (leafOnly && !target->subkeys.empty())
                          return ERROR_ACCESS_DENIED;
                      // The target points into the parent's list, so it must not be used after
                      // this.
                      parent->RemoveSubkey(leaf);
                      changed = true;
                      return ERROR_SUCCESS;
                  },
                  {false, names + QStringList{leaf}});
}
} // namespace

LONG RegDeleteKey(HKEY hKey, const QString& subKey)
{
    return DeleteKey(hKey, subKey, true);
}

LONG RegDeleteTree(HKEY hKey, const QString& subKey)
{
    // A named key is removed with everything below it. The empty name is handled apart: the key
    // stays and only its contents go, and unlike the named form this needs KEY_SET_VALUE.
    if (!subKey.isEmpty())
        return DeleteKey(hKey, subKey, false);
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Change(*handle, KEY_SET_VALUE,
                  [&](KeyNode& node, bool& changed)
                  {
                      // Worked out before the clearing, since afterwards both lists are empty. A
                      // key that was already empty counts as unchanged.
                      changed = changed || !node.values.empty() || !node.subkeys.empty();
                      node.ClearValues();
                      node.subkeys.clear();
                      return ERROR_SUCCESS;
                  });
}

LONG RegEnumKeyEx(HKEY hKey, DWORD index, QString* name)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Read(*handle, KEY_ENUMERATE_SUB_KEYS,
                [&](const KeyNode& node)
                {
                    // Indexes run from 0 in the order of the node's list, and a caller counts up
                    // until this answer. A key added or removed between two calls can shift the
                    // positions.
                    if (index >= node.subkeys.size())
                        return ERROR_NO_MORE_ITEMS;
                    if (name)
                        *name = node.subkeys[index].name;
                    return ERROR_SUCCESS;
                });
}

LONG RegEnumValue(HKEY hKey, DWORD index, QString* name, DWORD* type, QByteArray* data)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Read(*handle, KEY_QUERY_VALUE,
                [&](const KeyNode& node)
                {
                    if (index >= node.values.size())
                        return ERROR_NO_MORE_ITEMS;
                    // Refers to the value inside the node, so it is valid only within this
                    // callback; the copies below are what the caller keeps.
                    const RegValue& value = node.values[index];
                    if (name)
                        *name = value.name;
                    if (type)
                        *type = value.type;
                    if (data)
                        *data = value.data;
                    return ERROR_SUCCESS;
                });
}

LONG RegQueryInfoKey(HKEY hKey, DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen)
{
    const Handle handle = reg::detail::FindHandle(hKey);
    if (!handle)
        return ERROR_INVALID_HANDLE;
    return Read(*handle, KEY_QUERY_VALUE,
                [&](const KeyNode& node)
                {
                    // The maxima start at 0, which is what a key without subkeys or values
                    // reports.
                    DWORD longestKey = 0;
                    for (const KeyNode& subkey : node.subkeys)
                        longestKey = std::max(longestKey, DWORD(subkey.name.size()));
                    DWORD longestName = 0;
                    DWORD longestData = 0;
                    for (const RegValue& value : node.values)
                    {
                        // Name lengths count UTF-16 units without a terminator, while data lengths
                        // count stored bytes with it: a value named "Dir" holding the text "ab"
                        // gives 3 for the name and 3 for the data.
                        longestName = std::max(longestName, DWORD(value.name.size()));
                        longestData = std::max(longestData, DWORD(value.data.size()));
                    }
                    if (subKeys)
                        *subKeys = DWORD(node.subkeys.size());
                    if (maxSubKeyLen)
                        *maxSubKeyLen = longestKey;
                    if (values)
                        *values = DWORD(node.values.size());
                    if (maxValueNameLen)
                        *maxValueNameLen = longestName;
                    if (maxValueLen)
                        *maxValueLen = longestData;
                    return ERROR_SUCCESS;
                });
}
