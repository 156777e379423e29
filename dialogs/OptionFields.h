// The pieces the option dialogs share: controls known by their control id
// (the property "ovControlId", as the other dialogs mark theirs), numeric
// edits that take digits only, check boxes exchanged with int members, the
// reading and range message of a typed number, and the checks of fields
// whose numbers take digits only: a field must not be empty and its number
// must lie between a lower bound and the largest int. A failed check shows
// its message in an information box and puts the focus on the field, so the
// dialog can stay open. UI thread only; nothing here throws.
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
QWidget* FindControl(const QWidget& dialog, int nID);

// Marks control with its control id, so FindControl finds it.
void SetControlId(QWidget* control, int nID);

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

// The number a text starts with, read as a 64-bit decimal after leading
// blanks and an optional sign; a text that starts with no number gives 0,
// and a number too large for 64 bits gives the largest 64-bit value.
qint64 LeadingDecimalNumber(const QString& text);

// False, after the message and with the focus on edit, when the trimmed
// text is empty.
bool CheckRequiredField(QLineEdit* edit, const QString& trimmed, const QString& message);

// The number of the trimmed text in nValue; false, after "Please enter a
// number between <nLower> and 2147483647." and with the focus on edit, when
// it lies outside that range.
bool CheckNumberRange(QLineEdit* edit, const QString& trimmed, int nLower, int& nValue);

// Refuses a batch separator holding a blank, tab, CR or LF with "Invalid
// Query batch separator." and the focus on edit; an empty one is valid.
bool CheckBatchSeparator(QLineEdit* edit, const QString& separator);
