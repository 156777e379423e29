// The "Data Link Properties" dialog that DataLinks shows: a Provider page
// with the one provider (the OLE DB provider for ODBC drivers), a Connection
// page (a data source by name, or a DSN-less connect string built from a
// driver and its common keywords; user name, password, blank password, allow
// saving password, initial catalog, Test Connection) and an All page listing
// the initialisation properties by name and value.
//
// The dialog is public so that a modal answerer can fill it through the
// request's dialog pointer, and a test can drive its widgets without running
// it. The password is shown only masked, in its own field. Test Connection
// and the catalog list connect through the driver manager on the calling
// thread with a short login time-out. UI thread only; nothing here throws.
#pragma once

#include "platform/ado/ConnectionString.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace ADODB
{

class DataLinkDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DataLinkDialog(QWidget* parent = nullptr);

    // Fills the pages from an ADO connection string. Entries the pages do not
    // show (a "Prompt", a "Connect Timeout", ...) are kept and written back
    // by ConnectionString. False with an error when the text cannot be read.
    bool Load(const QString& connectionString, QString& error);

    // The ADO connection string the pages describe: "Provider=MSDASQL.1",
    // the password only when saving it is allowed, "Persist Security Info",
    // "User ID", then "Data Source" (a data source by name) or "Extended
    // Properties" (the DSN-less connect string), "Initial Catalog", then the
    // kept entries. Empty fields give no entry.
    QString ConnectionString() const;
    // The password as typed (empty with Blank password), whether or not
    // ConnectionString carries it.
    QString Password() const;

    // The "Test Connection" button: connects with what the pages say and
    // reports "Test connection succeeded." or the driver's error in a
    // message box. True when the connection succeeded.
    bool TestConnection();
    // Lists the data source's catalogs in the initial catalog box, keeping the
    // text typed there; the box does this itself when it opens. False with
    // the driver's error when the data source cannot be reached.
    bool RefreshCatalogs(QString& error);
    // Lists the user and system data sources again in the data source box.
    void RefreshDataSources();

    QTabWidget* Pages() const { return m_pages; }
    QListWidget* ProviderList() const { return m_providers; }
    QRadioButton* UseDataSourceNameButton() const { return m_useDataSourceName; }
    QComboBox* DataSourceCombo() const { return m_dataSource; }
    QRadioButton* UseConnectionStringButton() const { return m_useConnectionString; }
    QComboBox* DriverCombo() const { return m_driver; }
    QLineEdit* ServerEdit() const { return m_server; }
    QLineEdit* PortEdit() const { return m_port; }
    QLineEdit* DatabaseEdit() const { return m_database; }
    QLineEdit* OdbcConnectStringEdit() const { return m_odbcString; }
    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* BlankPasswordCheck() const { return m_blankPassword; }
    QCheckBox* AllowSavingPasswordCheck() const { return m_allowSaving; }
    QComboBox* CatalogCombo() const { return m_catalog; }
    QPushButton* TestConnectionButton() const { return m_test; }
    // Made the first time the All page is shown; null until then.
    QTableWidget* AllTable() const { return m_all; }

private:
    QWidget* MakeProviderPage();
    QWidget* MakeConnectionPage();
    QWidget* MakeAllPage();
    void MakeAllTable();

    // The string with or without the password and initial catalog: Test
    // Connection and the catalog list need the password whatever is saved.
    std::vector<ConnectionStringItem> ComposeItems(bool withPassword, bool withCatalog) const;
    // The ODBC connect string the provider would use for the pages.
    bool TranslateForConnect(bool withCatalog, QString& odbcConnectString, int& timeout,
                             QString& error) const;
    void FieldsToOdbcString();
    void OdbcStringToFields();
    void UpdateEnabledState();
    void RefreshAllPage();

    QTabWidget* m_pages = nullptr;
    QListWidget* m_providers = nullptr;
    QRadioButton* m_useDataSourceName = nullptr;
    QComboBox* m_dataSource = nullptr;
    QPushButton* m_refreshDataSources = nullptr;
    QRadioButton* m_useConnectionString = nullptr;
    QComboBox* m_driver = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_odbcString = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_blankPassword = nullptr;
    QCheckBox* m_allowSaving = nullptr;
    QComboBox* m_catalog = nullptr;
    QPushButton* m_test = nullptr;
    QWidget* m_allPage = nullptr;
    QTableWidget* m_all = nullptr;

    // Entries of a loaded string that the pages do not show, in their order.
    std::vector<ConnectionStringItem> m_keptItems;
    // A loaded "Extended Properties" that went with a data source name; it
    // is written back while that data source stays chosen.
    QString m_keptExtendedProperties;
    QString m_keptExtendedDataSource;
    bool m_syncing = false;
};

} // namespace ADODB
