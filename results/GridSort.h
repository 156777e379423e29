// The order of a result grid's rows by the texts of one column, as the
// results pane's sort commands and header clicks sort them. The pane reads
// the column's texts from the grid at once, asks here for the order and
// has the grid move its rows; nothing here touches a grid, so the rules
// are tested on plain texts and the sort never goes cell by cell through
// the control.
//
// A column sorts by one kind of key:
// - numbers, for a field of a numeric type, or for a column of another
//   type whose every non-empty text is a number (so 10, 9, 100 and 0 sort
//   as numbers): values are parsed, 64-bit integers compare exactly;
// - dates, for a field of a date or time type, or for a column whose every
//   non-empty text is a date, a time or both: dates with their time of
//   day, fractions of seconds, time-zone offsets, "BC" years and the
//   infinities, ordered as the instants they name;
// - texts otherwise, without regard to case, in the order of their
//   characters' code points (not the locale's collation).
// An empty cell (a NULL) is the smallest value: first ascending, last
// descending. A text that does not read as its column's kind (a numeric
// field's "NaN" reads as a number after every other) comes after every
// value, among such texts in text order. Rows with equal keys keep their
// order in both directions. Keys become fixed-width integers sorted by
// radix, so a million rows sort in well under a second.
//
// Reentrant; nothing throws beyond memory exhaustion.
#pragma once

#include <QString>

#include <atomic>
#include <vector>

enum class GridSortKind
{
    Text,
    Number,
    Date,
};

// A number as a grid shows one: an optional sign, digits with at most one
// decimal point, an optional exponent ("e" or "E", optional sign, digits);
// no blanks, no group separators.
bool IsNumberText(const QString& text);

// A date ("2024-02-29", year of one or more digits, "-" or "/" between
// parts) with an optional time of day (" " or "T", then "13:14" or
// "13:14:15", optional fraction), or a time alone; either with an optional
// offset ("+05:30", "-08", "Z") and a date with an optional " BC" or " AD";
// or "infinity" / "-infinity". Months and days must exist.
bool IsDateTimeText(const QString& text);

// The kind column texts sort by: a numeric field by numbers, a date field
// by dates; any other column by numbers when every non-empty text is a
// number, else by dates when every non-empty text is a date or time, else
// by texts. A column without any text sorts by texts.
//
// Both take an optional stop flag (a sort the user stopped): once it is
// set they give up within a pass over the column and answer something
// meaningless, which the caller drops.
GridSortKind ColumnSortKind(const std::vector<QString>& texts, bool bNumberField, bool bDateField,
                            const std::atomic<bool>* pStop = nullptr);

// The sorted order of texts: element i is the position in texts of the
// text that sorts to place i.
std::vector<long> GridSortOrder(const std::vector<QString>& texts, GridSortKind kind,
                                bool bAscending, const std::atomic<bool>* pStop = nullptr);
