// The prompts that opening a connection may show (OdbcPrompt.h). The dialogs
// live in ov_ado_ui with the other ADO dialogs, so that a program that only
// reads data loads no widget library; that library hands its prompts over
// here as it loads. Without it every prompt answers as a cancel does.
// Connection::Open and CDatabase::OpenEx ask through the Ask* functions.
#pragma once

#include <QString>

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
};

// Called while the dialogs' library loads, before any connection opens.
void SetConnectPrompts(const ConnectPrompts& prompts);

// As PromptForDataSource, PromptForCredentials and PromptForDriverConnect
// with no owner; false (cancelled, arguments unchanged) without the dialogs.
bool AskForDataSource(QString& dsn);
bool AskForCredentials(const QString& dsnOrDriver, QString& user, QString& password);
bool AskForDriverConnect(const QString& dataSource, const QString& driver,
                         QString& odbcConnectString);

} // namespace ADODB
