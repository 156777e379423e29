#include "app/BatchCommandLineInfo.h"

#include <array>

namespace
{
struct SwitchName
{
    const char* name;
    const char* twin; // the other case of a switch known in both, else null
    const char* usage;
};

// Every switch the program knows, with its line of the usage text.
constexpr std::array<SwitchName, 14> kSwitches{{
    {"c", "C", "-c <data link file name or ADO connection string>"},
    {"C", "c", "-c <data link file name or ADO connection string>"},
    {"f", "F", "-f <file list to load separated by pipe (|)>"},
    {"F", "f", "-f <file list to load separated by pipe (|)>"},
    {"e", "E", "-e <file list to load and execute separated by pipe (|)>"},
    {"E", "e", "-e <file list to load and execute separated by pipe (|)>"},
    {"i", nullptr, "-i <input file>"},
    {"o", nullptr, "-o <output file>"},
    {"k", nullptr, "-k <qualifier>"},
    {"d", nullptr, "-d <delimiter>"},
    {"nf", nullptr, "-nf <no field names flag>"},
    {"q", nullptr, "-q <auto-publish flag>"},
    {"g", nullptr, "-g <log file>"},
    {"t", nullptr, "-t <batch start date and time flag>"},
}};

// The other case of the switches known in lower case only: each takes a
// value as a switch does and is not read, so the run goes on as without it.
constexpr std::array<const char*, 8> kIgnoredSwitches{{"I", "O", "K", "D", "NF", "Q", "G", "T"}};

bool IsIgnoredSwitch(const QString& name)
{
    for (const char* ignored : kIgnoredSwitches)
        if (name == QLatin1String(ignored))
            return true;
    return false;
}

const SwitchName* FindSwitch(const QString& name)
{
    for (const SwitchName& known : kSwitches)
        if (name == QLatin1String(known.name))
            return &known;
    return nullptr;
}

QString Usage(const char* name)
{
    const SwitchName* known = FindSwitch(QLatin1String(name));
    return known ? QString::fromLatin1(known->usage) : QString();
}
} // namespace

bool IsFlagSwitchOn(const QString& value, bool* bad)
{
    if (bad)
        *bad = false;
    const QString trimmed = value.trimmed();
    if (trimmed == QLatin1String(kNoValueMarker))
        return true;
    bool ok = false;
    const long long number = trimmed.toLongLong(&ok);
    if (!ok)
    {
        if (bad)
            *bad = true;
        return false;
    }
    return number > 0;
}

void SplitFileList(QStringList& files, const QString& text)
{
    files.clear();
    const QStringList pieces = text.split(QLatin1Char('|'));
    // The piece after the last "|" is not followed by one.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
    {
        const QString piece = pieces[i].trimmed();
        if (!piece.isEmpty() && piece.compare(QLatin1String(kNoValueMarker), Qt::CaseInsensitive))
            files.append(piece);
    }
}

void CBatchCommandLineInfo::ParseCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i)
    {
        const QString& argument = arguments[i];
        const bool bFlag = argument.startsWith(QLatin1Char('-'));
        ParseParam(bFlag ? argument.mid(1) : argument, bFlag, i + 1 == arguments.size());
    }
}

void CBatchCommandLineInfo::ParseParam(const QString& param, bool bFlag, bool bLast)
{
    if (bFlag)
    {
        const SwitchName* known = FindSwitch(param);
        if (!known)
        {
            if (!IsIgnoredSwitch(param))
                m_unknownSwitches.append(param);
        }
        else if (known->twin)
        {
            // Given again in the other case, it is the same switch: the
            // later one counts.
            m_switches.remove(QLatin1String(known->twin));
        }
        m_switches[param] = QString::fromLatin1(kNoValueMarker);
        m_strPendingSwitch = param;
    }
    else if (!m_strPendingSwitch.isEmpty())
    {
        m_switches[m_strPendingSwitch] = param;
        m_strPendingSwitch.clear();
    }
    else
    {
        m_plainArguments.append(param);
        if (m_strFileName.isEmpty())
            m_strFileName = param;
    }
    if (bLast)
        m_nShellCommand = !m_strFileName.isEmpty() && m_switches.isEmpty() ? FileOpen : FileNew;
}

