// CConnectConnectionStringDlg: the "Connection String - Connect" dialog, in
// which the user types an ADO connection string or has one built, and then
// opens a new query window with it or, in change mode ("Change Connection -
// Connection String"), connects an existing window with it.
//
// OK refuses an empty text; otherwise it hands the trimmed text to the
// caller's connect function, which opens the window or connects it (and
// marks the string as typed by the user while it does, when it was: a text
// left as the dialog was given it, or as a data link file filled it in, was
// not typed here), and the dialog closes when that function answers true. On false it stays open
// with its text selected, for the user to mend it.
//
// Building a string: "&Build..." (the split button) always starts an empty
// Data Link Properties dialog; "&Change..." edits the typed string, in the
// ODBC driver's own prompt for a "DSN-less" ODBC string and in Data Link
// Properties otherwise. The split button's drop-down also offers a data
// link file, the ODBC data sources and one item per installed ODBC driver;
// for these the dialog really opens a connection with the provider's prompt
// on, reads back the completed string and closes the connection again. A
// cancelled or failed build leaves the typed text as it was. Without the
// program's sources (CConnectionStringSources) the data-link-file and
// driver items do nothing, as without a main window.
//
// DoModal runs through ui::RunModal (kind "CConnectConnectionStringDlg",
// the dialog in the request): an answerer may fill ConnectionStringEdit(),
// press the buttons or choose drop-down items, and answer IDOK, which acts
// as the OK button; a refused OK asks again. UI thread only; nothing here
// throws (exceptions of the connect function pass to the caller).
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// What the dialog takes from the program around it: the ODBC drivers and
// data link files it offers, and the commands it passes on.
class CConnectionStringSources
{
public:
    virtual bool IsOdbcProviderAvailable() const = 0;
    // The drivers' items for the drop-down: command id to text.
    virtual std::map<int, QString> GetOdbcDriverItems() const = 0;
    // The "DSN-less" string of a driver item; empty for an unknown id.
    virtual QString GetOdbcDriverConnectionString(UINT nID) = 0;
    // Asks for a data link file; empty when the user cancelled.
    virtual QString ChooseDataLinkFile() = 0;
    virtual HRESULT LoadDataLinkFile(const QString& path, QString& connectionString) = 0;
    // Blanks a DB2 data source and alias for the driver's prompt; true when
    // the string changed.
    virtual bool AdjustDb2ConnectionString(QString& connectionString) = 0;
    // The ADO version the program shows; filled once from a connection.
    virtual QString GetAdoVersion() const = 0;
    virtual void SetAdoVersion(const QString& version) = 0;
    // A command of the drop-down the dialog does not handle itself.
    virtual void RouteCommand(UINT nID) = 0;

protected:
    ~CConnectionStringSources() = default;
};

class CConnectConnectionStringDlg : public QDialog
{
    Q_OBJECT

public:
    // Connects with the string; true when the dialog may close. typed is
    // false for a text the user did not type or change here.
    using ConnectFunction = std::function<bool(const QString& connectionString, bool typed)>;

    // pSources may be null (no main window).
    CConnectConnectionStringDlg(QWidget* parent, BOOL bChangeMode, ConnectFunction connectFunction,
                                CConnectionStringSources* pSources);
    ~CConnectConnectionStringDlg() override;

    // IDOK when the OK button did its work, else IDCANCEL. The edit starts
    // from m_strConnectionString.
    int DoModal();

    QPlainTextEdit* ConnectionStringEdit() const { return m_editConnectionString; }
    // The control of a control id (edit 1139, "&Change..." 1142, the split
    // button 1180), or null.
    QWidget* Control(int nID) const;
    // The split button's drop-down, filled as it is when the user opens it.
    QMenu* DropDownMenu();

    QString m_strConnectionString;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    // Moves m_strConnectionString into the edit (bSave false) or back.
    void DoDataExchange(bool bSave);
    void Trim();
    void UpdateChangeButton();
    void SelectAllText();
    // Disables the dialog around work that shows another window or opens a
    // connection (bRestore false), and restores focus and main window after.
    void Busy(bool bRestore);

    void OnBuild();
    void OnChange();
    void OnOdbcDataSources();
    void OnOdbcDriver(UINT nID);
    void OnFromDataLinkFile();
    void OnEnChangeConnectionString();
    void OnBuildDropDown();
    // The OK button: FALSE when the dialog stays open.
    BOOL OnBnClickedOk();

    void BuildConnectionString(bool bNew, bool bDirect, bool bReadFirst);
    QString OpenConnection(bool bNew, bool bDirect, QString& error);
    QString PromptNewConnectionString();
    void CacheAdoVersion(const QString& version);

    BOOL m_bChangeMode = FALSE;
    ConnectFunction m_connect;
    // The texts the user did not type: the one the dialog was given and the
    // last one a data link file filled in, trimmed.
    QString m_strGivenText;
    QString m_strLoadedText;
    CConnectionStringSources* m_pSources = nullptr;
    BOOL m_bDone = FALSE;
    QPlainTextEdit* m_editConnectionString = nullptr;
    QPushButton* m_btnChange = nullptr;
    QToolButton* m_btnBuild = nullptr;
    QMenu* m_menuBuild = nullptr;
    QPointer<QWidget> m_focus;
    bool m_bMainEnabled = true;
};
