// The small pieces every driver-information page shares: the renderers that
// read one SQLGetInfo value and turn it into the text a page shows, and the
// text shapes of the report (lists joined on one line, keyword lists wrapped
// to a width, comma-separated keyword texts split into items).
//
// The renderers never look at the driver's return code: a rejected info
// type reads as an empty text, "<none>" or 0 (DriverInfoSource.h). The "Y"
// and "N" tests are exact and case-sensitive.
#pragma once

#include "drvinfo/DriverInfoSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>
#include <vector>

// The buffer of a plain text value, in characters.
inline constexpr int kInfoTextChars = 200;

QString GetInfoString(DriverInfoSource* database, SQLUSMALLINT infoType);
std::uint32_t GetInfoDWord(DriverInfoSource* database, SQLUSMALLINT infoType);
// "%d" of the unsigned 16-bit value; "<none>" for 0.
QString GetInfoShortText(DriverInfoSource* database, SQLUSMALLINT infoType);
// "Yes" for "Y", "No" for "N", else the text unchanged.
QString GetInfoYesNo(DriverInfoSource* database, SQLUSMALLINT infoType);
// "Supported" for "Y", "Not Supported" for "N", else the text unchanged.
QString GetInfoSupported(DriverInfoSource* database, SQLUSMALLINT infoType);

// A flag of a report list line and its name.
using ListItem = std::pair<bool, const char*>;

// The names of the set flags joined by ",", or "<none>" when none is set.
QString JoinSetItems(const std::vector<ListItem>& items);

// A comma-separated keyword text as items: every piece before a comma, then
// the piece after the last comma when it is not empty.
QStringList SplitKeywordText(const QString& text);

// The items as report lines of at most limit characters (the joining comma
// not counted), ended by an empty line; an empty list gives just "\n\n".
QString WrappedKeywordLines(const QStringList& items, int limit);

// A text filled with blanks to width; a longer text stays whole.
QString FillTo(const QString& text, int width);
