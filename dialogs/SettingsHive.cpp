// The hive form of the settings file: a Windows registry hive of the product
// key, read with libhivex. The whole hive is read into memory and checked
// first; only a hive read without a fault replaces the product key's values
// and subkeys, value by value with their types, in one registry write. Both
// the reading and the writing ask the host's progress whether to go on; a
// stop while writing drops the batch, so nothing changes.
#include "dialogs/SettingsFile.h"

#include "common/ErrorText.h"
#include "common/ProductInfo.h"
#include "dialogs/SettingsFileWriting.h"
#include "platform/registry/RegistryStore.h"

#include <QFile>
#include <QFileInfo>

#include <hivex.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace settingsfile;

namespace
{

// Deeper keys than the registry store keeps, or more keys than any product
// key holds, mean a damaged (or looping) hive.
constexpr int kMaxDepth = 500;
constexpr int kMaxKeys = 100000;
// Keys and values read or written between two questions whether to go on:
// few enough that Cancel is seen at once.
constexpr int kStepsPerCheck = 128;

// Asks the host's progress now and then whether to go on; once told to stop
// it answers false for good.
class StopCheck
{
public:
    explicit StopCheck(const std::function<bool(int percent)>& progress) : m_progress(progress) {}

    // One more key or value done; percent says how far the whole import is.
    bool Step(int percent)
    {
        if (m_bStopped)
            return false;
        if (!m_progress || ++m_nSteps % kStepsPerCheck != 1)
            return true;
        m_bStopped = !m_progress(std::clamp(percent, 0, 99));
        return !m_bStopped;
    }
    bool Stopped() const { return m_bStopped; }

private:
    const std::function<bool(int percent)>& m_progress;
    long long m_nSteps = 0;
    bool m_bStopped = false;
};

struct HiveValue
{
    QString name;
    DWORD type = REG_NONE;
    QByteArray data;
};

struct HiveKey
{
    QString name;
    std::vector<HiveValue> values;
    std::vector<HiveKey> subkeys;
};

struct HiveCloser
{
    void operator()(hive_h* hive) const { hivex_close(hive); }
};

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// Names with line breaks or zero characters cannot be kept by the store.
bool IsStorableName(const QString& name)
{
    return !name.contains('\n') && !name.contains('\r') && !name.contains(QChar(0));
}

template <typename T> using Owned = std::unique_ptr<T, FreeDeleter>;

class HiveReader
{
public:
    // fileSize: the hive file's size, against which a node's place in it
    // tells how far the reading has come (the first half of an import).
    HiveReader(hive_h* hive, qint64 fileSize, StopCheck& stop)
        : m_hive(hive), m_fileSize(std::max<qint64>(fileSize, 1)), m_stop(stop)
    {
    }

    // Keys and values read.
    long long Items() const { return m_nItems; }

    bool ReadKey(hive_node_h node, HiveKey& key, int depth)
    {
        if (depth > kMaxDepth || ++m_nKeys > kMaxKeys)
            return false;
        ++m_nItems;
        if (!m_stop.Step(static_cast<int>(static_cast<qint64>(node) * 50 / m_fileSize)))
            return false;
        Owned<hive_value_h> values(hivex_node_values(m_hive, node));
        if (!values)
            return false;
        for (hive_value_h* v = values.get(); *v; ++v)
        {
            ++m_nItems;
            if (!m_stop.Step(static_cast<int>(static_cast<qint64>(*v) * 50 / m_fileSize)))
                return false;
            HiveValue value;
            if (!ReadValue(*v, value))
                return false;
            key.values.push_back(std::move(value));
        }
        Owned<hive_node_h> children(hivex_node_children(m_hive, node));
        if (!children)
            return false;
        for (hive_node_h* c = children.get(); *c; ++c)
        {
            Owned<char> name(hivex_node_name(m_hive, *c));
            if (!name)
                return false;
            HiveKey subkey;
            subkey.name = QString::fromUtf8(name.get());
            // A name the registry cannot hold as one key is no real key.
            if (subkey.name.isEmpty() || subkey.name.contains('\\') || !IsStorableName(subkey.name))
                return false;
            if (!ReadKey(*c, subkey, depth + 1))
                return false;
            key.subkeys.push_back(std::move(subkey));
        }
        return true;
    }

private:
    bool ReadValue(hive_value_h handle, HiveValue& value)
    {
        Owned<char> name(hivex_value_key(m_hive, handle));
        if (!name)
            return false;
        value.name = QString::fromUtf8(name.get());
        if (!IsStorableName(value.name))
            return false;
        hive_type type = hive_t_REG_NONE;
        size_t length = 0;
        if (hivex_value_type(m_hive, handle, &type, &length) != 0)
            return false;
        value.type = static_cast<DWORD>(type);
        switch (type)
        {
        case hive_t_REG_SZ:
        case hive_t_REG_EXPAND_SZ:
        {
            // Stored as UTF-16; the store keeps strings as UTF-8.
            Owned<char> text(hivex_value_string(m_hive, handle));
            if (!text)
                return false;
            value.data = QByteArray(text.get());
            return true;
        }
        case hive_t_REG_MULTI_SZ:
        {
            Owned<char*> strings(hivex_value_multiple_strings(m_hive, handle));
            if (!strings)
                return false;
            // The list ends at its first empty string, as the registry reads it.
            bool ended = false;
            for (char** s = strings.get(); *s; ++s)
            {
                ended = ended || **s == '\0';
                if (!ended)
                    value.data += QByteArray(*s) + '\0';
                std::free(*s);
            }
            value.data += '\0';
            return true;
        }
        default:
        {
            Owned<char> data(hivex_value_value(m_hive, handle, &type, &length));
            if (!data && length != 0)
                return false;
            value.data = QByteArray(data.get(), static_cast<qsizetype>(length));
            // A DWORD of another size would be read as no number at all.
            return type != hive_t_REG_DWORD || length == 4;
        }
        }
    }

