// The prompts that a driver manager and its drivers show while connecting,
// which unixODBC does not: choosing a data source, completing a user name
// and password, and the driver's own prompt of what it needs to connect,
// whether it is named by itself or through a data source. Each passes
// through ui::RunModal (kinds "SelectDataSource", "OdbcLogin" and
// "OdbcDriverConnect"), with the dialog object in the request so a test can
// fill it before answering IDOK. Each answers false
// when the user cancels and leaves the arguments unchanged then. UI thread
// only; nothing here throws.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ADODB
{

// Lists the user and system data sources with their drivers; on OK, dsn is
// the one chosen. dsn's value on entry is selected first when listed.
bool PromptForDataSource(QWidget* owner, QString& dsn);

// Asks for the user name and password to connect to dsnOrDriver; user's value
// on entry is shown first.
bool PromptForCredentials(QWidget* owner, const QString& dsnOrDriver, QString& user,
                          QString& password);

// Asks for what driver needs to connect (a database file, or server, port,
// database, login and password, and any other attributes), filled from
// odbcConnectString and, when dataSource is given, from the attributes the
// data source is stored with; on OK, odbcConnectString is the string the
// fields describe. Fields the dialog refuses (a file driver without a file,
// other attributes that do not read) count as a cancel.
bool PromptForDriverConnect(QWidget* owner, const QString& dataSource, const QString& driver,
                            QString& odbcConnectString);

// The wait for a driver's connect on the user-interface thread (see
// ConnectPrompts::waitForConnect): a connect that answers within a tenth of
// a second is waited for as it is; a longer one runs the thread's event
// loop with an OdbcConnectProgressDialog (not through ui::RunModal: it asks
// nothing), so the windows stay live and Cancel ends the wait. 1 finished,
// 0 cancelled, -1 on another thread.
int WaitForConnectWithProgress(const std::function<bool()>& finished);

} // namespace ADODB
