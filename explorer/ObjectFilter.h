// The object filter of an explorer folder: one half on the object name and
// one on the schema. Each half is stored as a text of its own (the operator,
// the match-case and whole-word flags, a marker and the filter text, whose
// entries are separated by ";"), under a key made of the folder and the
// connection caption. Loading a folder keeps only the objects that pass
// both halves. Pure text functions; any thread.
#pragma once

#include "common/FilterStrings.h"

#include <QString>

#include <set>

struct ConnectionCaptionFacts;

// Operators of a filter half.
enum ObjectFilterOperator : int
{
    filterEquals = 0,
    filterContains = 1,
    filterDoesNotContain = 2
};

// Separates the flags from the filter text in the stored form.
inline constexpr char kObjectFilterMarker[] = "982BBB57-CA05-4f6a-A956-880CA356E7CC";

// One half as stored: operator, flags and the text as the user typed it.
struct ObjectFilterString
{
    int nOperator = filterContains;
    bool bMatchCase = false;
    bool bWholeWord = false;
    QString text;

    bool operator==(const ObjectFilterString&) const = default;
};

// One half ready for matching: the text split into its entries.
struct ParsedObjectFilter
{
    int nOperator = filterContains;
    bool bMatchCase = false;
    bool bWholeWord = false;
    std::set<QString> entries;
};

// The stored form: "<op>_<case>_<word>", the marker and the text.
QString FormatObjectFilterString(const ObjectFilterString& filter);
// Reads a stored form; tolerates the older form without the marker
// ("<op>_<text>") and empty strings (Contains, no text). An operator out of
// range reads as Contains.
ObjectFilterString ReadObjectFilterString(const QString& stored);
// The filter text of a stored form alone.
QString ObjectFilterText(const QString& stored);

// Splits at ";": each entry loses its leading white space, empty entries
// are dropped, equal ones kept once.
void SplitFilterList(const QString& text, std::set<QString>& entries);
ParsedObjectFilter ParseObjectFilterString(const QString& stored);

// Whether a text passes one half. A half without entries passes every
// text; an empty text equals and contains none of the entries, so an object
// without a schema passes a schema filter with entries only when its
// operator is Does not contain.
bool MatchesObjectFilter(const QString& text, int nOperator, bool bMatchCase, bool bWholeWord,
                         const std::set<QString>& entries);
bool MatchesObjectFilter(const QString& text, const ParsedObjectFilter& filter);
bool MatchesNameAndSchema(const QString& name, const QString& schema,
                          const ParsedObjectFilter& nameFilter,
                          const ParsedObjectFilter& schemaFilter);

// The folder part of the keys ("Tables_", "Views_", ...); empty for a kind
// that is no folder. A sorted folder has its base folder's prefix.
QString ObjectFilterFolderPrefix(int nFolderKind);
// The two keys of a folder's filter for a connection caption (the full
// caption without the DBMS part, as the window shows it).
void GetObjectFilterKeys(int nFolderKind, const QString& caption, QString& nameKey,
                         QString& schemaKey);
// The same for a connection with these caption facts.
void GetObjectFilterKeys(int nFolderKind, const ConnectionCaptionFacts& facts, QString& nameKey,
                         QString& schemaKey);
