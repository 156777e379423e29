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
    return name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
           name.contains(QChar(0));
}
} // namespace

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
    const auto it = m_valueIndex.constFind(valueName.toCaseFolded());
    return it == m_valueIndex.cend() ? nullptr : &values[*it];
}

bool KeyNode::SetValue(const QString& valueName, std::uint32_t type, const QByteArray& data)
{
    const QString folded = valueName.toCaseFolded();
    if (const auto it = m_valueIndex.constFind(folded); it != m_valueIndex.cend())
    {
        RegValue& value = values[*it];
        if (value.type == type && value.data == data)
            return false;
        value.type = type;
        value.data = data;
        return true;
    }
    m_valueIndex.insert(folded, values.size());
    values.push_back(RegValue{valueName, type, data});
    return true;
}

bool KeyNode::RemoveValue(const QString& valueName)
{
    const auto it = m_valueIndex.constFind(valueName.toCaseFolded());
    if (it == m_valueIndex.cend())
        return false;
    const std::size_t removed = *it;
    m_valueIndex.erase(it);
    values.erase(values.begin() + qsizetype(removed));
    for (auto& position : m_valueIndex)
        if (position > removed)
            --position;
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
