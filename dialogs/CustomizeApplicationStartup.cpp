/*
 * Lets the user choose what the program shows at startup and stores that choice in the profile.
 * The constructor builds the controls, connects their signals and only then calls OnInitDialog,
 * which fills the tree and selects the stored item. The selection signal decides whether the
 * folder field, Browse and OK are enabled, so choosing in code and choosing by mouse take the same
 * path. OnOK checks the choice before it writes anything, and both the OK button and DoModal go
 * through it.
 */
#include "dialogs/CustomizeApplicationStartup.h"

#include "common/WindowHelpers.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace
{
// The same key names serve for reading and writing; changing one makes the dialog ignore a choice
// stored under the old name.
const QString kSection = QStringLiteral("Customize\\Application Startup");
const QString kStartupItem = QStringLiteral("Startup Item");
const QString kUdlLocation = QStringLiteral("UDL Location");
const QString kDsnLessString = QStringLiteral("Startup \"DSN-less\" String");

constexpr int IDC_TREE = 1109;
constexpr int IDC_UDL_LOCATION = 1124;
constexpr int IDC_BROWSE = 1002;

// These numbers are stored as the "Startup Item" value, so renumbering them would change the
// meaning of choices already saved.
constexpr int kDataLinkProperties = 0;
constexpr int kDataLinkFile = 1;
constexpr int kOdbcDataSources = 2;
constexpr int kDsnLessLogin = 3;
constexpr int kConnectionStringDialog = 4;
constexpr int kNone = 5;
constexpr int kFilesWithConnection = 6;
// Marks the folder that groups the drivers. It exists only in the tree: OnOK returns before the
// write when it is chosen.
constexpr int kDsnLessFolder = -1;

constexpr int kMaxFolderChars = 260;

// The text of the tree item of each fixed choice.
QString ItemText(int nItem)
{
    // kDsnLessLogin has no case here because its text is the driver's name; it ends in the
    // default, as does an unknown stored number.
    switch (nItem)
    {
    case kDataLinkProperties:
        return QStringLiteral("Data Link Properties");
    case kDataLinkFile:
        return QStringLiteral("Microsoft Data Link File Open Dialog");
    case kOdbcDataSources:
        return QStringLiteral("ODBC Data Sources");
    case kDsnLessFolder:
        return QStringLiteral("ODBC \"DSN-less\" Logins");
    case kConnectionStringDialog:
        return QStringLiteral("Connection String Dialog");
    case kFilesWithConnection:
        return QStringLiteral("Files with Connection Dialog");
    case kNone:
        return QStringLiteral("<None>");
    default:
        return QString();
    }
}

int ItemData(const QTreeWidgetItem* item)
{
    // A missing item gives the folder's number, so callers that treat the two differently must
    // test the pointer as well.
    return item ? item->data(0, Qt::UserRole).toInt() : kDsnLessFolder;
}

// Depth-first search that tests the item itself before its children; the match is exact and
// case-sensitive, and the first one wins.
QTreeWidgetItem* FindItemByText(QTreeWidgetItem* item, const QString& text)
{
    if (item->text(0) == text)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindItemByText(item->child(i), text))
            return found;
    return nullptr;
}
} // namespace

