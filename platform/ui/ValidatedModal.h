// Running a dialog whose OK button checks its input first: a press of OK
// that fails the check leaves the dialog open. Through the modal seam a
// scripted answer of OK stands for a press of that button, so the check runs
// then too and a failing check asks again. User-interface thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

#include <functional>

class QDialog;
class QLineEdit;

// IDOK once the check passed (bDone is set by the dialog when its own OK
// button already ran the check), IDCANCEL when the dialog was cancelled.
int RunValidatedModal(QDialog& dialog, const QString& kind, BOOL& bDone,
                      const std::function<BOOL()>& onOk);

// Lays out a dialog of one labelled edit over OK and Cancel, the edit holding
// text (selected) and taking at most nMaxLength characters; OK closes the
// dialog only when onOk accepts. Returns the edit.
QLineEdit* BuildSingleEditLayout(QDialog& dialog, const QString& label, const QString& text,
                                 int nMaxLength, const std::function<BOOL()>& onOk);
