#include "platform/registry/detail/RegFileFormat.h"

#include "platform/registry/Registry.h"

#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace reg::detail
{
namespace
{
const char kHeader[] = "Windows Registry Editor Version 5.00";
const int kWrapColumn = 76;

QString DecodeStoredString(const QByteArray& data)
{
    const qsizetype end = data.indexOf('\0');
    return QString::fromUtf8(end < 0 ? data : data.left(end));
}

QByteArray EncodeStoredString(const QString& text)
{
    QByteArray data = text.toUtf8();
    data.append('\0');
    return data;
}

QByteArray Utf16LeTerminated(const QString& text)
{
    QByteArray bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (QChar ch : text)
    {
        bytes.append(char(ch.unicode() & 0xFF));
        bytes.append(char(ch.unicode() >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

QString Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (QChar ch : text)
    {
        if (ch == QLatin1Char('\\') || ch == QLatin1Char('"'))
            escaped.append(QLatin1Char('\\'));
        escaped.append(ch);
    }
    return escaped;
}

void AppendHexValue(QByteArray& out, QByteArray line, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
    {
        const bool last = i + 1 == bytes.size();
        line += QByteArray(1, bytes[i]).toHex();
        if (last)
            break;
        line += ',';
        if (line.size() > kWrapColumn)
        {
            out += line + "\\\r\n";
            line = "  ";
        }
    }
    out += line + "\r\n";
}

void AppendValue(QByteArray& out, const RegValue& value)
{
    QByteArray prefix =
        value.name.isEmpty() ? QByteArray("@=") : ("\"" + Escape(value.name).toUtf8() + "\"=");
    switch (value.type)
    {
    case REG_SZ:
    {
        const QString text = DecodeStoredString(value.data);
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            AppendHexValue(out, prefix + "hex(1):", Utf16LeTerminated(text));
        else
            out += prefix + "\"" + Escape(text).toUtf8() + "\"\r\n";
        return;
    }
    case REG_EXPAND_SZ:
        AppendHexValue(out, prefix + "hex(2):", Utf16LeTerminated(DecodeStoredString(value.data)));
        return;
    case REG_DWORD:
        if (value.data.size() == 4)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(value.data.constData());
            const quint32 number = b[0] | (b[1] << 8) | (b[2] << 16) | (quint32(b[3]) << 24);
            out +=
                prefix + "dword:" + QByteArray::number(number, 16).rightJustified(8, '0') + "\r\n";
            return;
        }
        break;
    case REG_BINARY:
        AppendHexValue(out, prefix + "hex:", value.data);
        return;
    default:
        break;
    }
    AppendHexValue(out, prefix + "hex(" + QByteArray::number(value.type, 16) + "):", value.data);
}

// Walks the tree with a stack of its own, not by recursion, so no shape of
// tree can exhaust the thread's stack.
void AppendKeys(QByteArray& out, const KeyNode& root, const QString& hiveName)
{
    struct Pending
    {
        const KeyNode* node;
        QString section;
    };
    std::vector<Pending> stack{{&root, hiveName}};
    while (!stack.empty())
    {
        Pending pending = std::move(stack.back());
        stack.pop_back();
        const KeyNode& node = *pending.node;
        if (pending.node != &root || !node.values.empty())
        {
            out += "[" + pending.section.toUtf8() + "]\r\n";
            for (const RegValue& value : node.values)
                AppendValue(out, value);
            out += "\r\n";
        }
        // Pushed last to first, so the subkeys come out in their order.
        for (auto it = node.subkeys.rbegin(); it != node.subkeys.rend(); ++it)
            stack.push_back({&*it, pending.section + QLatin1Char('\\') + it->name});
    }
}

// A key's place in its parent's sorted subkeys. The first eight code units
// of its folded name are held in two numbers that compare as the units do
// (names hold no NUL, so the zeros padding a short name sort first), so most
// comparisons of a great many keys in no order never reach the names' text.
struct SortEntry
{
    std::uint64_t head[2] = {0, 0};
    std::u16string_view name;
    std::size_t node = 0;

    static SortEntry For(const QString& folded, std::size_t node)
    {
        SortEntry entry;
        entry.name = std::u16string_view(reinterpret_cast<const char16_t*>(folded.utf16()),
                                         std::size_t(folded.size()));
        for (std::size_t i = 0; i < 8 && i < entry.name.size(); ++i)
            entry.head[i / 4] |= std::uint64_t(entry.name[i]) << (48 - 16 * (i % 4));
        entry.node = node;
        return entry;
    }

    bool operator<(const SortEntry& other) const
    {
        if (head[0] != other.head[0])
            return head[0] < other.head[0];
        if (head[1] != other.head[1])
            return head[1] < other.head[1];
        return name < other.name;
    }
};

// The tree as it is read: sections come in any order, so keys are found
// through a hash and appended, and only sorted once the whole file is read
// (inserting each into a sorted list would be quadratic in a key's subkeys).
class TreeBuilder
{
public:
    TreeBuilder() : m_nodes(1) {}

    // The key whose path is the first `shared` keys of the previous path
    // followed by `names`, created with its missing parents; an index into
    // the builder's nodes. `shared` is at most the previous path's length.
    std::size_t Ensure(qsizetype shared, const QStringList& names)
    {
        m_lastNodes.resize(std::size_t(shared));
        const auto nameAt = [this](std::size_t node) -> const QString&
        { return m_nodes[node].key.name; };
        for (const QString& name : names)
        {
            const std::size_t parent = m_lastNodes.empty() ? 0 : m_lastNodes.back();
            std::size_t child = m_nodes[parent].children.FindOrAdd(name, nameAt, m_nodes.size());
            if (child == NameIndex::npos)
            {
                child = m_nodes.size();
                m_nodes[parent].childList.push_back(child);
                m_nodes.emplace_back();
                m_nodes.back().key.name = name;
                m_nodes.back().key.folded = name.toCaseFolded();
            }
            m_lastNodes.push_back(child);
        }
        return m_lastNodes.empty() ? 0 : m_lastNodes.back();
    }

    KeyNode& Key(std::size_t index) { return m_nodes[index].key; }

    // Moves the tree into `root`, each key's subkeys sorted by folded name.
    void MoveInto(KeyNode& root)
    {
        root = std::move(m_nodes[0].key);
        std::vector<std::pair<KeyNode*, std::size_t>> stack{{&root, 0}};
        std::vector<SortEntry> order;
        while (!stack.empty())
        {
            const auto [target, index] = stack.back();
            stack.pop_back();
            std::vector<std::size_t>& children = m_nodes[index].childList;
            // Sorted by names held beside their nodes (in UTF-16 code units,
            // as QString orders them). A file this store wrote is in order
            // already; one written in reverse order is turned round.
            order.clear();
            for (std::size_t child : children)
                order.push_back(SortEntry::For(m_nodes[child].key.folded, child));
            if (std::is_sorted(order.rbegin(), order.rend()))
                std::reverse(order.begin(), order.end());
            else if (!std::is_sorted(order.begin(), order.end()))
                std::sort(order.begin(), order.end());
            target->subkeys.reserve(order.size());
            for (std::size_t i = 0; i < order.size(); ++i)
            {
                children[i] = order[i].node;
                target->subkeys.push_back(std::move(m_nodes[children[i]].key));
            }
            // The subkeys are all in place before their addresses are taken.
            for (std::size_t i = 0; i < children.size(); ++i)
                stack.emplace_back(&target->subkeys[i], children[i]);
        }
        m_nodes.clear();
    }

private:
    struct Node
    {
        KeyNode key;                        // name, folded name and values; subkeys come at the end
        std::vector<std::size_t> childList; // in the order first read
        NameIndex children;
    };
    std::vector<Node> m_nodes;
    std::vector<std::size_t> m_lastNodes; // the previous path's keys, one for each of its names
};

// Reads a quoted text starting at `pos` (on the opening quote); leaves `pos`
// after the closing quote.
bool ParseQuoted(QStringView line, qsizetype& pos, QString& text)
{
    text.clear();
    // Most texts hold no escape: taken whole, in one allocation.
    const qsizetype start = pos + 1;
    const qsizetype close = line.indexOf(QLatin1Char('"'), start);
    if (close >= 0 && line.sliced(start, close - start).indexOf(QLatin1Char('\\')) < 0)
    {
        text = line.sliced(start, close - start).toString();
        pos = close + 1;
        return true;
    }
    for (++pos; pos < line.size(); ++pos)
    {
        const QChar ch = line[pos];
        if (ch == QLatin1Char('"'))
        {
            ++pos;
            return true;
        }
        if (ch == QLatin1Char('\\'))
        {
            if (++pos == line.size())
                return false;
            const QChar escaped = line[pos];
            if (escaped != QLatin1Char('\\') && escaped != QLatin1Char('"'))
                return false;
            text.append(escaped);
            continue;
        }
        text.append(ch);
    }
    return false;
}

// Whether text starts with `word` (lower-case ASCII) in any case; done
// inline, since every value line asks it.
bool StartsWithWord(QStringView text, std::string_view word)
{
    if (text.size() < qsizetype(word.size()))
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        char16_t ch = text[qsizetype(i)].unicode();
        if (ch >= u'A' && ch <= u'Z')
            ch += u'a' - u'A';
        if (ch != char16_t(word[i]))
            return false;
    }
    return true;
}

bool IsHexDigits(QStringView text, qsizetype maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits)
        return false;
    for (QChar ch : text)
        if (ch.unicode() > 0x7F || !std::isxdigit(int(ch.unicode())))
            return false;
    return true;
}

bool ParseHexBytes(QStringView text, QByteArray& bytes)
{
    bytes.clear();
    if (text.trimmed().isEmpty())
        return true;
    bytes.reserve(text.size() / 3 + 1);
    for (QStringView item : text.tokenize(QLatin1Char(',')))
    {
        const QStringView digits = item.trimmed();
        if (!IsHexDigits(digits, 2))
            return false;
        bytes.append(char(digits.toUInt(nullptr, 16)));
    }
    return true;
}

bool DecodeUtf16Le(const QByteArray& bytes, QString& text)
{
    if (bytes.size() % 2 != 0)
        return false;
    text.clear();
    for (qsizetype i = 0; i < bytes.size(); i += 2)
    {
        const char16_t unit = char16_t(uchar(bytes[i]) | (uchar(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return true;
}

bool ParseValueData(QStringView text, std::uint32_t& type, QByteArray& data)
{
    if (text.startsWith(QLatin1Char('"')))
    {
        qsizetype pos = 0;
        QString value;
        if (!ParseQuoted(text, pos, value) || pos != text.size())
            return false;
        type = REG_SZ;
        data = EncodeStoredString(value);
        return true;
    }
    if (StartsWithWord(text, "dword:"))
    {
        const QStringView digits = text.mid(6);
        if (!IsHexDigits(digits, 8))
            return false;
        const uint number = digits.toUInt(nullptr, 16);
        type = REG_DWORD;
        data = QByteArray(4, '\0');
        for (int i = 0; i < 4; ++i)
            data[i] = char((number >> (8 * i)) & 0xFF);
        return true;
    }
    if (StartsWithWord(text, "hex:"))
    {
        type = REG_BINARY;
        return ParseHexBytes(text.mid(4), data);
    }
    if (StartsWithWord(text, "hex("))
    {
        const qsizetype close = text.indexOf(QLatin1String("):"));
        if (close < 0)
            return false;
        const QStringView typeDigits = text.mid(4, close - 4);
        if (!IsHexDigits(typeDigits, 8) || !ParseHexBytes(text.mid(close + 2), data))
            return false;
        type = typeDigits.toUInt(nullptr, 16);
        if (type == REG_SZ || type == REG_EXPAND_SZ)
        {
            QString value;
            if (!DecodeUtf16Le(data, value))
                return false;
            data = EncodeStoredString(value);
        }
        return true;
    }
    return false;
}

// Reads section names into a path of keys below the root. Sections usually
// follow one another with a long path in common (a key's subkeys follow it),
// so the keys of the text a section shares with the previous one, up to a
// backslash, are taken from that one and only the rest is split and checked.
class SectionReader
{
public:
    explicit SectionReader(const std::vector<HiveMapping>& mappings) : m_mappings(mappings) {}

    // On success, the path is the first `shared` keys of the previous path
    // followed by `names`; `depth` is the whole path's length.
    bool Read(QStringView section, qsizetype& shared, QStringList& names, qsizetype& depth)
    {
        const qsizetype common = std::mismatch(section.begin(), section.end(),
                                               m_lastSection.begin(), m_lastSection.end())
                                     .first -
                                 section.begin();
        const qsizetype split = section.first(common).lastIndexOf(QLatin1Char('\\'));
        if (split >= 0)
        {
            shared = m_lastHiveLevels + section.first(split).count(QLatin1Char('\\'));
            const QStringView rest = section.sliced(split + 1);
            // Most often one name differs: no list to split it into.
            if (!rest.isEmpty() && !rest.contains(QLatin1Char('\\')))
            {
                names = QStringList{rest.toString()};
                if (!IsValidValueName(names.front()))
                    return false;
            }
            else if (!SplitKeyPath(rest.toString(), names))
                return false;
        }
        else if (!MapWhole(section, shared, names))
            return false;
        depth = shared + names.size();
        m_lastSection = section;
        return true;
    }

private:
    bool MapWhole(QStringView section, qsizetype& shared, QStringList& names)
    {
        for (const HiveMapping& mapping : m_mappings)
        {
            QString rest;
            if (section.compare(mapping.hiveName, Qt::CaseInsensitive) == 0)
                rest.clear();
            else if (section.startsWith(mapping.hiveName, Qt::CaseInsensitive) &&
                     section.size() > mapping.hiveName.size() &&
                     section[mapping.hiveName.size()] == QLatin1Char('\\'))
                rest = section.mid(mapping.hiveName.size() + 1).toString();
            else
                continue;
            QStringList below;
            if (!SplitKeyPath(rest, below))
                return false;
            shared = 0;
            names = mapping.pathInTree + below;
            m_lastHiveLevels = mapping.pathInTree.size();
            return true;
        }
        return false;
    }

    const std::vector<HiveMapping>& m_mappings;
    QStringView m_lastSection;      // the previous section read, a view into the file's text
    qsizetype m_lastHiveLevels = 0; // the keys its hive name stands for
};

QStringView TrimRight(QStringView line)
{
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isSpace())
        --end;
    return line.left(end);
}

// Cuts a text into lines at LF without copying them.
class LineReader
{
public:
    explicit LineReader(QStringView text) : m_text(text) {}

    bool AtEnd() const { return m_next > m_text.size(); }
    qsizetype Number() const { return m_number; }
    QStringView Next()
    {
        qsizetype end = m_text.indexOf(QLatin1Char('\n'), m_next);
        if (end < 0)
            end = m_text.size();
        const QStringView line = m_text.sliced(m_next, end - m_next);
        m_next = end + 1;
        ++m_number;
        return line;
    }

private:
    QStringView m_text;
    qsizetype m_next = 0;
    qsizetype m_number = 0;
};
} // namespace

bool ParseRegFile(const QByteArray& bytes, const std::vector<HiveMapping>& mappings, KeyNode& root,
                  QString& error)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    if (body.isEmpty())
        return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
    {
        error = QStringLiteral("the text is not valid UTF-8");
        return false;
    }
    LineReader lines(text);
    if (TrimRight(lines.Next()) != QLatin1String(kHeader))
    {
        error = QStringLiteral("line 1: not a registry editor file");
        return false;
    }
    TreeBuilder tree;
    SectionReader sections(mappings);
    KeyNode* current = nullptr;
    while (!lines.AtEnd())
    {
        const QStringView line = TrimRight(lines.Next());
        const qsizetype lineNumber = lines.Number();
        auto fail = [&](const char* what)
        {
            error = QStringLiteral("line %1: %2").arg(lineNumber).arg(QLatin1String(what));
            return false;
        };
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')))
        {
            qsizetype shared = 0;
            QStringList names;
            qsizetype depth = 0;
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3 ||
                !sections.Read(line.mid(1, line.size() - 2), shared, names, depth))
                return fail("bad key line");
            if (depth > kMaxKeyDepth)
                return fail("key nested too deep");
            // Good until the next key line, the only thing that adds keys.
            current = &tree.Key(tree.Ensure(shared, names));
            continue;
        }
        if (!current)
            return fail("value outside a key");
        QString name;
        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!line.startsWith(QLatin1Char('"')) || !ParseQuoted(line, pos, name) ||
                 name.isEmpty() || !IsValidValueName(name))
            return fail("bad value name");
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            return fail("'=' expected");
        QStringView data = line.sliced(pos + 1);
        QString continued; // a hex value's lines joined, when it has more than one
        if (data.endsWith(QLatin1Char('\\')) && StartsWithWord(data, "hex"))
        {
            continued = data.toString();
            while (continued.endsWith(QLatin1Char('\\')))
            {
                if (lines.AtEnd())
                    return fail("continued value at the end of the file");
                continued.chop(1);
                continued += TrimRight(lines.Next()).trimmed();
            }
            data = continued;
        }
        std::uint32_t type = 0;
        QByteArray bytesOfValue;
        if (!ParseValueData(data, type, bytesOfValue))
            return fail("bad value");
        current->SetValue(name, type, bytesOfValue);
    }
    tree.MoveInto(root);
    return true;
}

QByteArray FormatRegFile(const KeyNode& root, const QString& hiveName)
{
    QByteArray out = QByteArray(kHeader) + "\r\n\r\n";
    AppendKeys(out, root, hiveName);
    return out;
}

} // namespace reg::detail