QString CBatchCommandLineInfo::ValueOf(const QString& name, const QString& otherName) const
{
    if (Has(name))
        return Value(name);
    return Value(otherName);
}

bool CBatchCommandLineInfo::IsBatchSwitchPresent() const
{
    for (const QChar letter : QStringLiteral("cCfFeEiokdqgt"))
        if (m_switches.contains(QString(letter)))
            return true;
    return false;
}

bool CBatchCommandLineInfo::RunsFiles() const
{
    const auto has = [this](const char* name) { return m_switches.contains(QLatin1String(name)); };
    return !has("f") && !has("F") && (has("e") || has("E") || has("i"));
}

QString CBatchCommandLineInfo::CheckSwitchUse() const
{
    const QString end = QStringLiteral("\n\n");
    // Without a batch switch nothing runs: a command line that is not a
    // lone file name gets the usage text alone, unknown switches and all.
    if (!IsBatchSwitchPresent())
        return QString();
    if (!m_unknownSwitches.isEmpty())
        return QLatin1Char('-') + m_unknownSwitches.first() + QStringLiteral("\nUnknown switch.") +
               end;
    // Without switches the first file name is opened, the others ignored.
    if (m_switches.isEmpty())
        return QString();
    if (!m_plainArguments.isEmpty())
        return QLatin1Char('\'') + m_plainArguments.first() +
               QStringLiteral("'\nThe argument is no switch's value.") + end;

    // -f wins: the files open and nothing runs, so -i and the output
    // switches are not read, as -g and -t are not in a run that does not
    // execute. -e wins over -i, whose output would then silently never be
    // written while the run reports success: refused, and so is -o there.
    if (Has("f") || Has("F") || !(Has("e") || Has("E")))
        return QString();
    for (const char* name : {"i", "o"})
        if (Has(QLatin1String(name)))
            return Usage(name) + QStringLiteral("\nCannot be combined with ") + Usage("e") +
                   QLatin1Char('.') + end;
    return QString();
}

QString CBatchCommandLineInfo::FlagValueRefusal(const char* name) const
{
    const QString key = QLatin1String(name);
    bool bad = false;
    if (Has(key))
        IsFlagSwitchOn(Value(key), &bad);
    if (!bad)
        return QString();
    return Usage(name) + QStringLiteral("\nInvalid parameter value.\n'") + Value(key) +
           QStringLiteral("'\nValid values are: none, or a number.\n\n");
}

namespace
{
// The bytes as UTF-8, each byte of an invalid sequence as U+DC00 plus the
// byte, the way such bytes are kept for a round trip.
QString DecodeKeepingBadBytes(QByteArrayView bytes)
{
    QString text;
    qsizetype i = 0;
    while (i < bytes.size())
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t code = lead;
        char32_t least = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            extra = 1, code = lead & 0x1F, least = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extra = 2, code = lead & 0x0F, least = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extra = 3, code = lead & 0x07, least = 0x10000;
        bool valid = lead < 0x80 || extra > 0;
        for (int k = 1; valid && k <= extra; ++k)
        {
            if (i + k >= bytes.size() || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid)
        {
            text += QChar(char16_t(0xDC00 | lead));
            ++i;
            continue;
        }
        text += QString::fromUcs4(&code, 1);
        i += extra + 1;
    }
    return text;
}
} // namespace

QStringList ReadCommandLine(const QStringList& arguments, int argc, const char* const* argv)
{
    QStringList read = arguments;
    for (qsizetype i = 2; i < read.size() && i < argc; ++i)
    {
        const QString& before = read[i - 1];
        if (before != QLatin1String("-c") && before != QLatin1String("-C"))
            continue;
        const QByteArrayView bytes(argv[i]);
        if (QString::fromUtf8(bytes).toUtf8() != bytes)
            read[i] = DecodeKeepingBadBytes(bytes);
    }
    return read;
}
