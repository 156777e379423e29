// The prompts that opening a connection may show (OdbcPrompt.h), and the
// wait for the driver's connect. The dialogs live in ov_ado_ui with the
// other ADO dialogs, so that a program that only reads data loads no widget
// library; that library hands its prompts over here as it loads. Without it
// every prompt answers as a cancel does, and a connect is waited for by
// blocking the calling thread. Connection::Open and CDatabase::OpenEx ask
// through the Ask* functions and wait through WaitForConnect.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace ADODB
{

struct ConnectPrompts
{
    bool (*dataSource)(QWidget* owner, QString& dsn) = nullptr;
    bool (*credentials)(QWidget* owner, const QString& dsnOrDriver, QString& user,
                        QString& password) = nullptr;
    bool (*driverConnect)(QWidget* owner, const QString& dataSource, const QString& driver,
                          QString& odbcConnectString) = nullptr;
    // Waits until finished() answers true while the calling thread's
    // windows stay live, with a way for the user to cancel: 1 finished, 0
    // cancelled by the user, -1 when it cannot wait on this thread.
    int (*waitForConnect)(const std::function<bool()>& finished) = nullptr;
};

// Called while the dialogs' library loads, before any connection opens.
void SetConnectPrompts(const ConnectPrompts& prompts);

// As PromptForDataSource, PromptForCredentials and PromptForDriverConnect
// with no owner; false (cancelled, arguments unchanged) without the dialogs.
bool AskForDataSource(QString& dsn);
bool AskForCredentials(const QString& dsnOrDriver, QString& user, QString& password);
bool AskForDriverConnect(const QString& dataSource, const QString& driver,
                         QString& odbcConnectString);

// In a run nobody watches nobody can answer a prompt: a connect then asks
// nothing and is tried once, and a failure where it would have asked is the
// driver's own (the server's reason), not a cancelled prompt. Set by the
// program as such a run starts.
void SetNobodyAnswersConnectPrompts(bool nobody);
bool NobodyAnswersConnectPrompts();

// Waits until finished() answers true (true), or the user cancels the wait
// (false). On the user-interface thread of a program with the dialogs the
// windows stay live meanwhile and a progress window offers Cancel; else the
// calling thread waits.
bool WaitForConnect(const std::function<bool()>& finished);

} // namespace ADODB
