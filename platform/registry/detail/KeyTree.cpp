#include "platform/registry/detail/KeyTree.h"

#include <algorithm>
#include <utility>

namespace reg::detail
{
namespace
{
template <typename Subkeys> auto LowerBound(Subkeys& subkeys, const QString& folded)
{
    return std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                            [](const KeyNode& node, const QString& key)
                            { return node.folded < key; });
}

bool IsAscii(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x80; });
}

// Orders a folded name against an ASCII name as it would stand folded: in
// ASCII, folding only lowers A to Z.
int CompareToAsciiFolded(const QString& folded, const QString& ascii)
{
    const qsizetype common = std::min(folded.size(), ascii.size());
    for (qsizetype i = 0; i < common; ++i)
    {
        const char16_t x = folded[i].unicode();
        char16_t y = ascii[i].unicode();
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return x < y ? -1 : 1;
    }
    return folded.size() < ascii.size() ? -1 : folded.size() > ascii.size() ? 1 : 0;
}

bool HasForbiddenCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(),
                       [](QChar ch) { return ch == u'\n' || ch == u'\r' || ch == u'\0'; });
}
} // namespace

std::uint32_t FoldedNameHash(const QString& name)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (qsizetype i = 0; i < name.size(); ++i)
    {
        char32_t code = name[i].unicode();
        if (code < 0x80)
            code = code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
        else
        {
            if (QChar::isHighSurrogate(code) && i + 1 < name.size() && name[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(char16_t(code), name[++i].unicode());
            code = QChar::toCaseFolded(code);
        }
        hash = (hash ^ code) * 0x100000001B3ULL;
    }
    return std::uint32_t(hash ^ (hash >> 32));
}

bool SameFoldedName(const QString& a, const QString& b)
{
    // Folding keeps a text's length, so names that differ in length differ.
    // ASCII, which most names are, is compared here; anything else as Qt
    // compares it.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return QStringView(a).sliced(i).compare(QStringView(b).sliced(i),
                                                    Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z')
            x += u'a' - u'A';
        if (y >= u'A' && y <= u'Z')
            y += u'a' - u'A';
        if (x != y)
            return false;
    }
    return true;
}

void NameIndex::Grow()
{
    std::vector<std::uint64_t> old = std::move(m_slots);
    m_slots.assign(std::max<std::size_t>(16, old.size() * 2), 0);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint64_t slot : old)
    {
        if (slot == 0)
            continue;
        std::size_t i = std::uint32_t(slot >> 32) & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

const KeyNode* KeyNode::FindSubkey(const QString& subkeyName) const
{
    // Every read walks its key's path a name at a time, and the names are
    // nearly always ASCII: those are folded a character at a time as they
    // are compared, instead of into a new string for each step.
    if (IsAscii(subkeyName))
    {
        auto it = std::lower_bound(subkeys.begin(), subkeys.end(), subkeyName,
                                   [](const KeyNode& node, const QString& key)
                                   { return CompareToAsciiFolded(node.folded, key) < 0; });
        return it != subkeys.end() && CompareToAsciiFolded(it->folded, subkeyName) == 0 ? &*it
                                                                                        : nullptr;
    }
    const QString folded = subkeyName.toCaseFolded();
    auto it = LowerBound(subkeys, folded);
    return it != subkeys.end() && it->folded == folded ? &*it : nullptr;
}

KeyNode* KeyNode::FindSubkey(const QString& subkeyName)
{
    return const_cast<KeyNode*>(std::as_const(*this).FindSubkey(subkeyName));
}

KeyNode& KeyNode::EnsureSubkey(const QString& subkeyName, bool& created)
{
    const QString folded = subkeyName.toCaseFolded();
    auto it = LowerBound(subkeys, folded);
    if (it != subkeys.end() && it->folded == folded)
        return *it;
    KeyNode node;
    node.name = subkeyName;
    node.folded = folded;
    created = true;
    return *subkeys.insert(it, std::move(node));
}

bool KeyNode::RemoveSubkey(const QString& subkeyName)
{
    const QString folded = subkeyName.toCaseFolded();
    auto it = LowerBound(subkeys, folded);
    if (it == subkeys.end() || it->folded != folded)
        return false;
    subkeys.erase(it);
    return true;
}

const RegValue* KeyNode::FindValue(const QString& valueName) const
{
    const std::size_t position = m_valueIndex.Find(
        valueName, [this](std::size_t i) -> const QString& { return ValueNameAt(i); });
    return position == NameIndex::npos ? nullptr : &values[position];
}

bool KeyNode::SetValue(const QString& valueName, std::uint32_t type, const QByteArray& data)
{
    const std::size_t position = m_valueIndex.FindOrAdd(
        valueName, [this](std::size_t i) -> const QString& { return ValueNameAt(i); },
        values.size());
    if (position != NameIndex::npos)
    {
        RegValue& value = values[position];
        if (value.type == type && value.data == data)
            return false;
        value.type = type;
        value.data = data;
        return true;
    }
    values.push_back(RegValue{valueName, type, data});
    return true;
}

bool KeyNode::RemoveValue(const QString& valueName)
{
    const std::size_t position = m_valueIndex.Find(
        valueName, [this](std::size_t i) -> const QString& { return ValueNameAt(i); });
    if (position == NameIndex::npos)
        return false;
    values.erase(values.begin() + qsizetype(position));
    // Later values moved up one place.
    m_valueIndex.Clear();
    for (std::size_t i = 0; i < values.size(); ++i)
        m_valueIndex.FindOrAdd(
            values[i].name, [this](std::size_t at) -> const QString& { return ValueNameAt(at); },
            i);
    return true;
}

void KeyNode::ClearValues()
{
    values.clear();
    m_valueIndex.Clear();
}

KeyNode KeyNode::ValuesOnly() const
{
    KeyNode node;
    node.name = name;
    node.folded = folded;
    node.values = values;
    node.m_valueIndex = m_valueIndex;
    return node;
}

void KeyNode::SwapValues(KeyNode& other)
{
    values.swap(other.values);
    std::swap(m_valueIndex, other.m_valueIndex);
}

const KeyNode* KeyNode::Find(const QStringList& path) const
{
    const KeyNode* node = this;
    for (const QString& name : path)
    {
        node = node->FindSubkey(name);
        if (!node)
            return nullptr;
    }
    return node;
}

KeyNode* KeyNode::Find(const QStringList& path)
{
    return const_cast<KeyNode*>(std::as_const(*this).Find(path));
}

KeyNode& KeyNode::Ensure(const QStringList& path, bool& created)
{
    KeyNode* node = this;
    for (const QString& name : path)
        node = &node->EnsureSubkey(name, created);
    return *node;
}

bool SplitKeyPath(const QString& path, QStringList& names)
{
    names.clear();
    if (path.isEmpty())
        return true;
    if (path.startsWith(QLatin1Char('\\')))
        return false;
    const QString trimmed = path.endsWith(QLatin1Char('\\')) ? path.chopped(1) : path;
    names = trimmed.split(QLatin1Char('\\'));
    for (const QString& name : names)
        if (name.isEmpty() || HasForbiddenCharacter(name))
            return false;
    return true;
}

bool IsValidValueName(const QString& name)
{
    return !HasForbiddenCharacter(name);
}

} // namespace reg::detail
