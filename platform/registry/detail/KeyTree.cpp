#include "platform/registry/detail/KeyTree.h"

#include <algorithm>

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

bool HasForbiddenCharacter(const QString& name)
{
    return std::any_of(name.begin(), name.end(),
                       [](QChar ch) { return ch == u'\n' || ch == u'\r' || ch == u'\0'; });
}
} // namespace

size_t qHash(const FoldedName& key, size_t seed) noexcept
{
    // Folded a code point at a time, as the comparison folds them.
    size_t hash = seed ^ 0x9E3779B97F4A7C15ULL;
    const QString& name = key.name;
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
    return hash ^ (hash >> 29);
}

bool FoldedName::SameFoldedText(const QString& a, const QString& b)
{
    // ASCII, which most names are, is compared here; anything else as Qt
    // compares it.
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

const KeyNode* KeyNode::FindSubkey(const QString& subkeyName) const
{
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
    const std::size_t place = m_valueIndex.value(FoldedName{valueName});
    return place == 0 ? nullptr : &values[place - 1];
}

bool KeyNode::SetValue(const QString& valueName, std::uint32_t type, const QByteArray& data)
{
    // One look-up finds the value or makes its place (0 until set), which
    // matters when a file holds a great many values.
    std::size_t& place = m_valueIndex[FoldedName{valueName}];
    if (place != 0)
    {
        RegValue& value = values[place - 1];
        if (value.type == type && value.data == data)
            return false;
        value.type = type;
        value.data = data;
        return true;
    }
    values.push_back(RegValue{valueName, type, data});
    place = values.size();
    return true;
}

bool KeyNode::RemoveValue(const QString& valueName)
{
    const auto it = m_valueIndex.constFind(FoldedName{valueName});
    if (it == m_valueIndex.cend())
        return false;
    const std::size_t removed = *it;
    m_valueIndex.erase(it);
    values.erase(values.begin() + qsizetype(removed - 1));
    for (auto& place : m_valueIndex)
        if (place > removed)
            --place;
    return true;
}

void KeyNode::ClearValues()
{
    values.clear();
    m_valueIndex.clear();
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
