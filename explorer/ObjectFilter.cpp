/*
 * Converts object filters between their stored text and a form ready for matching, tests names and
 * schemas against them, and builds the keys they are stored under. A stored text goes through
 * ReadObjectFilterString, which yields operator, flags and raw text; ParseObjectFilterString then
 * splits that text into entries for MatchesObjectFilter. The functions share no state, but
 * FormatObjectFilterString and ReadObjectFilterString depend on the same character positions and
 * marker and must change together.
 */
#include "explorer/ObjectFilter.h"

#include "common/ConnectionCaption.h"
#include "common/FileHelpers.h"
#include "explorer/SchemaNodeKind.h"

namespace
{
// The decimal value of one character, 0 for a non-digit.
int DigitAt(const QString& text, qsizetype nAt)
{
    // A position past the end also reads as 0, so callers may pass a text that is too short. Only
    // the characters 0 to 9 count; digits of other scripts give 0.
    if (nAt >= text.size())
        return 0;
    const QChar ch = text.at(nAt);
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9') ? ch.unicode() - '0' : 0;
}

// Whether an entry occurs in the text under the flags; with whole word on
// only its first occurrence counts.
bool Occurs(const QString& text, const QString& entry, bool bMatchCase, bool bWholeWord)
{
    const qsizetype nAt =
        text.indexOf(entry, 0, bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (nAt < 0)
        return false;
    return !bWholeWord || IsWholeWordAt(text, nAt, entry.size());
}
} // namespace

QString FormatObjectFilterString(const ObjectFilterString& filter)
{
    // Contains with match case and the text "a;b" gives "1_1_0", the marker, then "a;b". The text
    // is appended after the arg calls, so a "%1" typed by the user is not taken for a placeholder.
    return QStringLiteral("%1_%2_%3")
               .arg(filter.nOperator)
               .arg(filter.bMatchCase ? 1 : 0)
               .arg(filter.bWholeWord ? 1 : 0) +
           QLatin1String(kObjectFilterMarker) + filter.text;
}

ObjectFilterString ReadObjectFilterString(const QString& stored)
{
    ObjectFilterString filter;
    if (stored.isEmpty())
        return filter;
    // The first marker splits the text; a further one typed by the user stays part of the filter
    // text.
    const qsizetype nMarker = stored.indexOf(QLatin1String(kObjectFilterMarker));
    if (nMarker >= 0)
    {
        const QString prefix = stored.left(nMarker);
        // Operator and flags sit at positions 0, 2 and 4, with separators between them. A shorter
        // prefix leaves the rest at their defaults: "2_1" gives operator 2 with match case on and
        // whole word off.
        if (prefix.size() >= 1)
            filter.nOperator = DigitAt(prefix, 0);
        if (prefix.size() >= 3)
            filter.bMatchCase = DigitAt(prefix, 2) != 0;
        if (prefix.size() >= 5)
            filter.bWholeWord = DigitAt(prefix, 4) != 0;
        // sizeof counts the terminating null, hence the minus one.
        filter.text = stored.mid(nMarker + qsizetype(sizeof(kObjectFilterMarker) - 1));
    }
    else
    {
        // The older form has one digit and one separator before the text: "2_abc" gives Does not
        // contain with "abc", and both flags stay off.
        filter.nOperator = DigitAt(stored, 0);
        filter.text = stored.mid(2);
    }
    // DigitAt yields 0 to 9, so this catches the digits 3 to 9. A non-digit has already become 0,
    // which is Equals.
    if (filter.nOperator < filterEquals || filter.nOperator > filterDoesNotContain)
        filter.nOperator = filterContains;
    return filter;
}

QString ObjectFilterText(const QString& stored)
{
    return ReadObjectFilterString(stored).text;
}

void SplitFilterList(const QString& text, std::set<QString>& entries)
{
    // Adds to the set without clearing it. Trailing white space is kept: " a ; ;a " gives the
    // single entry "a ". The set compares case-sensitively, so "A;a" keeps two entries even when
    // matching ignores case.
    for (const QString& piece : text.split(QLatin1Char(';')))
    {
        qsizetype nStart = 0;
        while (nStart < piece.size() && piece.at(nStart).isSpace())
            ++nStart;
        if (nStart < piece.size())
            entries.insert(piece.mid(nStart));
    }
}

ParsedObjectFilter ParseObjectFilterString(const QString& stored)
{
    const ObjectFilterString read = ReadObjectFilterString(stored);
    ParsedObjectFilter parsed;
    parsed.nOperator = read.nOperator;
    parsed.bMatchCase = read.bMatchCase;
    parsed.bWholeWord = read.bWholeWord;
    SplitFilterList(read.text, parsed.entries);
    return parsed;
}

bool MatchesObjectFilter(const QString& text, int nOperator, bool bMatchCase, bool bWholeWord,
                         const std::set<QString>& entries)
{
    // Comes before the test for an empty text, so a half without entries lets an object without a
    // schema through under every operator.
    if (entries.empty())
        return true;
    // An empty text (an object without a schema) equals and contains none
    // of the entries: it passes only Does not contain.
    if (text.isEmpty())
        return nOperator == filterDoesNotContain;
    // One hit is enough for Equals and Contains, while a single hit fails Does not contain. With
    // the entries "old" and "tmp" and both flags off, "old_orders" passes Contains and fails Does
    // not contain. Equals compares the whole text and so ignores the whole-word flag.
    switch (nOperator)
    {
    case filterEquals:
        for (const QString& entry : entries)
            if (text.compare(entry, bMatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0)
                return true;
        return false;
    case filterContains:
        for (const QString& entry : entries)
            if (Occurs(text, entry, bMatchCase, bWholeWord))
                return true;
        return false;
    case filterDoesNotContain:
        for (const QString& entry : entries)
            if (Occurs(text, entry, bMatchCase, bWholeWord))
                return false;
        return true;
    // ReadObjectFilterString returns no such operator, so only a caller passing its own value gets
    // here; nothing passes then.
    default:
        return false;
    }
}

bool MatchesObjectFilter(const QString& text, const ParsedObjectFilter& filter)
{
    return MatchesObjectFilter(text, filter.nOperator, filter.bMatchCase, filter.bWholeWord,
                               filter.entries);
}

bool MatchesNameAndSchema(const QString& name, const QString& schema,
                          const ParsedObjectFilter& nameFilter,
                          const ParsedObjectFilter& schemaFilter)
{
    // A half without entries passes everything, so with only a name filter set the name alone
    // decides.
    return MatchesObjectFilter(name, nameFilter) && MatchesObjectFilter(schema, schemaFilter);
}

QString ObjectFilterFolderPrefix(int nFolderKind)
{
    // These texts are part of the stored keys; after changing one, filters saved under the old key
    // are no longer found.
    switch (BaseSchemaKind(nFolderKind))
    {
    case kindTablesFolder:
        return QStringLiteral("Tables_");
    case kindViewsFolder:
        return QStringLiteral("Views_");
    case kindProceduresFolder:
        return QStringLiteral("Procs_");
    case kindSystemTablesFolder:
        return QStringLiteral("SystemTables_");
    case kindSynonymsFolder:
        return QStringLiteral("AliasesSynonyms_");
    case kindTempTablesFolder:
        return QStringLiteral("TempTables_");
    default:
        return QString();
    }
}

void GetObjectFilterKeys(int nFolderKind, const QString& caption, QString& nameKey,
                         QString& schemaKey)
{
    const QString prefix = ObjectFilterFolderPrefix(nFolderKind);
    const QString safeCaption = ReplaceNonAlphanumeric(caption, QLatin1Char('_'));
    // Both keys share prefix and caption and differ only in the middle: a views folder gives
    // "Views_Name_" and "Views_Schema_" before the caption. A kind without a prefix starts
    // directly with "Name_" or "Schema_".
    nameKey = prefix + QStringLiteral("Name_") + safeCaption;
    schemaKey = prefix + QStringLiteral("Schema_") + safeCaption;
}

void GetObjectFilterKeys(int nFolderKind, const ConnectionCaptionFacts& facts, QString& nameKey,
                         QString& schemaKey)
{
    // The two flags shape the caption and through it both keys, so they must stay the same for
    // saved filters to be found again.
    GetObjectFilterKeys(nFolderKind, FormatConnectionCaption(facts, TRUE, FALSE), nameKey,
                        schemaKey);
}
