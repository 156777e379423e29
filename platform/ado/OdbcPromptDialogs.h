// The dialogs behind the connect prompts of OdbcPrompt.h: choosing a data
// source from the user and system data sources, entering a user name and
// password, and completing a DSN-less connect through a driver. They are
// public so that a modal answerer can fill them through
// the request's dialog pointer. UI thread only.
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QLabel;
class QLineEdit;
class QTreeWidget;

namespace ADODB
{

class OdbcSelectDataSourceDialog : public QDialog
{
    Q_OBJECT

public:
    // Lists the data sources the driver manager knows now.
    explicit OdbcSelectDataSourceDialog(QWidget* parent = nullptr);

    // One row per data source: name, "User" or "System", driver.
    QTreeWidget* List() const { return m_list; }
    // Selects the named data source (compared ignoring case, as the driver
    // manager does); false when it is not listed.
    bool SelectDataSource(const QString& name);
    // The selected data source's name, or empty.
    QString SelectedDataSource() const;

private:
    QTreeWidget* m_list = nullptr;
    QLabel* m_message = nullptr;
};

class OdbcLoginDialog : public QDialog
{
    Q_OBJECT

public:
    OdbcLoginDialog(const QString& dsnOrDriver, const QString& user, QWidget* parent = nullptr);

    QLineEdit* UserEdit() const { return m_user; }
    // Masked: the password is shown only as the user types it.
    QLineEdit* PasswordEdit() const { return m_password; }

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};

// The connect prompt of a driver named without a data source: the fields
// the driver needs (a database file; or server, port, database, login and
// password; or login and password), filled from the connect string, and a
// free field for the string's other attributes. The password field is
// masked.
class OdbcDriverConnectDialog : public QDialog
{
    Q_OBJECT

public:
    OdbcDriverConnectDialog(const QString& driver, const QString& odbcConnectString,
                            QWidget* parent = nullptr);

    // The ODBC keywords of the fields asked, in order.
    QStringList FieldKeys() const;
    // The field of an ODBC keyword (compared ignoring case), or null when it
    // is not asked.
    QLineEdit* FieldEdit(const QString& key) const;
    QLineEdit* OtherAttributesEdit() const { return m_other; }

    // The connect string the fields describe: the driver, then each filled
    // field, then the other attributes, every value braced where the ODBC
    // grammar needs it. A database file is given with its absolute path.
    // False with an error when a required field is empty or the other
    // attributes do not read as "key=value;..." or repeat a field's keyword.
    bool ConnectString(QString& odbcConnectString, QString& error) const;

    void accept() override;

private:
    struct Field
    {
        QString key;
        QStringList aliases;
        bool file = false;
        QLineEdit* edit = nullptr;
    };

    QString m_driverItem; // the driver keyword as the string spelt it
    QString m_driver;
    std::vector<Field> m_fields;
    QLineEdit* m_other = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace ADODB
