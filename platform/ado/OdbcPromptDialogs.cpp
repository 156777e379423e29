/*
 * Builds the dialogs shown while an ODBC connection is being opened and gives their callers what
 * the user entered. The constructors do most of the work: they fill the widgets and connect the
 * signals that later drive the buttons. The driver prompt is the longest path. It splits an
 * incoming connect string into the source, the driver's fields, hidden passwords and other
 * attributes, and ConnectString joins these again. Its accept runs that joining as a check, so OK
 * closes the dialog only when a string can be composed.
 */
#include "platform/ado/OdbcPromptDialogs.h"

#include "platform/ado/ConnectionString.h"
#include "platform/ado/detail/DataLinkOdbc.h"
#include "platform/ado/detail/DriverPromptFields.h"
#include "platform/ado/detail/OdbcIni.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ADODB
{
namespace
{
bool SameKey(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Keywords match ignoring case, so "pwd" in a connect string finds the key "PWD".
bool IsOneOf(const QString& key, const QStringList& keys)
{
    return keys.contains(key, Qt::CaseInsensitive);
}

// A field's first value: the string's, else the one the data source is
// stored with (stored is keyed in lower case).
QString InitialValue(const QStringList& keys, const std::vector<ConnectionStringItem>& items,
                     const std::map<QString, QString>& stored)
{
    // The string's own order decides here, while the order of keys decides among the stored
    // attributes below. With keys A and B, the string "B=2;A=1" gives 2, but stored a=1 and b=2
    // give 1. A matching item wins even when its value is empty, and the stored value is then not
    // looked at.
    for (const ConnectionStringItem& item : items)
        if (IsOneOf(item.key, keys))
            return item.value;
    for (const QString& key : keys)
        if (const auto value = stored.find(key.toLower()); value != stored.end())
            return value->second;
    return {};
}

// A file field with its Browse button, which chooses the file through the
// modal seam; a new file is allowed, since file drivers create databases.
QLayout* FileRow(QDialog* dialog, QLineEdit* edit)
{
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), dialog);
    row->addWidget(browse);
    // The dialog is the connection's context object, so the lambda, which holds plain pointers,
    // cannot run after the dialog is gone.
    QObject::connect(browse, &QPushButton::clicked, dialog,
                     [dialog, edit]
                     {
                         const QString title = QStringLiteral("Select Database File");
                         // Browsing starts in the folder of the path already typed:
                         // "/data/shop.db" opens "/data".
                         QFileDialog files(dialog, title, QFileInfo(edit->text()).absolutePath());
                         files.setAcceptMode(QFileDialog::AcceptOpen);
                         files.setFileMode(QFileDialog::AnyFile);
                         if (ui::RunDialogModal(files, QStringLiteral("FileDialog"), title) ==
                                 IDOK &&
                             !files.selectedFiles().isEmpty())
                             edit->setText(files.selectedFiles().front());
                     });
    return row;
}

// The keywords that carry a password to a driver.
const QStringList kPasswordKeys = {QStringLiteral("PWD"), QStringLiteral("Password")};
} // namespace

// The order matters towards the end: the button and the selection signal are connected before the
// rows are added, and OK is disabled before the first row is chosen. That choice fires the signal,
// which enables OK again; with an empty list nothing fires and OK stays disabled.
OdbcSelectDataSourceDialog::OdbcSelectDataSourceDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Select Data Source"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select the data source to connect to:"), this));

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("dataSources"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels(
        {QStringLiteral("Data Source Name"), QStringLiteral("Type"), QStringLiteral("Driver")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(m_list);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this,
            [this, ok] { ok->setEnabled(!SelectedDataSource().isEmpty()); });
    // A double click accepts the dialog directly, without passing through the OK button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);

    std::vector<detail::DataSourceEntry> sources;
    QString error;
    if (!detail::ListDataSources(sources, error))
        m_message->setText(error);
    else if (sources.empty())
        m_message->setText(QStringLiteral("No data sources are defined."));
    // This runs after a failed listing too, so whatever entries sources holds are shown along with
    // the error. Each item belongs to the tree it is constructed with.
    for (const auto& source : sources)
    {
        auto* item = new QTreeWidgetItem(m_list);
        // Column 0 must hold the bare name, since SelectDataSource compares it and
        // SelectedDataSource returns it.
        item->setText(0, source.name);
        item->setText(1, source.system ? QStringLiteral("System") : QStringLiteral("User"));
        item->setText(2, source.driver);
    }
    m_message->setVisible(!m_message->text().isEmpty());
    ok->setEnabled(false);
    ok->setDefault(true);
    // The first source is chosen from the start, so Enter connects to it;
    // SelectDataSource moves the choice to a named one.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    m_list->setFocus();
}

OdbcConnectProgressDialog::OdbcConnectProgressDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnectProgress"));
    setWindowTitle(QStringLiteral("Connecting"));
    auto* layout = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setMinimumWidth(320);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // Cancel ends in the rejected signal, which WaitForConnectWithProgress takes as the user
    // giving up the wait.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    SetSecondsWaited(0);
}

