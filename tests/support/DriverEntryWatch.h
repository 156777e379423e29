// The driver manager's entry points of a test program, routed through
// ADODB::NoteDriverEntry (DriverCall.h): a test names the window's thread
// with ADODB::RegisterWindowThread and takes what reached a driver on it
// with ADODB::TakeDriverEntriesOnWindowThread. A test that uses the record
// asks DriverEntryWatchInstalled first, which also links the routing in.
#pragma once

#include <string>
#include <vector>

namespace testsupport
{
// True when the driver manager's own entry points were found behind ours.
bool DriverEntryWatchInstalled();
// Whether SQLFreeHandle was asked to free the connection handle since the
// last ForgetFreedConnections: a freed handle is never asked about itself.
bool ConnectionFreed(const void* connection);
void ForgetFreedConnections();
// The same for statement handles, since the last ForgetFreedStatements.
bool StatementFreed(const void* statement);
void ForgetFreedStatements();

// The calls that reached a connection (through its own handle or one of
// its statements) while another call of the same connection was still
// inside the driver, since the last TakeOverlappingCalls, each as "<call>
// while <call held> was inside"; SQLCancel, which is made for that, is not
// counted. A connection whose call is held is the driver's alone: another
// call would wait on the driver's lock, or free what the held call uses.
std::vector<std::string> TakeOverlappingCalls();
// How many calls are inside the driver now, of every connection.
int CallsInside();
} // namespace testsupport
