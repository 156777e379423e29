// The driver manager's entry points of a test program, routed through
// ADODB::NoteDriverEntry (DriverCall.h): a test names the window's thread
// with ADODB::RegisterWindowThread and takes what reached a driver on it
// with ADODB::TakeDriverEntriesOnWindowThread. A test that uses the record
// asks DriverEntryWatchInstalled first, which also links the routing in.
#pragma once

namespace testsupport
{
// True when the driver manager's own entry points were found behind ours.
bool DriverEntryWatchInstalled();
// Whether SQLFreeHandle was asked to free the connection handle since the
// last ForgetFreedConnections: a freed handle is never asked about itself.
bool ConnectionFreed(const void* connection);
void ForgetFreedConnections();
} // namespace testsupport
