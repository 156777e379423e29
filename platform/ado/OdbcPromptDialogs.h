// The dialogs behind the connect prompts of OdbcPrompt.h: choosing a data
// source from the user and system data sources, and entering a user name and
// password. They are public so that a modal answerer can fill them through
// the request's dialog pointer. UI thread only.
#pragma once

#include <QDialog>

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

} // namespace ADODB
