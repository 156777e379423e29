// The in-memory form of one registry hive: a tree of keys, each with its
// values. Names compare case-insensitively and keep the spelling they were
// first created with. Subkeys are kept sorted by their case-folded names (as
// the Windows registry enumerates them); values keep the order in which they
// were first set, with an index by case-folded name so a key holding many
// values is still looked up in constant time. Plain data: the owner (the
// store) guards it with its lock.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace reg::detail
{

// The deepest key the store holds: 512 levels below the user's hive (as the
// Windows registry allows). A settings file with a deeper key is treated as
// damaged and a deeper key is never created, so the file the store writes
// always reads back. Every key gets its own section line naming its whole
// path, so the limit also bounds how much longer than the file its rewrite can
// be.
inline constexpr qsizetype kMaxKeyDepth = 512;

// Hashes a name as Qt's comparison ignoring case folds it, a code point at
// a time; names that SameFoldedName finds equal hash alike.
std::uint32_t FoldedNameHash(const QString& name);
// Equal ignoring case, as QString::compare with Qt::CaseInsensitive.
bool SameFoldedName(const QString& a, const QString& b);

// Names ignoring case, each standing for a position (of a value in its key,
// of a key being read): an open-addressing table of slots holding a name's
// hash and its position, so looking up, inserting and growing touch the
// table alone, and a name's text only when the hashes agree. The names
// themselves stay with their owner; `nameAt(position)` gives one. A great
// many names are indexed in linear time without a copy of any.
class NameIndex
{
public:
    static constexpr std::size_t npos = std::size_t(-1);

    // The position of `name`, or npos.
    template <typename NameAt> std::size_t Find(const QString& name, NameAt nameAt) const
    {
        if (m_count == 0)
            return npos;
        const std::uint64_t slot = m_slots[Probe(FoldedNameHash(name), name, nameAt)];
        return slot == 0 ? npos : std::uint32_t(slot) - 1;
    }

    // The position of `name`; when it has none, records `next` as its
    // position and answers npos.
    template <typename NameAt>
    std::size_t FindOrAdd(const QString& name, NameAt nameAt, std::size_t next)
    {
        // At most half full, so a probe ends soon.
        if (2 * (m_count + 1) > m_slots.size())
            Grow();
        const std::uint32_t hash = FoldedNameHash(name);
        std::uint64_t& slot = m_slots[Probe(hash, name, nameAt)];
        if (slot != 0)
            return std::uint32_t(slot) - 1;
        slot = std::uint64_t(hash) << 32 | std::uint64_t(next + 1);
        ++m_count;
        return npos;
    }

    void Clear()
    {
        m_slots.clear();
        m_count = 0;
    }

private:
    // The slot holding `name`, or the empty slot where it would go.
    template <typename NameAt>
    std::size_t Probe(std::uint32_t hash, const QString& name, NameAt nameAt) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask)
        {
            const std::uint64_t slot = m_slots[i];
            if (slot == 0 || (std::uint32_t(slot >> 32) == hash &&
                              SameFoldedName(nameAt(std::uint32_t(slot) - 1), name)))
                return i;
        }
    }
    void Grow();

    std::vector<std::uint64_t> m_slots; // hash << 32 | (1 + position); 0 when empty
    std::size_t m_count = 0;
};

struct RegValue
{
    QString name;
    std::uint32_t type = 0;
    QByteArray data;
};

struct KeyNode
{
    QString name;
    QString folded;               // the case-folded name, the sort and lookup key
    std::vector<RegValue> values; // change only through the members below
    std::vector<KeyNode> subkeys;

    const KeyNode* FindSubkey(const QString& subkeyName) const;
    KeyNode* FindSubkey(const QString& subkeyName);
    // Finds or inserts a subkey; `created` tells which.
    KeyNode& EnsureSubkey(const QString& subkeyName, bool& created);
    bool RemoveSubkey(const QString& subkeyName);

    const RegValue* FindValue(const QString& valueName) const;
    // Sets a value; answers whether anything changed.
    bool SetValue(const QString& valueName, std::uint32_t type, const QByteArray& data);
    bool RemoveValue(const QString& valueName);
    void ClearValues();
    // A key holding this key's name and values, without its subkeys.
    KeyNode ValuesOnly() const;
    // Trades values (and their index) with `other`; subkeys stay.
    void SwapValues(KeyNode& other);

    // Follows a path of key names; null when a key on the way is missing.
    const KeyNode* Find(const QStringList& path) const;
    KeyNode* Find(const QStringList& path);
    // Follows a path, creating the missing keys; `created` is set when any was.
    KeyNode& Ensure(const QStringList& path, bool& created);

private:
    const QString& ValueNameAt(std::size_t position) const { return values[position].name; }

    NameIndex m_valueIndex;
};

// Splits a backslash path into key names. A single trailing backslash is
// ignored; an empty path gives no names. Answers false for a leading
// backslash, an empty name between two backslashes, or a name holding a line
// break or a NUL, none of which the settings file could carry.
bool SplitKeyPath(const QString& path, QStringList& names);

// Value names may be anything but line breaks and NULs.
bool IsValidValueName(const QString& name);

} // namespace reg::detail
