/*
 * Both prompts share Run, and differ only in whether a starting string is loaded into the dialog
 * before it is shown. The caller's string and the remembered password are replaced together, and
 * only after OK.
 */
#include "platform/ado/DataLinks.h"

#include "platform/ado/DataLinkDialog.h"
#include "platform/com/ErrorInfo.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <memory>

namespace ADODB
{
namespace
{

const QString kSource = QStringLiteral("Microsoft Data Link");

} // namespace

HRESULT DataLinks::PromptNew(QWidget* owner, QString& connectionString)
{
    return Run(owner, nullptr, connectionString);
}

HRESULT DataLinks::PromptEdit(QWidget* owner, QString& connectionString)
{
    return Run(owner, &connectionString, connectionString);
}

HRESULT DataLinks::Run(QWidget* owner, const QString* initial, QString& connectionString)
{
    // Cleared before the first early return, so after a cancel or an unreadable string
    // TypedPassword is empty instead of holding the previous dialog's password.
    m_password.clear();
    DataLinkDialog dialog(AfxGetSafeOwner(owner));
    if (initial)
    {
        QString error;
        if (!dialog.Load(*initial, error))
        {
            SetErrorInfo(
                0, std::make_shared<IErrorInfo>(
                       QStringLiteral("The connection string cannot be edited: %1").arg(error),
                       kSource));
            return E_INVALIDARG;
        }
    }
    const int answer =
        ui::RunDialogModal(dialog, QStringLiteral("DataLinkProperties"), dialog.windowTitle());
    if (answer != IDOK)
        return S_FALSE;
    connectionString = dialog.ConnectionString();
    m_password = dialog.Password();
    return S_OK;
}

} // namespace ADODB
