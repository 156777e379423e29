#include "platform/ado/OdbcPrompt.h"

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

} // namespace ADODB
