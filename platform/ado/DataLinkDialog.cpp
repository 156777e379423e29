/*
 * Turns an ADO connection string into the fields of a tabbed dialog and composes one again from
 * those fields. Load splits the string up and sets aside what has no field; ComposeItems is the
 * way back, and the final string, the connection attempts and the property table all start from
 * its result. The ODBC connect string and the driver, server, port and database fields mirror each
 * other, with m_syncing stopping one update from setting off the reverse one. Widgets are made in
 * the constructor, except the property table, which stays null until its page is first shown.
 */
#include "platform/ado/DataLinkDialog.h"

#include "platform/ado/detail/DataLinkOdbc.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace ADODB
{
namespace
{

const QString kProviderName = QStringLiteral("Microsoft OLE DB Provider for ODBC Drivers");
const QString kProvider = QStringLiteral("MSDASQL.1");
const QString kDataLinkCaption = QStringLiteral("Microsoft Data Link");
const QString kDataLinkErrorCaption = QStringLiteral("Microsoft Data Link Error");

// Globals in one file are initialised in the order they are defined, so these keys must stay above
// kOleDbKeys, which is built from them.
const QString kKeyProvider = QStringLiteral("Provider");
const QString kKeyPassword = QStringLiteral("Password");
const QString kKeyPersist = QStringLiteral("Persist Security Info");
const QString kKeyUser = QStringLiteral("User ID");
const QString kKeyDataSource = QStringLiteral("Data Source");
const QString kKeyExtended = QStringLiteral("Extended Properties");
const QString kKeyCatalog = QStringLiteral("Initial Catalog");

// A login that cannot be made at once is not worth a long wait in a dialog.
constexpr int kDefaultLoginTimeout = 15;

// The keywords behind the DSN-less fields. A keyword the connect string lacks
// is added at its end, except DRIVER, which drivers expect first.
const QString kOdbcDriver = QStringLiteral("DRIVER");
const QString kOdbcServer = QStringLiteral("Server");
const QString kOdbcPort = QStringLiteral("Port");
const QString kOdbcDatabase = QStringLiteral("Database");

// OLE DB's initialisation keys and their ODBC spellings, which stay at the
// top level of a string when the rest of it is an ODBC connect string.
const QStringList kOleDbKeys = {kKeyProvider,
                                kKeyPassword,
                                kKeyPersist,
                                kKeyUser,
                                kKeyDataSource,
                                kKeyExtended,
                                kKeyCatalog,
                                QStringLiteral("Prompt"),
                                QStringLiteral("Connect Timeout"),
                                QStringLiteral("Mode"),
                                QStringLiteral("Locale Identifier"),
                                QStringLiteral("General Timeout"),
                                QStringLiteral("Window Handle"),
                                QStringLiteral("PWD"),
                                QStringLiteral("UID"),
                                QStringLiteral("DSN")};

// Keys match without regard to case, so "data source" finds "Data Source". Load and ComposeItems
// also use this to compare data source names.
bool SameKey(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool IsOneOf(const QString& key, const QStringList& keys)
{
    return std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return SameKey(k, key); });
}

// Accepts the word and number forms of true, ignoring case and outer spaces: " yes " and "-1" are
// true. Anything else, an empty value included, is false.
bool IsTrue(const QString& value)
{
    for (const char* yes : {"True", "Yes", "-1", "1"})
        if (value.trimmed().compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The order of keys sets the priority, not the order of items: with {"Password", "PWD"}, a
// "Password" entry wins even if "PWD" comes first in the string. Among entries with the same key
// the first wins. The result points into items, so it holds only while that vector is unchanged;
// null means no key matched.
const ConnectionStringItem* FindItem(const std::vector<ConnectionStringItem>& items,
                                     const QStringList& keys)
{
    for (const QString& key : keys)
        for (const auto& item : items)
            if (SameKey(item.key, key))
                return &item;
    return nullptr;
}

// An existing entry keeps its place and its own spelling of the key, and only its value changes.
// An empty value removes the entry, so clearing a field does not leave a bare "Port=" behind. Only
// the first entry with a matching key is touched.
void SetOdbcValue(std::vector<ConnectionStringItem>& items, const QString& key,
                  const QString& value)
{
    auto it =
        std::find_if(items.begin(), items.end(),
                     [&](const ConnectionStringItem& item) { return SameKey(item.key, key); });
    if (value.isEmpty())
    {
        if (it != items.end())
            items.erase(it);
        return;
    }
    if (it != items.end())
        it->value = value;
    else if (SameKey(key, kOdbcDriver))
        items.insert(items.begin(), {key, value});
    else
        items.push_back({key, value});
}

// A missing keyword and one with an empty value both read as empty, so callers cannot tell them
// apart.
QString OdbcValue(const std::vector<ConnectionStringItem>& items, const QString& key)
{
    const ConnectionStringItem* item = FindItem(items, {key});
    return item ? item->value : QString();
}

// The initial catalog box asks for its list when the user opens it.
class CatalogComboBox : public QComboBox
{
public:
    // The callback must hold a function, because showPopup calls it without a check, and calling
    // an empty std::function throws.
    explicit CatalogComboBox(std::function<void()> beforePopup, QWidget* parent)
        : QComboBox(parent), m_beforePopup(std::move(beforePopup))
    {
    }

    void showPopup() override
    {
        // The callback has to run before the base class opens the list, so that the popup already
        // shows the names it has just fetched.
        m_beforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_beforePopup;
};

} // namespace

DataLinkDialog::DataLinkDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Data Link Properties"));
    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->addTab(MakeProviderPage(), QStringLiteral("Provider"));
    m_pages->addTab(MakeConnectionPage(), QStringLiteral("Connection"));
    m_pages->addTab(MakeAllPage(), QStringLiteral("All"));
    layout->addWidget(m_pages);
    // Connected only after the tabs are added, since adding the first tab already changes the
    // current page. MakeAllTable must run before RefreshAllPage, which does nothing without a
    // table. The rows are composed afresh on each visit, so they pick up edits made on the
    // Connection page.
    connect(m_pages, &QTabWidget::currentChanged, this,
            [this](int index)
            {
                if (m_pages->widget(index) == m_allPage)
                {
                    MakeAllTable();
                    RefreshAllPage();
                }
            });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_pages->setCurrentIndex(1);
    // The first radio button is checked before its toggled signal is connected, so no signal has
    // set the enabled state yet. Without this call the fields of both choices would start enabled.
    UpdateEnabledState();
}

QWidget* DataLinkDialog::MakeProviderPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Select the data you want to connect to:"), page));
    m_providers = new QListWidget(page);
    m_providers->setObjectName(QStringLiteral("providers"));
    m_providers->addItem(kProviderName);
    m_providers->setCurrentRow(0);
    layout->addWidget(m_providers);
    auto* next = new QPushButton(QStringLiteral("&Next >>"), page);
    connect(next, &QPushButton::clicked, this, [this] { m_pages->setCurrentIndex(1); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(next);
    layout->addLayout(row);
    return page;
}

QWidget* DataLinkDialog::MakeConnectionPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Specify the following to connect to ODBC data:"), page));

    auto* source = new QGroupBox(QStringLiteral("1. Specify the source of data:"), page);
    auto* sourceLayout = new QVBoxLayout(source);
    m_useDataSourceName = new QRadioButton(QStringLiteral("Use &data source name"), source);
    m_useDataSourceName->setChecked(true);
    sourceLayout->addWidget(m_useDataSourceName);
    auto* dsnRow = new QHBoxLayout;
    m_dataSource = new QComboBox(source);
    m_dataSource->setObjectName(QStringLiteral("dataSource"));
    m_dataSource->setEditable(true);
    // Pressing Enter in the box must not add the typed text to the list, which holds only the
    // names that RefreshDataSources puts there.
    m_dataSource->setInsertPolicy(QComboBox::NoInsert);
    dsnRow->addWidget(m_dataSource, 1);
    m_refreshDataSources = new QPushButton(QStringLiteral("&Refresh"), source);
    connect(m_refreshDataSources, &QPushButton::clicked, this, &DataLinkDialog::RefreshDataSources);
    dsnRow->addWidget(m_refreshDataSources);
    sourceLayout->addLayout(dsnRow);

    m_useConnectionString = new QRadioButton(QStringLiteral("Use c&onnection string"), source);
    sourceLayout->addWidget(m_useConnectionString);
    auto* group = new QButtonGroup(source);
    group->addButton(m_useDataSourceName);
    group->addButton(m_useConnectionString);
    // The button group is exclusive, so whichever button is clicked, this one toggles as well. One
    // connection therefore covers both choices.
    connect(m_useDataSourceName, &QRadioButton::toggled, this, &DataLinkDialog::UpdateEnabledState);

    auto* keywords = new QFormLayout;
    m_driver = new QComboBox(source);
    m_driver->setObjectName(QStringLiteral("driver"));
    m_driver->setEditable(true);
    m_driver->setInsertPolicy(QComboBox::NoInsert);
    QStringList drivers;
    QString error;
    // A failure here is not reported: the list stays empty, and a driver name can still be typed.
    if (detail::ListDrivers(drivers, error))
        m_driver->addItems(drivers);
    // Adding items to an empty combo box selects the first one. Resetting the index leaves the
    // driver blank, and doing it before the signals below are connected keeps it from writing to
    // the connect string.
    m_driver->setCurrentIndex(-1);
    keywords->addRow(QStringLiteral("Dri&ver:"), m_driver);
    m_server = new QLineEdit(source);
    keywords->addRow(QStringLiteral("&Server:"), m_server);
    m_port = new QLineEdit(source);
    keywords->addRow(QStringLiteral("Por&t:"), m_port);
    m_database = new QLineEdit(source);
    keywords->addRow(QStringLiteral("D&atabase:"), m_database);
    m_odbcString = new QLineEdit(source);
    m_odbcString->setObjectName(QStringLiteral("odbcConnectString"));
    keywords->addRow(QStringLiteral("Connect s&tring:"), m_odbcString);
    sourceLayout->addLayout(keywords);
    layout->addWidget(source);

    connect(m_driver, &QComboBox::currentTextChanged, this, &DataLinkDialog::FieldsToOdbcString);
    for (QLineEdit* edit : {m_server, m_port, m_database})
        connect(edit, &QLineEdit::textChanged, this, &DataLinkDialog::FieldsToOdbcString);
    connect(m_odbcString, &QLineEdit::textChanged, this, &DataLinkDialog::OdbcStringToFields);

    auto* logon =
        new QGroupBox(QStringLiteral("2. Enter information to log on to the server:"), page);
    auto* logonLayout = new QFormLayout(logon);
    m_user = new QLineEdit(logon);
    m_user->setObjectName(QStringLiteral("user"));
    logonLayout->addRow(QStringLiteral("User &name:"), m_user);
    m_password = new QLineEdit(logon);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    logonLayout->addRow(QStringLiteral("&Password:"), m_password);
    auto* checks = new QHBoxLayout;
    m_blankPassword = new QCheckBox(QStringLiteral("&Blank password"), logon);
    m_allowSaving = new QCheckBox(QStringLiteral("Allow &saving password"), logon);
    checks->addWidget(m_blankPassword);
    checks->addWidget(m_allowSaving);
    logonLayout->addRow(checks);
    // Ticking the box erases the typed password for good; clearing the tick enables the field
    // again but does not bring the text back.
    connect(m_blankPassword, &QCheckBox::toggled, this,
            [this](bool blank)
            {
                if (blank)
                    m_password->clear();
                UpdateEnabledState();
            });
    layout->addWidget(logon);

    auto* catalog = new QGroupBox(QStringLiteral("3. Enter the &initial catalog to use:"), page);
    auto* catalogLayout = new QVBoxLayout(catalog);
    m_catalog = new CatalogComboBox(
        [this]
        {
            // An error is dropped when the list is opened by hand: the popup then shows whatever
            // names it had before. Callers that need the reason call RefreshCatalogs themselves.
            QString ignored;
            RefreshCatalogs(ignored);
        },
        catalog);
    m_catalog->setObjectName(QStringLiteral("initialCatalog"));
    m_catalog->setEditable(true);
    m_catalog->setInsertPolicy(QComboBox::NoInsert);
    catalogLayout->addWidget(m_catalog);
    layout->addWidget(catalog);

    m_test = new QPushButton(QStringLiteral("&Test Connection"), page);
    connect(m_test, &QPushButton::clicked, this, [this] { TestConnection(); });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_test);
    layout->addLayout(row);

    RefreshDataSources();
    return page;
}

QWidget* DataLinkDialog::MakeAllPage()
{
    // Kept in a member because the tab handler compares pages with it and MakeAllTable later adds
    // the table to its layout.
    m_allPage = new QWidget(this);
    auto* layout = new QVBoxLayout(m_allPage);
    layout->addWidget(new QLabel(
        QStringLiteral("These are the initialization properties for this type of data."),
        m_allPage));
    return m_allPage;
}

// The page's table, made when the page is first shown: the dialog opens on
// its Connection page, and the table's header would load a font of its own
// for a page most uses of the dialog never show.
void DataLinkDialog::MakeAllTable()
{
    if (m_all)
        return;
    m_all = new QTableWidget(0, 2, m_allPage);
    m_all->setObjectName(QStringLiteral("allProperties"));
    m_all->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    m_all->horizontalHeader()->setStretchLastSection(true);
    m_all->verticalHeader()->hide();
    // The table is only a view of the other fields: nothing reads its cells back, so an edit made
    // here would be lost.
    m_all->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_allPage->layout()->addWidget(m_all);
}

void DataLinkDialog::RefreshDataSources()
{
    // Clearing the combo box also wipes its edit text, so the text is saved first and put back
    // last. A name that is not in the new list therefore survives a refresh.
    const QString current = m_dataSource->currentText();
    std::vector<detail::DataSourceEntry> sources;
    QString error;
    detail::ListDataSources(sources, error);
    m_dataSource->clear();
    for (const auto& source : sources)
        m_dataSource->addItem(source.name);
    // Drops the selection that adding the first item makes. It must come before setEditText,
    // because resetting the index empties the edit text.
    m_dataSource->setCurrentIndex(-1);
    m_dataSource->setEditText(current);
}

bool DataLinkDialog::Load(const QString& connectionString, QString& error)
{
    std::vector<ConnectionStringItem> items;
    // Both parses run before any member or widget is touched, so a string that cannot be read
    // leaves the dialog as it was.
    if (!ParseConnectionString(connectionString, items, error))
        return false;

    const ConnectionStringItem* extended = FindItem(items, {kKeyExtended});
    std::vector<ConnectionStringItem> odbcItems;
    if (extended && !ParseOdbcConnectString(extended->value, odbcItems, error))
    {
        error = QStringLiteral("The Extended Properties cannot be read: %1").arg(error);
        return false;
    }

    m_keptItems.clear();
    m_keptExtendedProperties.clear();
    m_keptExtendedDataSource.clear();

    const ConnectionStringItem* dataSource =
        FindItem(items, {kKeyDataSource, QStringLiteral("DSN")});
    const ConnectionStringItem* password = FindItem(items, {kKeyPassword, QStringLiteral("PWD")});
    const ConnectionStringItem* user = FindItem(items, {kKeyUser, QStringLiteral("UID")});
    const ConnectionStringItem* persist = FindItem(items, {kKeyPersist});
    const ConnectionStringItem* catalog = FindItem(items, {kKeyCatalog});
    // A DRIVER keyword counts at the top level only when there is no "Extended Properties" entry;
    // with one, the ODBC part is taken from there.
    const bool topLevelDriver = !extended && FindItem(items, {kOdbcDriver});

    QString odbcString;
    QString dsn = dataSource ? dataSource->value : QString();
    if (topLevelDriver)
    {
        // "Provider=MSDASQL;DRIVER={...};Database=..." is an ODBC string with
        // the provider in front: its ODBC part becomes the connect string.
        std::vector<ConnectionStringItem> odbcPart;
        // For "Provider=MSDASQL;DRIVER={X};Database=d;UID=u" this keeps DRIVER and Database. UID
        // is among kOleDbKeys, so it stays out of the connect string and fills the user name field
        // instead.
        for (const auto& item : items)
            if (!IsOneOf(item.key, kOleDbKeys))
                odbcPart.push_back(item);
        odbcString = ComposeOdbcConnectString(odbcPart);
    }
    else if (extended && dsn.isEmpty() && !OdbcValue(odbcItems, kOdbcDriver).isEmpty())
    {
        // A driver without a data source name makes this a DSN-less string. The text is taken over
        // as it stands, not composed again from the parsed items.
        odbcString = extended->value;
    }
    else if (extended)
    {
        // With no "Data Source", the name is taken from inside the properties:
        // "DSN=Sales;Database=d" gives the name Sales. The whole text is then kept together with
        // that name, so that ComposeItems can tell whether the two still belong together.
        if (dsn.isEmpty())
            dsn = OdbcValue(odbcItems, QStringLiteral("DSN"));
        m_keptExtendedProperties = extended->value;
        m_keptExtendedDataSource = dsn;
    }

    const QStringList shownKeys = {
        kKeyProvider, kKeyPassword,   QStringLiteral("PWD"), kKeyUser,     QStringLiteral("UID"),
        kKeyPersist,  kKeyDataSource, QStringLiteral("DSN"), kKeyExtended, kKeyCatalog};
    for (const auto& item : items)
    {
        // Entries already moved into the connect string must not be kept too, or ComposeItems
        // would write them twice. "Connect Timeout" is an OLE DB key without a field, so it is
        // kept in either case; a top-level "Database" is kept only when there is no top-level
        // DRIVER.
        const bool movedToOdbc = topLevelDriver && !IsOneOf(item.key, kOleDbKeys);
        if (!movedToOdbc && !IsOneOf(item.key, shownKeys))
            m_keptItems.push_back(item);
    }

    const bool dsnLess = !odbcString.isEmpty();
    // The checked button of an exclusive group ignores setChecked(false), so the call that passes
    // true makes the switch. Which of the two that is depends on dsnLess, hence both calls.
    m_useConnectionString->setChecked(dsnLess);
    m_useDataSourceName->setChecked(!dsnLess);
    // findText gives -1 for a name not in the list, and that index empties the edit text. Setting
    // the text afterwards shows the name anyway, in the spelling of the loaded string.
    m_dataSource->setCurrentIndex(m_dataSource->findText(dsn, Qt::MatchFixedString));
    m_dataSource->setEditText(dsn);
    // The change signal runs OdbcStringToFields, which fills the driver, server, port and database
    // fields; Load does not set them itself.
    m_odbcString->setText(odbcString);
    m_user->setText(user ? user->value : QString());
    // "Password=" with no value ticks the box, while a string without any password entry leaves it
    // clear. This goes before the password is set because ticking the box clears that field.
    m_blankPassword->setChecked(password && password->value.isEmpty());
    m_password->setText(password ? password->value : QString());
    m_allowSaving->setChecked(persist && IsTrue(persist->value));
    m_catalog->setEditText(catalog ? catalog->value : QString());
    UpdateEnabledState();
    RefreshAllPage();
    return true;
}

std::vector<ConnectionStringItem> DataLinkDialog::ComposeItems(bool withPassword,
                                                               bool withCatalog) const
{
    std::vector<ConnectionStringItem> items;
    // The provider of a loaded string is not kept: "MSDASQL", for example, comes back as
    // "MSDASQL.1".
    items.push_back({kKeyProvider, kProvider});
    const QString password = Password();
    // An empty password is written only if Blank password is ticked. This keeps "no password"
    // apart from "none given", and Load reads the same difference back.
    if (withPassword && (!password.isEmpty() || m_blankPassword->isChecked()))
        items.push_back({kKeyPassword, password});
    items.push_back({kKeyPersist, m_allowSaving->isChecked() ? QStringLiteral("True")
                                                             : QStringLiteral("False")});
    const QString user = m_user->text().trimmed();
    if (!user.isEmpty())
        items.push_back({kKeyUser, user});
    if (m_useDataSourceName->isChecked())
    {
        const QString dsn = m_dataSource->currentText().trimmed();
        if (!dsn.isEmpty())
            items.push_back({kKeyDataSource, dsn});
        // Choosing another data source leaves the kept properties out, since they came with the
        // loaded one. They are not erased, so going back to the first name brings them back. With
        // both names empty the comparison also holds, so properties that named neither a source
        // nor a driver are still written.
        if (!m_keptExtendedProperties.isEmpty() && SameKey(dsn, m_keptExtendedDataSource))
            items.push_back({kKeyExtended, m_keptExtendedProperties});
    }
    else
    {
        const QString odbcString = m_odbcString->text().trimmed();
        if (!odbcString.isEmpty())
            items.push_back({kKeyExtended, odbcString});
    }
    const QString catalog = m_catalog->currentText().trimmed();
    if (withCatalog && !catalog.isEmpty())
        items.push_back({kKeyCatalog, catalog});
    items.insert(items.end(), m_keptItems.begin(), m_keptItems.end());
    return items;
}

QString DataLinkDialog::ConnectionString() const
{
    // Unless saving is allowed, the whole password entry is left out, even the empty one that
    // stands for a blank password.
    return ComposeConnectionString(ComposeItems(m_allowSaving->isChecked(), true));
}

QString DataLinkDialog::Password() const
{
    return m_blankPassword->isChecked() ? QString() : m_password->text();
}

// Takes the same path from fields to string as ConnectionString, but always with the password, so
// a connection can be tried when saving it is not allowed. The two results are set only on
// success.
bool DataLinkDialog::TranslateForConnect(bool withCatalog, QString& odbcConnectString, int& timeout,
                                         QString& error) const
{
    OdbcConnectRequest request;
    // What the user entered here counts as typed, as in a connection string box.
    if (!TranslateToOdbc(ComposeConnectionString(ComposeItems(true, withCatalog)), QString(),
                         QString(), true, request, error))
        return false;
    odbcConnectString = request.odbcConnectString;
    // A time-out of zero or less counts as not given and becomes 15; a given 30 stays 30.
    timeout = request.connectTimeout > 0 ? request.connectTimeout : kDefaultLoginTimeout;
    return true;
}

bool DataLinkDialog::TestConnection()
{
    QString error;
    bool connected = false;
    {
        // The inner block ends the wait cursor before a message box opens, so the user does not
        // answer it under an hourglass.
        CWaitCursor wait;
        QString odbcString;
        int timeout = 0;
        // The connection is tried only if the translation worked, so error comes from the step
        // that failed.
        connected = TranslateForConnect(true, odbcString, timeout, error) &&
                    detail::TryOdbcConnect(odbcString, timeout, error);
    }
    if (connected)
    {
        MessageBox(this, QStringLiteral("Test connection succeeded."), kDataLinkCaption,
                   MB_OK | MB_ICONINFORMATION);
        return true;
    }
    MessageBox(this,
               QStringLiteral("Test connection failed because of an error in initializing "
                              "provider. %1")
                   .arg(error),
               kDataLinkErrorCaption, MB_OK | MB_ICONERROR);
    return false;
}

bool DataLinkDialog::RefreshCatalogs(QString& error)
{
    CWaitCursor wait;
    QString odbcString;
    int timeout = 0;
    QStringList catalogs;
    // The catalog is left out of this connection, so a wrong or half-typed name in the box cannot
    // stop the listing. On failure the function returns before the box is cleared, and the old
    // list and text stay.
    if (!TranslateForConnect(false, odbcString, timeout, error) ||
        !detail::ListCatalogs(odbcString, timeout, catalogs, error))
        return false;
    const QString typed = m_catalog->currentText();
    m_catalog->clear();
    m_catalog->addItems(catalogs);
    // The match ignores case, so a typed "sales" selects "Sales" in the list; the next line then
    // restores the text as it was typed.
    m_catalog->setCurrentIndex(m_catalog->findText(typed, Qt::MatchFixedString));
    m_catalog->setEditText(typed);
    return true;
}

void DataLinkDialog::FieldsToOdbcString()
{
    if (m_syncing)
        return;
    std::vector<ConnectionStringItem> items;
    // The present string is parsed first so that keywords without a field survive. With DRIVER,
    // Server=a and Option=3, typing b as the server changes only the Server entry.
    QString error;
    // A connect string that does not parse is rebuilt from the fields alone.
    if (!ParseOdbcConnectString(m_odbcString->text(), items, error))
        items.clear();
    SetOdbcValue(items, kOdbcDriver, m_driver->currentText().trimmed());
    SetOdbcValue(items, kOdbcServer, m_server->text().trimmed());
    SetOdbcValue(items, kOdbcPort, m_port->text().trimmed());
    SetOdbcValue(items, kOdbcDatabase, m_database->text().trimmed());
    // setText sends its signal at once, and OdbcStringToFields would write the trimmed values back
    // into the field being typed in: "my " would lose its space before the next word. The flag
    // makes it return instead.
    m_syncing = true;
    m_odbcString->setText(ComposeOdbcConnectString(items));
    m_syncing = false;
}

void DataLinkDialog::OdbcStringToFields()
{
    if (m_syncing)
        return;
    std::vector<ConnectionStringItem> items;
    QString error;
    // Text that does not parse, such as a half-typed one, leaves the fields at their last values.
    if (!ParseOdbcConnectString(m_odbcString->text(), items, error))
        return;
    // The flag must cover all the fields. Otherwise setting the driver would run
    // FieldsToOdbcString while the server field still held its old value, and that value would
    // overwrite the new one in the string.
    m_syncing = true;
    const QString driver = OdbcValue(items, kOdbcDriver);
    m_driver->setCurrentIndex(m_driver->findText(driver, Qt::MatchFixedString));
    m_driver->setEditText(driver);
    m_server->setText(OdbcValue(items, kOdbcServer));
    m_port->setText(OdbcValue(items, kOdbcPort));
    m_database->setText(OdbcValue(items, kOdbcDatabase));
    m_syncing = false;
}

// Only enables and disables; the fields of the choice not taken keep their text, so switching back
// loses nothing. ComposeItems goes by the radio button and not by which fields are filled.
void DataLinkDialog::UpdateEnabledState()
{
    const bool byName = m_useDataSourceName->isChecked();
    m_dataSource->setEnabled(byName);
    m_refreshDataSources->setEnabled(byName);
    // The element type is spelled out because the list mixes combo boxes and line edits, from
    // which no common type can be deduced.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_driver, m_server, m_port, m_database, m_odbcString})
        widget->setEnabled(!byName);
    m_password->setEnabled(!m_blankPassword->isChecked());
}

void DataLinkDialog::RefreshAllPage()
{
    if (!m_all)
        return;
    // Asks for the password even when it would not be saved, so that its row shows whether one is
    // set.
    std::vector<ConnectionStringItem> items = ComposeItems(true, true);
    std::erase_if(items,
                  [](const ConnectionStringItem& item) { return SameKey(item.key, kKeyProvider); });
    // Adds an empty row for each of these that has no entry. Untouched fields thus give six rows:
    // Data Source, Extended Properties, Initial Catalog, Password, Persist Security Info and User
    // ID.
    for (const QString& key : {kKeyDataSource, kKeyExtended, kKeyCatalog, kKeyPassword, kKeyUser})
        if (!FindItem(items, {key}))
            items.push_back({key, QString()});
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b)
              { return a.key.compare(b.key, Qt::CaseInsensitive) < 0; });
    m_all->setRowCount(int(items.size()));
    for (int row = 0; row < int(items.size()); ++row)
    {
        const auto& item = items[std::size_t(row)];
        const bool secret = SameKey(item.key, kKeyPassword);
        // The table owns its items and deletes the one it replaces, so refilling a row does not
        // leak.
        m_all->setItem(row, 0, new QTableWidgetItem(item.key));
        // The mask has a fixed length, so it does not give away the length of the password; an
        // empty value stays empty.
        m_all->setItem(row, 1,
                       new QTableWidgetItem(secret && !item.value.isEmpty()
                                                ? QStringLiteral("********")
                                                : item.value));
    }
}

} // namespace ADODB
