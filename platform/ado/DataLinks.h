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
    HRESULT PromptEdit(QWidget* owner, QString& connectionString);
};

} // namespace ADODB
