// Filtering lists by the user's filter strings: several strings typed in one
// text, separated by ';', any one of which may match; matching with or
// without regard to case, and optionally only whole words. Also the size
// text of a file as the file lists show it.
//
// Pure functions on texts; reentrant, any thread; nothing throws but a
// failure of the string class (std::bad_alloc), which passes to the caller.
#pragma once

#include <QString>

#include <set>

// The filter strings of a text: the text is cut at every ';', and every
// non-empty piece is one string. Pieces are not trimmed (a blank after a
// ';' belongs to the next string); duplicates collapse. A text of only
// ';' gives no string.
std::set<QString> ParseFilterStrings(const QString& text);

// Whether the nLength characters of text at nAt stand as a word of their
// own: each side is the end of the text, NUL, white space or ASCII
// punctuation, so "_", "." and "$" separate words ("ORDER" is a word of
// "ORDER_ITEMS"). A match covering the whole text is always whole; one that
// does not lie inside the text never is. The explorer's object filter and
// Find, and the file lists' filters share this rule.
bool IsWholeWordAt(const QString& text, qsizetype nAt, qsizetype nLength);

// Whether text matches one of the filter strings: an empty set matches
// every text, and an empty text matches only an empty set. Without
// bMatchCase both sides compare in lower case. With bMatchWholeWord a
// string counts only where one of its occurrences is a whole word
// (IsWholeWordAt), so an occurrence inside a longer word does not hide a
// later whole one.
bool MatchAnyFilterString(const QString& text, const std::set<QString>& filters, bool bMatchCase,
                          bool bMatchWholeWord);

// The size of a file for people: up to three digits "<n> bytes", four to
// six digits "%.2f KB" of the size over 1024, seven or more "%.2f MB" of
// the size over 1048576 (999 -> "999 bytes", 1000 -> "0.98 KB",
// 1000000 -> "0.95 MB").
QString FormatFileSizeText(qint64 nSize);
