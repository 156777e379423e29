// The prompts that a driver manager shows while connecting, which unixODBC
// does not: choosing a data source, and completing a user name and password.
// Both pass through ui::RunModal (kinds "SelectDataSource" and "OdbcLogin"),
// with the dialog object in the request so a test can fill it before
// answering IDOK. Both answer false when the user cancels and leave the
// arguments unchanged then. UI thread only; nothing here throws.
#pragma once

#include <QString>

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

} // namespace ADODB