    hive_h* m_hive;
    qint64 m_fileSize;
    StopCheck& m_stop;
    int m_nKeys = 0;
    long long m_nItems = 0;
};

// The answer of WriteKey when the user asked to stop.
constexpr LONG kStopped = -1;

// Writes a key's values and subkeys below an open key; every key and value
// is one of nTotal steps (the second half of an import), nDone counts them.
LONG WriteKey(HKEY target, const HiveKey& key, StopCheck& stop, long long& nDone, long long nTotal)
{
    const auto step = [&]
    { return stop.Step(static_cast<int>(50 + ++nDone * 50 / std::max(nTotal, 1LL))); };
    if (!step())
        return kStopped;
    for (const HiveValue& value : key.values)
    {
        if (!step())
            return kStopped;
        QByteArray data = value.data;
        if (value.type == REG_SZ || value.type == REG_EXPAND_SZ)
            data += '\0';
        if (const LONG result = RegSetValueEx(target, value.name, value.type, data);
            result != ERROR_SUCCESS)
            return result;
    }
    for (const HiveKey& subkey : key.subkeys)
    {
        CRegKey child;
        if (const LONG result = child.Create(target, subkey.name, KEY_ALL_ACCESS);
            result != ERROR_SUCCESS)
            return result;
        if (const LONG result = WriteKey(child, subkey, stop, nDone, nTotal);
            result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_SUCCESS;
}

} // namespace

bool RestoreSettingsHive(QString& error, const QString& hivePath, const QString& companionPath,
                         bool copyCompanion, const SettingsFileHost& host)
{
    error.clear();
    StopCheck stop(host.progress);
    const auto canceled = [&]
    {
        error = QString::fromLatin1(kSettingsCanceledText);
        return false;
    };
    HiveKey root;
    long long nItems = 0;
    {
        errno = 0;
        const std::unique_ptr<hive_h, HiveCloser> hive(
            hivex_open(QFile::encodeName(hivePath).constData(), 0));
        if (!hive)
        {
            error = errno == ENOENT || errno == EACCES || errno == EISDIR
                        ? FileFailureText(hivePath, errno)
                        : "'" + hivePath + "'\nThe registry hive is damaged.";
            return false;
        }
        HiveReader reader(hive.get(), QFileInfo(hivePath).size(), stop);
        if (!reader.ReadKey(hivex_root(hive.get()), root, 0))
        {
            if (stop.Stopped())
                return canceled();
            error = "'" + hivePath + "'\nThe registry hive is damaged.";
            return false;
        }
        nItems = reader.Items();
    }

    CWholeFile pendingState(host.stateFilePath, CWholeFile::Access::Private);
    if (copyCompanion)
    {
        QFile companion(companionPath);
        errno = 0;
        if (!companion.open(QIODevice::ReadOnly))
        {
            error = FileFailureText(companionPath, errno ? errno : ENOENT);
            return false;
        }
        const QByteArray stateText = companion.readAll();
        if (!PrepareStateFile(pendingState, stateText, host, error))
            return false;
    }

    CRegistryBatch batch;
    CRegKey product;
    LONG result =
        product.Open(HKEY_CURRENT_USER, QString::fromLatin1(kProfileKeyPath), KEY_ALL_ACCESS);
    if (result == ERROR_SUCCESS)
        result = RegDeleteTree(product, QString());
    long long nDone = 0;
    if (result == ERROR_SUCCESS)
        result = WriteKey(product, root, stop, nDone, nItems);
    product.Close();
    if (result != ERROR_SUCCESS)
    {
        // Nothing is saved: the settings and the state file stay as they were.
        batch.Abandon();
        if (copyCompanion)
            pendingState.Discard();
        if (result == kStopped)
            return canceled();
        error = SystemFailureText(result);
        return false;
    }
    return CommitImport(batch, copyCompanion ? &pendingState : nullptr, error);
}