// The caller passes whole seconds, rounded down, so 2900 ms shows as 2 s. The count includes the
// first 100 ms, during which this window is not yet shown.
void OdbcConnectProgressDialog::SetSecondsWaited(qint64 seconds)
{
    m_text->setText(QStringLiteral("Waiting for the data source to answer (%1 s)...\n"
                                   "Cancel stops waiting.")
                        .arg(seconds));
}

// The first row with the name wins if several share it. When none matches, the selection stays as
// it was, so PromptForDataSource, which ignores the result, then offers the first row.
bool OdbcSelectDataSourceDialog::SelectDataSource(const QString& name)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
    {
        QTreeWidgetItem* item = m_list->topLevelItem(i);
        if (item->text(0).compare(name, Qt::CaseInsensitive) == 0)
        {
            m_list->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

QString OdbcSelectDataSourceDialog::SelectedDataSource() const
{
    // The selection is read rather than the current item, because a row can be current without
    // being selected, and the OK button follows the selection as well.
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text(0);
}

// Focus starts in the login ID when none was given, otherwise in the password.
// PromptForCredentials reads both edits after OK, exactly as typed, without trimming.
OdbcLoginDialog::OdbcLoginDialog(const QString& dsnOrDriver, const QString& user, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Login"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* source = new QLabel(dsnOrDriver, this);
    // A label left to itself detects rich text, so a name containing tags would be rendered
    // instead of shown literally.
    source->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Data source:"), source);
    m_user = new QLineEdit(user, this);
    m_user->setObjectName(QStringLiteral("user"));
    form->addRow(QStringLiteral("&Login ID:"), m_user);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Password:"), m_password);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    (user.isEmpty() ? m_user : m_password)->setFocus();
}

OdbcDriverConnectDialog::OdbcDriverConnectDialog(const QString& dataSource, const QString& driver,
                                                 const QString& odbcConnectString, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Connect"));
    std::vector<ConnectionStringItem> items;
    QString error;
    // A string that does not parse counts as having no items at all. The fields then start from
    // the data source's stored attributes, if there are any.
    if (!ParseOdbcConnectString(odbcConnectString, items, error))
        items.clear();
    const bool byName = !dataSource.isEmpty();
    m_source =
        byName ? Item{QStringLiteral("DSN"), dataSource} : Item{QStringLiteral("DRIVER"), driver};
    // Only the spelling of the keyword is taken over, not the value: with "dsn=Old" in the string
    // and dataSource "Sales", the source becomes dsn=Sales.
    for (const ConnectionStringItem& item : items)
        if (SameKey(item.key, m_source.key))
        {
            m_source.key = item.key;
            break;
        }
    const std::map<QString, QString> stored =
        byName ? detail::ReadDataSourceAttributes(dataSource) : std::map<QString, QString>();

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    if (byName)
    {
        auto* source = new QLabel(dataSource, this);
        source->setTextFormat(Qt::PlainText);
        form->addRow(QStringLiteral("Data source:"), source);
    }
    auto* name = new QLabel(driver, this);
    name->setTextFormat(Qt::PlainText);
    form->addRow(QStringLiteral("Driver:"), name);

    // Keywords listed here do not reach the other attributes. Having both DRIVER and DSN in the
    // list means that, for a connect by data source, a DRIVER item in the string is dropped, as
    // m_source already says what to connect to.
    QStringList shown =
        QStringList{QStringLiteral("DRIVER"), QStringLiteral("DSN")} + kPasswordKeys;
    for (const detail::DriverPromptField& asked : detail::DriverPromptFields(driver))
    {
        // The dialog owns the edit as its parent; Field keeps only a plain pointer, so copying a
        // Field is harmless.
        Field field{asked.key, asked.aliases, asked.kind == detail::DriverPromptField::File,
                    new QLineEdit(this), asked.readsBraces};
        field.edit->setObjectName(asked.key);
        if (asked.kind == detail::DriverPromptField::Password)
            field.edit->setEchoMode(QLineEdit::Password);
        const QStringList keys = QStringList{asked.key} + asked.aliases;
        field.edit->setText(InitialValue(keys, items, stored));
        shown += keys;
        if (field.file)
        {
            // A label beside a row of several widgets gets no buddy of its
            // own, and without one its '&' would be shown, not underlined.
            auto* label = new QLabel(asked.label, this);
            label->setBuddy(field.edit);
            form->addRow(label, FileRow(this, field.edit));
        }
        else
            form->addRow(asked.label, field.edit);
        m_fields.push_back(field);
    }

    std::vector<ConnectionStringItem> others;
    // Sorts what the fields did not take, so it must run after m_fields is complete. For a driver
    // without a PWD field, "PWD=x;Timeout=5" puts PWD into m_hidden and Timeout into the visible
    // line. With such a field, both password keywords are left out here, since the field already
    // took its first value from them.
    for (const ConnectionStringItem& item : items)
    {
        if (IsOneOf(item.key, kPasswordKeys) && !FieldEdit(QStringLiteral("PWD")) &&
            !item.value.isEmpty())
            m_hidden.push_back({item.key, item.value});
        else if (!IsOneOf(item.key, shown) && !item.value.isEmpty())
            others.push_back(item);
    }
    // Composing puts back the braces that parsing removed, so ConnectString can parse this text
    // again.
    m_other = new QLineEdit(ComposeOdbcConnectString(others), this);
    m_other->setObjectName(QStringLiteral("otherAttributes"));
    form->addRow(QStringLiteral("&Other attributes:"), m_other);
    layout->addLayout(form);

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setVisible(false);
    layout->addWidget(m_message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (!m_fields.empty())
        m_fields.front().edit->setFocus();
}

QStringList OdbcDriverConnectDialog::FieldKeys() const
{
    QStringList keys;
    for (const Field& field : m_fields)
        keys << field.key;
    return keys;
}

// Only a field's main key is compared, not its aliases.
QLineEdit* OdbcDriverConnectDialog::FieldEdit(const QString& key) const
{
    for (const Field& field : m_fields)
        if (SameKey(field.key, key))
            return field.edit;
    return nullptr;
}

// Items are joined in a fixed order: source, filled fields, hidden passwords, other attributes.
// odbcConnectString is written only on success, so a caller's string survives a refusal.
bool OdbcDriverConnectDialog::ConnectString(QString& odbcConnectString, QString& error) const
{
    std::vector<ConnectionStringItem> items = {{m_source.key, m_source.value}};
    // Keywords that may not be repeated among the other attributes, where they could contradict
    // the source or a field. The loop adds every field's key and aliases, so a password keyword is
    // refused there only when a field claims it.
    QStringList reserved = {QStringLiteral("DRIVER"), QStringLiteral("DSN"),
                            QStringLiteral("FILEDSN")};
    for (const Field& field : m_fields)
    {
        reserved << field.key << field.aliases;
        // Spaces around a password may be part of it, so masked fields are taken as typed and the
        // others are trimmed.
        QString value = field.edit->echoMode() == QLineEdit::Password
                            ? field.edit->text()
                            : field.edit->text().trimmed();
        if (field.file)
        {
            // Without a file a file driver makes one of its own, named after
            // whatever it finds, in the current folder.
            if (value.isEmpty())
            {
                error = QStringLiteral("Enter the database file.");
                return false;
            }
            // A relative name is resolved against this process's current folder here, so the
            // driver receives a full path.
            value = QFileInfo(value).absoluteFilePath();
        }
        // Such a driver would read the rest of the value as entries of their
        // own, one of which may load a library or write a file.
        if (!field.readsBraces && value.contains(QLatin1Char(';')))
        {
            error = QStringLiteral("The value of %1 holds ';', which this driver cannot take "
                                   "whole. Choose a database file whose path has no ';'.")
                        .arg(field.key);
            return false;
        }
        // A blank field is left out altogether instead of being sent as a keyword with no value.
        if (!value.isEmpty())
            items.push_back({field.key, value});
    }
    std::vector<ConnectionStringItem> others;
    if (!ParseOdbcConnectString(m_other->text().trimmed(), others, error))
    {
        // The right side is evaluated before the assignment, so the parser's own reason ends up
        // after this sentence.
        error = QStringLiteral("The other attributes must read as keyword=value pairs separated "
                               "by ';'. ") +
                error;
        return false;
    }
    bool passwordTyped = false;
    for (const ConnectionStringItem& item : others)
    {
        if (IsOneOf(item.key, reserved))
        {
            error = QStringLiteral("%1 cannot be given among the other attributes.").arg(item.key);
            return false;
        }
        passwordTyped = passwordTyped || IsOneOf(item.key, kPasswordKeys);
    }
    // A password typed among the other attributes replaces the hidden ones, whichever keyword
    // either uses: with PWD=a hidden and Password=b typed, only Password=b is sent.
    if (!passwordTyped)
        for (const Item& hidden : m_hidden)
            items.push_back({hidden.key, hidden.value});
    items.insert(items.end(), others.begin(), others.end());
    odbcConnectString = ComposeOdbcConnectString(items);
    return true;
}

// Being virtual, this also receives the OK button's connection to QDialog::accept. On a refusal it
// shows the reason and returns, leaving the dialog open with its entries intact. The composed text
// is only a test; PromptForDriverConnect composes it again after the dialog closes.
void OdbcDriverConnectDialog::accept()
{
    QString text;
    QString error;
    if (!ConnectString(text, error))
    {
        m_message->setText(error);
        m_message->setVisible(true);
        return;
    }
    QDialog::accept();
}

} // namespace ADODB
