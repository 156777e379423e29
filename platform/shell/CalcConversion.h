// LibreOffice Calc in place of Excel: converting a file with Calc's
// headless conversion (soffice --headless --convert-to). Each conversion
// starts Calc with an argument list (never a shell command) and a fresh
// user profile in a temporary folder of its own, so neither a Calc the user
// has open nor the user's Calc settings take part, and waits for it within
// a time limit. Calc runs in a process group of its own: a conversion that
// ends, however it ends, leaves no process of it running. Tests replace the
// locator to stand for a machine without Calc.
//
// Any thread may convert (the caller's thread waits for Calc; the user-
// interface thread should not). Nothing throws.
#pragma once

#include <QString>

#include <functional>

namespace shell
{

// Answers the path of Calc's soffice program, or empty when none is
// installed.
using CalcLocator = std::function<QString()>;

// soffice on PATH, else LibreOffice's usual program folder; empty when
// LibreOffice is not installed.
QString FindCalcProgram();

// Replaces the locator and answers the one before; an empty locator
// restores the search of FindCalcProgram.
CalcLocator SetCalcLocator(CalcLocator locator);

// The text given when no Calc program is installed.
QString CalcNotFoundText();

struct CalcConversion
{
    QString input;        // the file to convert
    QString inputFilter;  // "<import filter>:<options>", or empty to let Calc choose
    QString outputFormat; // "<extension>:<export filter>", e.g. "xls:MS Excel 97"
    QString outputFolder; // an existing folder for the converted file
    int timeoutMs = 300000;
    std::function<bool()> stopRequested; // polled while Calc runs; true ends it
};

// Converts the input into the output folder, where Calc names the result
// after the input's name with the output format's extension; answers that
// path. False with an error text when Calc is missing, cannot start, is
// stopped or runs past the time limit (it is killed with every process it
// started), fails, or writes no file; Calc's own complaints are added to
// the text.
bool ConvertWithCalc(const CalcConversion& conversion, QString& output, QString& error);

} // namespace shell