CCustomizeApplicationStartup::CCustomizeApplicationStartup(QWidget* parent,
                                                           StartupDialogFacts facts)
    : QDialog(parent), m_facts(std::move(facts))
{
    // Trimming comes before the empty test, so a stored value of blanks also falls back to the
    // default folder.
    m_strUdlLocation = GetProfileString(kSection, kUdlLocation, QString()).trimmed();
    if (m_strUdlLocation.isEmpty())
        m_strUdlLocation = m_facts.defaultFolder;

    setWindowTitle(QStringLiteral("Application Startup"));
    auto* layout = new QVBoxLayout(this);
    auto* treeLabel = new QLabel(
        QStringLiteral("&Select the item you want to show up at the application startup:"), this);
    layout->addWidget(treeLabel);
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    // OnTreeDoubleClick opens and closes the folder itself; with Qt's own handling on as well, the
    // two toggles would cancel out.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setProperty(kControlIdProperty, IDC_TREE);
    treeLabel->setBuddy(m_tree);
    layout->addWidget(m_tree);

    auto* folderLabel = new QLabel(QStringLiteral("&Data link file location:"), this);
    layout->addWidget(folderLabel);
    auto* folderRow = new QHBoxLayout();
    m_editUdlLocation = new QLineEdit(m_strUdlLocation, this);
    m_editUdlLocation->setMaxLength(kMaxFolderChars);
    m_editUdlLocation->setProperty(kControlIdProperty, IDC_UDL_LOCATION);
    folderLabel->setBuddy(m_editUdlLocation);
    m_btnBrowse = new QPushButton(QStringLiteral("&..."), this);
    m_btnBrowse->setProperty(kControlIdProperty, IDC_BROWSE);
    // Push buttons in a QDialog are auto-default, so without this Enter would press Browse while
    // it has the focus, not OK.
    m_btnBrowse->setAutoDefault(false);
    folderRow->addWidget(m_editUdlLocation);
    folderRow->addWidget(m_btnBrowse);
    layout->addLayout(folderRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_btnOk = buttons->button(QDialogButtonBox::Ok);
    m_btnCancel = buttons->button(QDialogButtonBox::Cancel);
    m_btnOk->setProperty(kControlIdProperty, IDOK);
    m_btnCancel->setProperty(kControlIdProperty, IDCANCEL);
    m_btnOk->setDefault(true);
    layout->addWidget(buttons);

    // The button reaches accept() only through OnOK, so a refused choice leaves the dialog open.
    connect(m_btnOk, &QPushButton::clicked, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelChanged(); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnTreeDoubleClick(item); });
    // Must stay last: the selection made in it fires OnTreeSelChanged, which uses the edit, Browse
    // and OK pointers set above.
    OnInitDialog();
}

QWidget* CCustomizeApplicationStartup::Control(int nID) const
{
    return FindControl(*this, nID);
}

void CCustomizeApplicationStartup::OnInitDialog()
{
    if (m_facts.bVistaOrLater)
    {
        m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        SetExplorerTheme(m_tree, m_facts.nExplorerTheme != 0);
    }
    // Both start disabled and stay so if no item gets selected below; choosing the data link file
    // item enables them.
    m_editUdlLocation->setEnabled(false);
    m_btnBrowse->setEnabled(false);
    FillTree();

    // With nothing stored yet, the first item is preselected.
    int nItem = GetProfileInt(kSection, kStartupItem, kDataLinkProperties);
    // FillTree leaves out both ODBC entries without the provider, so a stored 2 or 3 is shown as
    // 5. The profile keeps its old value until OK.
    if (!m_facts.bOdbcProviderAvailable && (nItem == kOdbcDataSources || nItem == kDsnLessLogin))
        nItem = kNone;
    if (SelectStartupItem(nItem))
        return;
    // The driver's name was not found in the tree. Selecting its folder instead also turns OK off,
    // through OnTreeSelChanged.
    if (nItem == kDsnLessLogin && SelectStartupItem(kDsnLessFolder))
        return;
    m_btnOk->setFocus();
}

void CCustomizeApplicationStartup::FillTree()
{
    auto add = [this](int nItem, const QString& text, QTreeWidgetItem* parent)
    {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, text);
        // The number goes into the item's user data, where ItemData reads it back; the text alone
        // would not tell a driver from a fixed choice.
        item->setData(0, Qt::UserRole, nItem);
        return item;
    };
    add(kDataLinkProperties, ItemText(kDataLinkProperties), nullptr);
    add(kDataLinkFile, ItemText(kDataLinkFile), nullptr);
    if (m_facts.bOdbcProviderAvailable)
    {
        add(kOdbcDataSources, ItemText(kOdbcDataSources), nullptr);
        QTreeWidgetItem* folder = add(kDsnLessFolder, ItemText(kDsnLessFolder), nullptr);
        for (const QString& menuText : m_facts.driverMenuTexts)
        {
            // Drops the menu dots: "SQL Server..." has them at position 10 and becomes "SQL
            // Server". OnOK stores this shortened name, so the later search must find the same
            // form.
            const qsizetype nDots = menuText.indexOf(QStringLiteral("..."));
            add(kDsnLessLogin, nDots < 0 ? menuText : menuText.left(nDots), folder);
        }
    }
    add(kConnectionStringDialog, ItemText(kConnectionStringDialog), nullptr);
    add(kFilesWithConnection, ItemText(kFilesWithConnection), nullptr);
    add(kNone, ItemText(kNone), nullptr);
}

