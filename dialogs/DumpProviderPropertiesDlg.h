// CDumpProviderPropertiesDlg: "Dump OLE DB Provider-Specific Properties".
// The user types a probe query that returns at least a column or a row (a
// query suited to the window's DBMS is proposed); OK writes every property
// of the window's ADO Connection, Command and Recordset (opened with the
// probe) into a text file and opens it with the program registered for
// text. The file is "[provider_version_driver_version_dbms_version].txt"
// in the user's private cache folder (ProviderDumpFolder), made afresh with
// mode 0600 and never through a link, and written whole or not at all: a
// failure (the probe failed or returned no rows-set, the file could not be
// written or opened) shows its message, deletes the file and leaves the
// dialog open for another query. No password reaches the file: a
// "Password" property is written empty, and every credential inside a
// value that is a connection string is emptied at every nesting level.
//
// The dialog reaches its query window through CProviderDumpHost. DoModal
// runs through ui::RunModal (kind "CDumpProviderPropertiesDlg", the dialog
// in the request); an answerer may fill QueryEdit() and answer IDOK, which
// acts as the OK button; a failed dump asks again. UI thread only; failures
// are shown, nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

#include <memory>

namespace ADODB
{
class Connection;
class Command;
class Recordset;
class Properties;
using ConnectionPtr = std::shared_ptr<Connection>;
using CommandPtr = std::shared_ptr<Command>;
using RecordsetPtr = std::shared_ptr<Recordset>;
using PropertiesPtr = std::shared_ptr<Properties>;
} // namespace ADODB

class QPlainTextEdit;

// What the dump reads of its window: the DBMS flags and connection facts.
struct ProviderDumpFacts
{
    bool bFileDatabase = false;
    bool bTSqlFamily = false;
    bool bMySql = false;
    bool bPervasive = false;
    bool bIngres = false;
    bool bOracle = false;
    bool bInformix = false;
    bool bDb2 = false;
    bool bPostgreSql = false;
    bool bMsdasqlProvider = false;
    bool bCatalogSelector = false;
    bool bAsyncSupported = false;
    QString providerName;
    QString providerFriendlyName;
    QString providerVersion;
    QString driverName;
    QString driverVersion;
    QString dbmsDisplayName;
    QString dbmsVersion;
    QString adoVersion;
};

// The query window as the dump uses it. Calls come on the UI thread.
class CProviderDumpHost
{
public:
    virtual ~CProviderDumpHost() = default;
    virtual ProviderDumpFacts GetDumpFacts() const = 0;
    virtual ADODB::ConnectionPtr GetDumpConnection() const = 0;
    virtual ADODB::CommandPtr GetDumpCommand() const = 0;
    // The window's own recordset object, which the probe opens.
    virtual ADODB::RecordsetPtr GetDumpRecordset() const = 0;
    virtual void CloseDumpRecordset() = 0;
    // The probe went to a T-SQL server: its SET options are remembered.
    virtual void TrackDumpSessionSettings(const QString& query) = 0;
    // After the probe, which may have switched databases: the window's
    // current database follows; a non-empty answer is the error of the
    // catalog selector's reselection.
    virtual QString FollowDumpProbe(const QString& query) = 0;
    // Pane 0 of the main status bar.
    virtual void SetDumpStatusText(const QString& text) = 0;
    // Runs the dump's driver calls (the properties' reads, the probe) as the
    // window runs its own: off the window's thread, waited for with the
    // events going, Esc ending the wait, within the connection's bound.
    // false when it was given up, and the connection with it (the window
    // has said so). call may use only what it captured. Without a window
    // the call runs here.
    virtual bool CallDumpDriver(std::function<void()> call)
    {
        call();
        return true;
    }
};

// The probe query proposed for the window; empty when none suits.
QString ChooseProbeQuery(const ProviderDumpFacts& facts);

// "[<provider>_<version>[_<driver>_<version>]_<dbms>_<version>].txt", the
// provider's and driver's extensions cut, every character but an ASCII
// letter or digit as '_'.
QString ProviderDumpFileName(const ProviderDumpFacts& facts);

// The folder the dumps go to: "OVADO61" in the user's cache folder.
QString ProviderDumpFolder();

// Four lines per property: "Property %03d: name", its type, its value (a
// password emptied) and its attributes. A property that fails to read ends
// its block where it stands and the next one follows.
QString DumpPropertiesCollection(const ADODB::PropertiesPtr& properties, bool bInformixOdbc);

class CDumpProviderPropertiesDlg : public QDialog
{
public:
    CDumpProviderPropertiesDlg(QWidget* parent, CProviderDumpHost& host);

    int DoModal();

    QPlainTextEdit* QueryEdit() const { return m_editQuery; }
    // The file the last successful OK wrote.
    QString GetDumpPath() const { return m_strPath; }

    QString m_strQuery = QStringLiteral("SELECT 7");

private:
    void OnInitDialog();
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();
    // The whole dump's text; throws _com_error from ADO, and the dump's own
    // stop as CProbeReturnedNothing.
    QString WriteDump();

    CProviderDumpHost& m_host;
    ProviderDumpFacts m_facts;
    QPlainTextEdit* m_editQuery = nullptr;
    QString m_strPath;
    BOOL m_bDone = FALSE;
};
