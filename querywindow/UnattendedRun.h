// What a query window of a command-line run that nobody watches (no
// display, or a run a signal stopped) needs of the program beyond its host:
// set by the program when such a run starts or is stopped, absent otherwise. User-interface thread only.
#pragma once

#include <QString>

#include <functional>

struct UnattendedRunHooks
{
    // The window ended its transaction uncommitted because nobody could say
    // to commit it: text tells what became of the work; bRolledBack is false
    // when the rollback failed.
    std::function<void(const QString& text, bool bRolledBack)> noteUncommittedWork;
    // A driver call of the window's end was given up (text says which):
    // the run fails and ends at once, without waiting for anything the
    // driver holds. Need not return.
    std::function<void(const QString& text)> driverCallGivenUp;
};

void SetUnattendedRunHooks(const UnattendedRunHooks& hooks);
// The hooks of an unattended run, or null when a user can answer.
const UnattendedRunHooks* GetUnattendedRunHooks();
