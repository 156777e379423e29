// CConnectConnectionStringDlg: the "Connection String - Connect" dialog, in
// which the user types an ADO connection string. In new mode (no window) OK
// opens a new query window with the string and keeps it in m_pNewFrame (null
// when no window was made); in change mode OK connects the given window with
// the string, and the dialog stays open with its text selected until that
// connection is open. An empty text is refused. While it connects,
// CMainApp::m_bConnectionStringAsTyped is set, so the string is used as the
// user typed it.
//
// DoModal runs through ui::RunModal (kind "CConnectConnectionStringDlg",
// the dialog in the request): an answerer may fill ConnectionStringEdit()
// and answer IDOK, which acts as the OK button; a refused OK asks again.
// UI thread only; exceptions of the window's creation pass to the caller.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class CChildFrame;
class QPlainTextEdit;

class CConnectConnectionStringDlg : public QDialog
{
    Q_OBJECT

public:
    CConnectConnectionStringDlg(QWidget* parent, const QString& connectionString, BOOL bChangeMode,
                                CChildFrame* window);

    // IDOK when the OK button did its work, else IDCANCEL.
    int DoModal();

    QPlainTextEdit* ConnectionStringEdit() const { return m_editConnectionString; }

    QString m_strConnectionString;
    CChildFrame* m_pNewFrame = nullptr;

private:
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    BOOL m_bChangeMode = FALSE;
    CChildFrame* m_pWindow = nullptr;
    BOOL m_bDone = FALSE;
    QPlainTextEdit* m_editConnectionString = nullptr;
};
