#include "platform/ado/OdbcPrompt.h"

#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QLineEdit>

namespace ADODB
{

bool PromptForDataSource(QWidget* owner, QString& dsn)
{
    OdbcSelectDataSourceDialog dialog(AfxGetSafeOwner(owner));
    dialog.SelectDataSource(dsn);
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("SelectDataSource"),
                                          QStringLiteral("Select the data source to connect to."));
    const QString chosen = dialog.SelectedDataSource();
    // OK with nothing chosen gives nothing to connect to: the same as Cancel.
    if (answer != IDOK || chosen.isEmpty())
        return false;
    dsn = chosen;
    return true;
}

bool PromptForCredentials(QWidget* owner, const QString& dsnOrDriver, QString& user,
                          QString& password)
{
    OdbcLoginDialog dialog(dsnOrDriver, user, AfxGetSafeOwner(owner));
    const int answer = ui::RunDialogModal(
        dialog, QStringLiteral("OdbcLogin"),
        QStringLiteral("Enter the login ID and password for %1.").arg(dsnOrDriver));
    if (answer != IDOK)
        return false;
    user = dialog.UserEdit()->text();
    password = dialog.PasswordEdit()->text();
    return true;
}

bool PromptForDriverConnect(QWidget* owner, const QString& dataSource, const QString& driver,
                            QString& odbcConnectString)
{
    OdbcDriverConnectDialog dialog(dataSource, driver, odbcConnectString, AfxGetSafeOwner(owner));
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("OdbcDriverConnect"),
                                          QStringLiteral("Enter the connection attributes for %1.")
                                              .arg(dataSource.isEmpty() ? driver : dataSource));
    QString composed;
    QString error;
    if (answer != IDOK || !dialog.ConnectString(composed, error))
        return false;
    odbcConnectString = composed;
    return true;
}

namespace
{

// Connections open in the ADO layer, which shows no windows of its own: it
// gets these prompts as this library loads.
[[maybe_unused]] const bool g_promptsHandedOver = []
{
    SetConnectPrompts({&PromptForDataSource, &PromptForCredentials, &PromptForDriverConnect});
    return true;
}();

} // namespace

} // namespace ADODB
