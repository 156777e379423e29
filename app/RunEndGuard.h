// Makes a command-line run that a signal stopped, or whose database driver
// did not give back a call, end within a known time whatever the driver
// does: a thread of its own hears the signals straight from their handler
// and, when the run has not ended 4 seconds after one (at once after a
// second one), writes the run's last records and the log's end record
// (// _EOF) and ends the process with status 1. The log is written under
// the guard's lock, so the guard's records never cut into another.
#pragma once

#include <QString>

#include <mutex>

namespace runend
{

// How long a run may take to end after a signal before it is ended.
constexpr int kSignalEndMilliseconds = 4000;

// Starts the guard's thread; once, before any signal handler may call
// NoteSignal. False when it could not start (signals then end the run
// through the event loop alone).
bool StartGuard();

// A command-line run of -e or -i, which a signal must end with or without
// a display, is under way: from now on a signal starts the guard's clock.
void WatchRun();

// From a signal handler (async-signal-safe): true when a watched run takes
// the signal, so the handler need do nothing else.
bool NoteSignal(int signalNumber);

// True once a signal came during a watched run: what is left of the run's
// end must wait for nothing (no settings save, no library clean-up).
bool SignalCame();

// The batch log the guard closes when it ends the run (a descriptor it does
// not own; -1 for none). Guarded by LogLock().
void SetLog(int fd);
std::mutex& LogLock();
// Under LogLock(): the end record has been written; nothing more is.
bool LogEnded();
void MarkLogEnded();

// The event loop has recorded why the signal stopped the run, so the guard
// does not repeat it.
void NoteStopRecorded();

// Ends the run now (status 1) after text, written to standard error and as
// an [Exception(s)] block of the log with the end record. Never returns.
[[noreturn]] void EndRunNow(const QString& text);

// The name the records give a signal ("SIGTERM").
QString SignalName(int signalNumber);

} // namespace runend