BOOL CCustomizeApplicationStartup::SelectStartupItem(int nItem)
{
    // All drivers carry the number 3, so only the stored name can tell which one was chosen.
    const QString text = nItem == kDsnLessLogin ? GetProfileString(kSection, kDsnLessString, QString())
                                                : ItemText(nItem);
    QTreeWidgetItem* found = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !found; ++i)
        found = FindItemByText(m_tree->topLevelItem(i), text);
    if (!found)
        return FALSE;
    // Fires currentItemChanged, which brings the enabled states in line with the new item.
    m_tree->setCurrentItem(found);
    if (nItem == kDsnLessFolder && found->childCount() > 0)
        found->setExpanded(true);
    return TRUE;
}

void CCustomizeApplicationStartup::OnTreeSelChanged()
{
    QTreeWidgetItem* item = m_tree->currentItem();
    const int nItem = ItemData(item);
    m_editUdlLocation->setEnabled(item && nItem == kDataLinkFile);
    m_btnBrowse->setEnabled(item && nItem == kDataLinkFile);
    // OK stays on when no item is current, so that OnOK can ask the user to select one.
    m_btnOk->setEnabled(!item || nItem != kDsnLessFolder);
}

void CCustomizeApplicationStartup::OnTreeDoubleClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->childCount() > 0)
    {
        item->setExpanded(!item->isExpanded());
        return;
    }
    // A folder without drivers has no children and gets this far, but OK is off for it. click()
    // takes the same path as the real button.
    if (m_btnOk->isEnabled())
        m_btnOk->click();
}

void CCustomizeApplicationStartup::OnBrowse()
{
    // Browsing starts from what is typed now, not from the stored folder. If the user cancels, the
    // edit keeps its text.
    m_strUdlLocation = m_editUdlLocation->text().trimmed();
    CFolderBrowser browser(this);
    browser.m_strTitle = QStringLiteral("Select the folder where data link files are located.");
    browser.m_strInitialFolder = m_strUdlLocation;
    if (!browser.Browse())
        return;
    m_strUdlLocation = browser.m_strPath;
    m_editUdlLocation->setText(m_strUdlLocation);
}

int CCustomizeApplicationStartup::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CCustomizeApplicationStartup"), m_bDone,
                             [this] { return OnOK(); });
}

// Returns FALSE in every case, so that OnOK can show the message and refuse in one statement.
BOOL CCustomizeApplicationStartup::Refuse(const QString& text, QWidget* focus)
{
    AfxMessageBox(text, MB_ICONINFORMATION);
    if (focus)
        focus->setFocus();
    return FALSE;
}

BOOL CCustomizeApplicationStartup::OnOK()
{
    m_strUdlLocation = m_editUdlLocation->text().trimmed();
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return Refuse(QStringLiteral("Please select a login item."), nullptr);
    const int nItem = ItemData(item);
    if (nItem == kDsnLessFolder)
        return FALSE; // OK is off while the folder is chosen
    // The folder is checked for this item only; with another choice, a bad path in the disabled
    // field does not block OK.
    if (nItem == kDataLinkFile)
    {
        if (m_strUdlLocation.isEmpty())
            return Refuse(QStringLiteral("Data link file location is a required field."),
                          m_editUdlLocation);
        // A folder the program could not open the file dialog in: missing,
        // not a folder, or not searchable.
        const QFileInfo folder(m_strUdlLocation);
        if (!folder.isDir() || !folder.isExecutable())
            return Refuse(QStringLiteral("The folder '%1' does not exist.").arg(m_strUdlLocation),
                          m_editUdlLocation);
    }
    // Reached only after every check, so a refusal leaves the profile untouched. Only the value
    // belonging to the chosen item is written beside it: choosing <None> keeps the stored folder
    // and driver name.
    WriteProfileInt(kSection, kStartupItem, nItem);
    if (nItem == kDataLinkFile)
        WriteProfileString(kSection, kUdlLocation, m_strUdlLocation);
    else if (nItem == kDsnLessLogin)
        WriteProfileString(kSection, kDsnLessString, item->text(0));
    m_bDone = TRUE;
    return TRUE;
}
