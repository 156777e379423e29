// The dialogs behind the connect prompts of OdbcPrompt.h: choosing a data
// source from the user and system data sources, entering a user name and
// password, completing a DSN-less connect through a driver, and the
// progress window of a connect that takes long. They are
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

// "Connecting": shown while a connect waits for the data source, with the
// seconds waited and Cancel (also Esc and the window's close button), which
// reject the dialog. Not modal: the caller runs the wait's event loop.
class OdbcConnectProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OdbcConnectProgressDialog(QWidget* parent = nullptr);

    void SetSecondsWaited(qint64 seconds);
    QLabel* Text() const { return m_text; }

private:
    QLabel* m_text = nullptr;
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

// The connect prompt of a driver, reached by its name or through a data
// source: the fields the driver needs (a database file; or server, port,
// database, login and password; or login and password), filled from the
// connect string and, for a data source, from the attributes it is stored
// with, and a free field for the string's other attributes. The password
// is never shown in the clear: its field is masked, and a password the
// driver has no field for is kept out of sight and passed on unchanged.
class OdbcDriverConnectDialog : public QDialog
{
    Q_OBJECT

public:
    // dataSource is empty for a connect through the driver alone.
    OdbcDriverConnectDialog(const QString& dataSource, const QString& driver,
                            const QString& odbcConnectString, QWidget* parent = nullptr);

    // The ODBC keywords of the fields asked, in order.
    QStringList FieldKeys() const;
    // The field of an ODBC keyword (compared ignoring case), or null when it
    // is not asked.
    QLineEdit* FieldEdit(const QString& key) const;
    QLineEdit* OtherAttributesEdit() const { return m_other; }

    // The connect string the fields describe: the data source or the
    // driver, then each filled field, then the other attributes, every value
    // braced where the ODBC grammar needs it. A database file is given with
    // its absolute path. False with an error when a required field is empty,
    // when a value holds ';' for a driver that reads no braces, or the other
    // attributes do not read as "key=value;..." or name the
    // data source, the driver or a field's keyword.
    bool ConnectString(QString& odbcConnectString, QString& error) const;

    void accept() override;

private:
    struct Field
    {
        QString key;
        QStringList aliases;
        bool file = false;
        QLineEdit* edit = nullptr;
        bool readsBraces = true;
    };

    struct Item
    {
        QString key;
        QString value;
    };

    Item m_source; // DSN= or DRIVER=, as the string spelt the keyword
    std::vector<Field> m_fields;
    std::vector<Item> m_hidden; // a password without a field of its own
    QLineEdit* m_other = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace ADODB
