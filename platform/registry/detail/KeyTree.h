// The in-memory form of one registry hive: a tree of keys, each with its
// values. Names compare case-insensitively and keep the spelling they were
// first created with. Subkeys are kept sorted by their case-folded names (as
// the Windows registry enumerates them); values keep the order in which they
// were first set, with an index by case-folded name so a key holding many
// values is still looked up in constant time. Plain data: the owner (the
// store) guards it with its lock.
#pragma once

#include <QByteArray>
#include <QHash>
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

// A name as a hash key that compares ignoring case without a folded copy of
// its own: the key shares the name's text, which matters for a key holding a
// great many values.
struct FoldedName
{
    QString name;

    // Folding keeps a text's length, so most names that differ are told
    // apart by their lengths alone.
    bool operator==(const FoldedName& other) const
    {
        return name.size() == other.name.size() && SameFoldedText(name, other.name);
    }
    // Equal ignoring case, for texts of one length.
    static bool SameFoldedText(const QString& a, const QString& b);
};
size_t qHash(const FoldedName& key, size_t seed = 0) noexcept;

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

    // Follows a path of key names; null when a key on the way is missing.
    const KeyNode* Find(const QStringList& path) const;
    KeyNode* Find(const QStringList& path);
    // Follows a path, creating the missing keys; `created` is set when any was.
    KeyNode& Ensure(const QStringList& path, bool& created);

private:
    QHash<FoldedName, std::size_t> m_valueIndex; // name -> 1 + position in values
};

// Splits a backslash path into key names. A single trailing backslash is
// ignored; an empty path gives no names. Answers false for a leading
// backslash, an empty name between two backslashes, or a name holding a line
// break or a NUL, none of which the settings file could carry.
bool SplitKeyPath(const QString& path, QStringList& names);

// Value names may be anything but line breaks and NULs.
bool IsValidValueName(const QString& name);

} // namespace reg::detail
