// SIGTERM, SIGINT and SIGHUP (a closed terminal, a logout), caught as early
// as the program can and handed to the application on the user-interface
// thread: the handler only writes the signal's number to a socket the event
// loop listens on (and tells the run-end guard). A second one while the
// first still waits (a start that hangs outside any loop) ends the program
// at once, as the default action does, unless the guard ends the run.
#pragma once

#include <memory>

class CMainApp;
class QSocketNotifier;

namespace termination
{

// Installs the handlers; false when the socket could not be made (the
// signals then keep their default action).
bool CatchSignals();

// True once one of the signals came: the program is being ended by it, and
// nobody may be there to answer a question.
bool SignalReceived();

// Once the application exists: each signal caught reaches
// app.OnTerminationRequest in the event loop, as long as the notifier lives.
// Null when the signals are not caught.
std::unique_ptr<QSocketNotifier> DeliverSignalsTo(CMainApp& app);

} // namespace termination
