/*
 * Edits the options for new connections, which are kept in two profile sections. The constructor
 * loads the stored values into members, builds the controls and copies the members into them with
 * DoDataExchange. OK copies them back, checks them and writes the profile only when all checks
 * pass, so Cancel leaves it unchanged. Most controls are found again through their numeric ID,
 * which ties the layout code to the exchange tables. The isolation level goes its own way through
 * the combo box.
 */
#include "dialogs/NewConnectionOptionsDlg.h"

#include "common/FileHelpers.h"
#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <map>
#include <mutex>
#include <utility>

namespace
{
const QString kSection = QStringLiteral("Options\\New Connections");
const QString kTransactions = QStringLiteral("Options\\New Connections\\Transactions");

// Each ID is given to one control with SetControlId and looked up with Control(). They must stay
// different from each other, because the lookup result is cast to the expected type without a
// check.
constexpr int IDC_RESET_ALL = 3;
constexpr int IDC_LOGIN_TIMEOUT = 1031;
constexpr int IDC_CACHE_SIZE = 1030;
constexpr int IDC_CACHE_SIZE_OVERRIDE = 1097;
constexpr int IDC_BATCH_SEPARATOR = 1034;
constexpr int IDC_STOP_ON_BATCH_FAILURE = 1096;
constexpr int IDC_USE_QUOTED_IDENTIFIERS = 1032;
constexpr int IDC_DISPLAY_DBMS_NAME = 1033;
constexpr int IDC_AUTOCOMMIT = 1106;
constexpr int IDC_ISOLATION_LEVEL = 1153;
constexpr int IDC_ISOLATION_LABEL = 1154;

// Ten digits hold the largest int, 2147483647, but also larger numbers such as 9999999999, so the
// length limit does not replace the range check on OK.
constexpr int kMaxNumberChars = 10;
constexpr int kMaxSeparatorChars = 8;
constexpr int kDefaultLoginTimeout = 70;
constexpr int kDefaultCacheSize = 100;
} // namespace

// The index is the number stored in the profile and also the position in the combo box. Changing
// the order would give stored settings another meaning. An unknown index gives an empty name.
QString GetIsolationLevelName(int nIndex)
{
    static const std::map<int, QString> names = {{0, QStringLiteral("READ COMMITTED")},
                                                 {1, QStringLiteral("READ UNCOMMITTED")},
                                                 {2, QStringLiteral("REPEATABLE READ")},
                                                 {3, QStringLiteral("SERIALIZABLE")}};
    const auto name = names.find(nIndex);
    return name != names.end() ? name->second : QString();
}

