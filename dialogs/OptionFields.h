// Checks shared by the option dialogs whose numeric fields take digits only:
// a field must not be empty, and its number must lie between a lower bound
// and the largest int. A failed check shows its message in an information
// box and puts the focus on the field, so the dialog can stay open.
// Controls are found by their control id (the "ovControlId" property).
// UI thread only; nothing here throws.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// The number a text starts with, read as a 64-bit decimal after leading
// blanks and an optional sign; a text that starts with no number gives 0,
// and a number too large for 64 bits gives the largest 64-bit value.
qint64 LeadingDecimalNumber(const QString& text);

// The control of dialog with control id nID, or null.
QWidget* FindControl(const QWidget& dialog, int nID);

// Marks control with its control id, so FindControl finds it.
void SetControlId(QWidget* control, int nID);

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
