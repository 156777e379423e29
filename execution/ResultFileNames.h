// The names of the files an execute-and-save run writes: one file per
// row-returning result set, the first under the name the user chose and
// every later one under that name made unique with its number and a fresh
// key; and the time-stamped form of a name that the command line asks for.
// Both are used by the save worker and by the command-line batch mode.
//
// Pure apart from the fresh keys and, for the time stamp, a look at whether
// the stamped name exists; any thread. Nothing throws: a failure leaves the
// path as it was.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Makes a fresh key text: 32 hexadecimal digits in groups joined by '_', as
// CreateGuidText gives them. Tests give their own.
using GuidTextSource = std::function<QString()>;

// folder + name + "_" + n (when n is not -1) + "_" + key + "." + extension,
// the key being a fresh GUID's 32 hexadecimal digits in upper case. The dot
// is written also for a path without an extension.
void MakeUniqueResultFileName(int n, QString& path, const GuidTextSource& makeGuid = {});

// folder + name + "_" + "YYYY-MM-DD-hh-mm-ss-mmm" of time and milliseconds +
// "." + extension; when a file or folder of that name exists already, the
// stamped name is made unique as above (without a number).
void MakeTimestampedResultFileName(QString& path, const QDateTime& time, int nMilliseconds,
                                   const GuidTextSource& makeGuid = {});
