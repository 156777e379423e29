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
    ui::ModalRequest request;
    request.kind = QStringLiteral("SelectDataSource");
    request.text = QStringLiteral("Select the data source to connect to.");
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    const int answer = ui::RunModal(
        request, [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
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
    ui::ModalRequest request;
    request.kind = QStringLiteral("OdbcLogin");
    request.text = QStringLiteral("Enter the login ID and password for %1.").arg(dsnOrDriver);
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    const int answer = ui::RunModal(
        request, [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
    if (answer != IDOK)
        return false;
    user = dialog.UserEdit()->text();
    password = dialog.PasswordEdit()->text();
    return true;
}

} // namespace ADODB
