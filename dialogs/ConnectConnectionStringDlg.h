// CConnectConnectionStringDlg: the "Connection String - Connect" dialog, in
// which the user types an ADO connection string. OK refuses an empty text;
// otherwise it hands the trimmed text to the caller's connect function,
// which opens a new query window with it or connects an existing one, and
// the dialog closes when that function answers true (without a function OK
// only closes it, the text in m_strConnectionString). On false the dialog
// stays open with its text selected, for the user to mend it. The caller's
// function does all the connecting (and marks the string as typed by the
// user while it does), so the dialog knows nothing of windows.
//
// DoModal runs through ui::RunModal (kind "CConnectConnectionStringDlg",
// the dialog in the request): an answerer may fill ConnectionStringEdit()
// and answer IDOK, which acts as the OK button; a refused OK asks again.
// UI thread only; exceptions of the connect function pass to the caller.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;

class CConnectConnectionStringDlg : public QDialog
{
    Q_OBJECT

public:
    // Connects with the typed string; true when the dialog may close.
    using ConnectFunction = std::function<bool(const QString& connectionString)>;

    CConnectConnectionStringDlg(QWidget* parent, const QString& connectionString,
                                ConnectFunction connectFunction);

    // IDOK when the OK button did its work, else IDCANCEL.
    int DoModal();

    QPlainTextEdit* ConnectionStringEdit() const { return m_editConnectionString; }

    QString m_strConnectionString;

private:
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    ConnectFunction m_connect;
    BOOL m_bDone = FALSE;
    QPlainTextEdit* m_editConnectionString = nullptr;
};
