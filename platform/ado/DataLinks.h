// The data link service: the "Data Link Properties" dialog that builds or
// edits an ADO connection string for the one provider, the OLE DB provider
// for ODBC drivers. The dialog runs through ui::RunModal with kind
// "DataLinkProperties" and the dialog object (DataLinkDialog.h) in the
// request. UI thread only; nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"

#include <QString>

class QWidget;

namespace ADODB
{

class DataLinks
{
public:
    // Shows the dialog empty. S_OK when the user chose OK, with the composed
    // string in connectionString; S_FALSE on cancel, connectionString unchanged.
    HRESULT PromptNew(QWidget* owner, QString& connectionString);
    // Shows the dialog filled from connectionString; answers as PromptNew.
    // A string that cannot be read answers E_INVALIDARG with the reason in
    // the thread's error information, and no dialog is shown.
    HRESULT PromptEdit(QWidget* owner, QString& connectionString);

    // The password typed in the last confirmed dialog. Unless saving it was
    // allowed the connection string leaves it out, so whoever opens the
    // connection passes it to Connection::Open separately.
    const QString& TypedPassword() const { return m_password; }

private:
    HRESULT Run(QWidget* owner, const QString* initial, QString& connectionString);

    QString m_password;
};

} // namespace ADODB