CNewConnectionOptionsDlg::CNewConnectionOptionsDlg(QWidget* parent, bool bOdbcProviderAvailable)
    : QDialog(parent)
{
    // A stored time-out above the largest int reads back negative.
    int nLoginTimeout =
        GetProfileInt(kSection, QStringLiteral("Login Time-Out"), kDefaultLoginTimeout);
    // For example, 3000000000 kept in 32 bits reads back as -1294967296 and is replaced by 70. A
    // stored 0 is a real choice and is kept.
    if (nLoginTimeout < 0)
        nLoginTimeout = kDefaultLoginTimeout;
    m_strLoginTimeout = QString::number(nLoginTimeout);
    m_strCacheSize =
        QString::number(GetProfileInt(kSection, QStringLiteral("Cache Size"), kDefaultCacheSize));
    m_bCacheSizeOverride = GetProfileInt(kSection, QStringLiteral("Cache Size Override"), 1);
    const QString separator = GetProfileString(kSection, QStringLiteral("Batch Separator"), {});
    // An empty stored text falls back to GO, so a separator that the user left blank needs a mark
    // of its own: it is stored as <NULL>, recognised here in upper or lower case and turned back
    // into an empty text.
    if (separator.isEmpty() || !HasNoWhiteSpace(separator))
        m_strBatchSeparator = QStringLiteral("GO");
    else if (separator.compare(QStringLiteral("<NULL>"), Qt::CaseInsensitive) == 0)
        m_strBatchSeparator.clear();
    else
        m_strBatchSeparator = separator;
    // The value name is spelled the same way in ValidateAndSave. Both must match exactly, or the
    // stored choice is no longer found and the default 1 is used.
    m_bStopOnBatchFailure = GetProfileInt(kSection, QStringLiteral("Do Not Exec Continuosly"), 1);
    m_bUseQuotedIdentifiers = GetProfileInt(kSection, QStringLiteral("Use QI"), 1);
    m_bDisplayDbmsNameVersion =
        GetProfileInt(kSection, QStringLiteral("Display DBMS Name Version"), 0);
    m_bAutoCommit = GetProfileInt(kTransactions, QStringLiteral("Auto Commit"), 1);
    m_nIsolationLevel = GetProfileInt(kTransactions, QStringLiteral("Isolation Level"), 0);

    setWindowTitle(QStringLiteral("New Connections - Options"));
    auto* layout = new QVBoxLayout(this);
    auto* general = new QGroupBox(QStringLiteral("General"), this);
    auto* grid = new QGridLayout(general);
    int nRow = 0;
    // Adds a caption and an edit box as the next row of the General grid. nRow is captured by
    // reference, so each call moves on the row that the check boxes placed in between also use.
    auto addEdit = [this, grid, &nRow](const QString& label, int nID, int nMaxChars, bool bDigits)
    {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(nMaxChars);
        // The pattern lets only digits be typed but also accepts an empty box, which is why OK
        // still checks for a missing value.
        if (bDigits)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        SetControlId(edit, nID);
        auto* caption = new QLabel(label, this);
        // The buddy makes the caption's & shortcut put the focus in the edit box.
        caption->setBuddy(edit);
        grid->addWidget(caption, nRow, 0);
        grid->addWidget(edit, nRow, 1);
        ++nRow;
        return edit;
    };
    // Unlike addEdit this does not place the control, because the check boxes go into different
    // grids, columns and spans.
    auto addCheck = [this](const QString& text, int nID)
    {
        auto* check = new QCheckBox(text, this);
        SetControlId(check, nID);
        return check;
    };
    addEdit(QStringLiteral("Login &Time-out (secs)*:"), IDC_LOGIN_TIMEOUT, kMaxNumberChars, true);
    addEdit(QStringLiteral("&Cache size:"), IDC_CACHE_SIZE, kMaxNumberChars, true);
    QCheckBox* overrideCheck =
        addCheck(QStringLiteral("&Override this value when connecting via Microsoft OLE DB "
                                "Provider for ODBC Drivers"),
                 IDC_CACHE_SIZE_OVERRIDE);
    // Placed in column 1, under the cache size box that it belongs to.
    grid->addWidget(overrideCheck, nRow++, 1);
    addEdit(QStringLiteral("&Query batch separator:"), IDC_BATCH_SEPARATOR, kMaxSeparatorChars,
            false);
    grid->addWidget(addCheck(QStringLiteral("&When a query batch fails do not execute\n"
                                            "subsequent query batches"),
                             IDC_STOP_ON_BATCH_FAILURE),
                    nRow++, 0, 1, 2);
    grid->addWidget(addCheck(QStringLiteral("&Use quoted identifiers"), IDC_USE_QUOTED_IDENTIFIERS),
                    nRow++, 0, 1, 2);
    grid->addWidget(addCheck(QStringLiteral("&Display (R)DBMS name and version information\n"
                                            "in the title bar"),
                             IDC_DISPLAY_DBMS_NAME),
                    nRow++, 0, 1, 2);
    layout->addWidget(general);

    auto* transactions = new QGroupBox(QStringLiteral("Transactions"), this);
    auto* transactionsGrid = new QGridLayout(transactions);
    QCheckBox* autocommit = addCheck(QStringLiteral("&Autocommit"), IDC_AUTOCOMMIT);
    transactionsGrid->addWidget(autocommit, 0, 0, 1, 2);
    auto* isolationLabel = new QLabel(QStringLiteral("Transaction &isolation level:"), this);
    SetControlId(isolationLabel, IDC_ISOLATION_LABEL);
    m_cboIsolationLevel = new QComboBox(this);
    SetControlId(m_cboIsolationLevel, IDC_ISOLATION_LEVEL);
    isolationLabel->setBuddy(m_cboIsolationLevel);
    transactionsGrid->addWidget(isolationLabel, 1, 0);
    transactionsGrid->addWidget(m_cboIsolationLevel, 1, 1);
    layout->addWidget(transactions);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // With the reset role a press emits neither accepted nor rejected, so the dialog stays open.
    QPushButton* resetAll =
        buttons->addButton(QStringLiteral("&Reset All"), QDialogButtonBox::ResetRole);
    SetControlId(resetAll, IDC_RESET_ALL);
    layout->addWidget(new QLabel(QStringLiteral("*A value of 0 means \"transfinite\"."), this));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                // The dialog closes only if the values were valid and have been written.
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(resetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
    connect(autocommit, &QCheckBox::clicked, this, [this] { OnAutocommit(); });

    // All check boxes and edit boxes must exist by now, since the exchange looks them up by ID and
    // uses them without a null check.
    DoDataExchange(false);
    // The override only matters where the OLE DB provider for ODBC is
    // registered; elsewhere its stored value goes back unchanged.
    overrideCheck->setVisible(bOdbcProviderAvailable);
    // The four items follow the indexes of GetIsolationLevelName, so the selected position can be
    // stored as it is. They must be inserted before the stored level is selected.
    for (int i = 0; i < 4; ++i)
        m_cboIsolationLevel->insertItem(i, GetIsolationLevelName(i));
    m_cboIsolationLevel->setCurrentIndex(m_nIsolationLevel);
    // Runs after the exchange because it reads the check box, which now shows the stored value. It
    // sets whether the isolation level can be chosen from the start.
    OnAutocommit();
}

QWidget* CNewConnectionOptionsDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

// Copies controls to members when bSave is true and members to controls otherwise. One table
// serves both directions, so an added option cannot be loaded without also being saved back. The
// isolation level is not in the tables; the combo box is read directly when saving.
void CNewConnectionOptionsDlg::DoDataExchange(bool bSave)
{
    // Each ID here must belong to a QCheckBox and each ID in the second table to a QLineEdit, as
    // the casts below rely on it.
    const std::pair<int, int*> checks[] = {{IDC_AUTOCOMMIT, &m_bAutoCommit},
                                           {IDC_DISPLAY_DBMS_NAME, &m_bDisplayDbmsNameVersion},
                                           {IDC_USE_QUOTED_IDENTIFIERS, &m_bUseQuotedIdentifiers},
                                           {IDC_CACHE_SIZE_OVERRIDE, &m_bCacheSizeOverride},
                                           {IDC_STOP_ON_BATCH_FAILURE, &m_bStopOnBatchFailure}};
    for (const auto& [nID, pValue] : checks)
    {
        auto* check = static_cast<QCheckBox*>(Control(nID));
        // Values become plain 0 or 1 here: a stored 5 shows as ticked and is written back as 1.
        if (bSave)
            *pValue = check->isChecked() ? 1 : 0;
        else
            check->setChecked(*pValue != 0);
    }
    const std::pair<int, QString*> edits[] = {{IDC_LOGIN_TIMEOUT, &m_strLoginTimeout},
                                              {IDC_CACHE_SIZE, &m_strCacheSize},
                                              {IDC_BATCH_SEPARATOR, &m_strBatchSeparator}};
    for (const auto& [nID, pText] : edits)
    {
        auto* edit = static_cast<QLineEdit*>(Control(nID));
        if (bSave)
            *pText = edit->text();
        else
            edit->setText(*pText);
    }
}

// The isolation level can be chosen only while autocommit is off. Disabling the combo box does not
// change its selection, so the level is still saved and is there when autocommit is turned off
// again.
void CNewConnectionOptionsDlg::OnAutocommit()
{
    m_bAutoCommit = static_cast<QCheckBox*>(Control(IDC_AUTOCOMMIT))->isChecked() ? 1 : 0;
    Control(IDC_ISOLATION_LABEL)->setEnabled(m_bAutoCommit == 0);
    m_cboIsolationLevel->setEnabled(m_bAutoCommit == 0);
}

// Changes only the members and the controls. Nothing reaches the profile until OK, so Cancel after
// a reset keeps the stored options.
void CNewConnectionOptionsDlg::OnResetAll()
{
    m_strLoginTimeout = QString::number(kDefaultLoginTimeout);
    m_strCacheSize = QString::number(kDefaultCacheSize);
    m_bCacheSizeOverride = 1;
    m_strBatchSeparator = QStringLiteral("GO");
    m_bStopOnBatchFailure = 1;
    m_bUseQuotedIdentifiers = 1;
    m_bDisplayDbmsNameVersion = 1;
    m_bAutoCommit = 1;
    // The members must be set before this call, which copies them over whatever the user had
    // typed.
    DoDataExchange(false);
    m_cboIsolationLevel->setCurrentIndex(0);
    // Setting the check box from code does not emit clicked, so the combo box is disabled by
    // calling the handler.
    OnAutocommit();
}

// The runner gets the same OnOK as the button, so both ways of confirming check and store the
// options alike.
int CNewConnectionOptionsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CNewConnectionOptionsDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CNewConnectionOptionsDlg::OnOK()
{
    CWaitCursor wait;
    if (!ValidateAndSave())
        return FALSE;
    // Set only after a successful save; a rejected input leaves it as it was.
    m_bDone = TRUE;
    return TRUE;
}

BOOL CNewConnectionOptionsDlg::ValidateAndSave()
{
    // Brings the members up to date first, as everything below works on them and not on the
    // controls.
    DoDataExchange(true);
    auto* timeoutEdit = static_cast<QLineEdit*>(Control(IDC_LOGIN_TIMEOUT));
    auto* cacheEdit = static_cast<QLineEdit*>(Control(IDC_CACHE_SIZE));
    auto* separatorEdit = static_cast<QLineEdit*>(Control(IDC_BATCH_SEPARATOR));
    // Blanks around the two numbers are dropped before checking, while the batch separator is
    // checked as typed.
    const QString timeout = m_strLoginTimeout.trimmed();
    const QString cacheSize = m_strCacheSize.trimmed();
    int nLoginTimeout = 0;
    int nCacheSize = 0;
    // The checks stop at the first failure, so the user deals with one field at a time. The limit
    // passed is 0 for the time-out, where 0 means no limit, and 1 for the cache size. The two ints
    // receive the parsed numbers.
    if (!CheckRequiredField(
            timeoutEdit, timeout,
            QStringLiteral("Login Time-out is a required field. The default value is Zero.")) ||
        !CheckNumberRange(timeoutEdit, timeout, 0, nLoginTimeout) ||
        !CheckRequiredField(
            cacheEdit, cacheSize,
            QStringLiteral("Cache size is a required field. The default value is 100.")) ||
        !CheckNumberRange(cacheEdit, cacheSize, 1, nCacheSize) ||
        !CheckBatchSeparator(separatorEdit, m_strBatchSeparator))
        return FALSE;

    // Reached only with all fields valid, so the profile never gets part of a rejected set of
    // options.
    WriteProfileInt(kSection, QStringLiteral("Login Time-Out"), nLoginTimeout);
    WriteProfileInt(kSection, QStringLiteral("Cache Size"), nCacheSize);
    WriteProfileInt(kSection, QStringLiteral("Cache Size Override"), m_bCacheSizeOverride);
    // The counterpart of the constructor's reading: a blank box is stored as <NULL> and comes back
    // blank, whereas an empty stored text would come back as GO.
    WriteProfileString(kSection, QStringLiteral("Batch Separator"),
                       m_strBatchSeparator.isEmpty() ? QStringLiteral("<NULL>")
                                                     : m_strBatchSeparator);
    WriteProfileInt(kSection, QStringLiteral("Do Not Exec Continuosly"), m_bStopOnBatchFailure);
    WriteProfileInt(kSection, QStringLiteral("Use QI"), m_bUseQuotedIdentifiers);
    WriteProfileInt(kSection, QStringLiteral("Display DBMS Name Version"),
                    m_bDisplayDbmsNameVersion);
    WriteProfileInt(kTransactions, QStringLiteral("Auto Commit"), m_bAutoCommit);
    // Taken from the combo box, not from m_nIsolationLevel, which still holds the level loaded at
    // construction. Choosing SERIALIZABLE stores 3.
    WriteProfileInt(kTransactions, QStringLiteral("Isolation Level"),
                    m_cboIsolationLevel->currentIndex());
    return TRUE;
}
