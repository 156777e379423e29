// The end of a command-line run's batch log and the outcomes that change
// the run's exit status besides failures (MainAppBatch.cpp).
#pragma once

#include <QString>

class CMainApp;

// Writes the log's last line and closes it; a failure counts as any failed
// write of the log. Called once the run is over, before the exit status is
// taken; nothing when no log is open.
void CloseBatchLog(CMainApp& app);

// A failed write of the log, errno error: told on standard error (the log
// cannot say it), and the run fails with status 1 unless 2 was set.
void NoteBatchLogWriteFailure(CMainApp& app, int error);

// A window of an unattended run with autocommit off ended its transaction
// uncommitted, as nobody could say to commit it: text on standard error and
// in the log; exit status 3 when the work was rolled back (unless a failure
// set 1 or 2), 1 when the rollback failed.
void NoteUncommittedWork(CMainApp& app, const QString& text, bool bRolledBack);
