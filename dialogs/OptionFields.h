// The pieces the option dialogs share: controls known by their control id
// (the property "ovControlId", as the other dialogs mark theirs), numeric
// edits that take digits only, check boxes exchanged with int members, and
// the reading and range message of a typed number. UI thread only; nothing
// here throws.
#pragma once

#include <QString>

#include <span>
#include <utility>

class QDialog;
class QFormLayout;
class QLineEdit;
class QWidget;

inline constexpr char kControlIdProperty[] = "ovControlId";

// The child of dialog marked with nID, or null.
QWidget* FindControl(const QDialog& dialog, int nID);

// A labelled edit in form taking at most nMaxChars digits, marked with nID.
QLineEdit* AddNumberField(QDialog& dialog, QFormLayout* form, const QString& label, int nID,
                          int nMaxChars);

// Check boxes (control id, member) to the members (bSave) or back.
void ExchangeChecks(const QDialog& dialog, std::span<const std::pair<int, int*>> checks,
                    bool bSave);

// A trimmed text as a decimal number; a text that is no number counts as 0.
int NumberOrZero(const QString& text);

// "Please enter a number between " + lower + " and " + upper + "."
QString RangeMessage(int nLower, int nUpper);
