// A combo box's history kept in one string value: every entry as "<" +
// entry + "/>", in list order ("<,/><;/><|/>"). The export dialog keeps its
// delimiters this way. An entry must not hold "/>"; callers refuse such
// texts before they save. User-interface thread; nothing throws.
#pragma once

#include <QString>

class QComboBox;

// Makes combo a box the user types into above a list of earlier entries:
// what the box holds is what the user typed, never an entry of the list
// that the typing happens to begin (the combo box's own inline completion
// is off), and nothing typed goes into the list by itself (the callers
// add entries by their histories' own rules).
void MakeHistoryComboBox(QComboBox* combo);

// The history a box gets when none is stored: ",", a tab, "|", ";", "~",
// "aaa", "bbbb" and "ZZZZZ".
extern const char kDefaultComboHistory[];

// Adds the entries of history (the default history when it is empty after
// trimming) to the box's list, each one not already there (compared without
// case); at most 16 entries.
void LoadComboHistory(QComboBox* combo, const QString& history);

// Puts text at the top of the box's list unless it is empty or already
// there (compared without case), and answers the whole list as a history.
QString SaveComboHistory(const QString& text, QComboBox* combo);

// A find history kept as one profile string per entry: values prefix + "_"
// + 0 to 20 of section, most recent first, at most 21 entries.
constexpr int kMaxProfileHistoryEntries = 21;

// Inserts every non-empty stored entry at the box's position of its index.
// Nothing when the box, section or prefix is missing.
void LoadComboHistoryFromProfile(const QString& prefix, QComboBox* combo, const QString& section);

// Removes every copy of text from the box (compared without case), puts text at the top
// unless it is empty, keeps at most 21 entries and writes every entry.
// Nothing when the box, section or prefix is missing.
void SaveComboHistoryToProfile(const QString& text, QComboBox* combo, const QString& section,
                               const QString& prefix);
