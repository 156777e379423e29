/*
 * Builds the Results options page from stored profile values, checks it on OK and, in a separate
 * function, writes it back. The constructor reads the values into members, creates the controls,
 * tags the option controls with numeric ids and fills them from the members. Control finds a
 * control by its id, and DoDataExchange uses that to move the check and radio states both ways.
 * OnOK pulls the controls into the members before it checks the tab size, so the members stand for
 * an accepted choice only after DoModal has returned IDOK. StoreResultsOptions then saves them
 * from the dialog object, which must still exist.
 */
#include "dialogs/ResultsOptionsDlg.h"

#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

namespace
{
// The constructor reads from these sections and StoreResultsOptions writes to them; an entry has
// to keep the same section and name in both places, or a saved choice is not found again.
const QString kGeneral = QStringLiteral("Options\\Results\\General");
const QString kGrid = QStringLiteral("Options\\Results\\Grid");
const QString kText = QStringLiteral("Options\\Results\\Text");

// Control looks these ids up, so they must differ from one another. They must not be 0 either,
// because a widget without the id property reads as 0.
constexpr int IDC_TAB_SIZE = 1047;
constexpr int IDC_SELECT_COLUMN = 1104;
constexpr int IDC_SORT_COLUMN = 1105;
constexpr int IDC_TRIM_TRAILING_WSC = 1117;
constexpr int IDC_BEEP = 1022;
constexpr int IDC_MS_ACCURACY = 1116;
constexpr int IDC_AUTO_ADJUST_COL_WIDTH = 1156;
constexpr int IDC_CHECK_MEMORY_USAGE = 1176;
constexpr int IDC_SIZE_COLS_TO_FIT = 1118;
constexpr int IDC_WORD_WRAP = 1042;
constexpr int IDC_SAVE_TABS_AS_SPACES = 1043;

// The edit takes at most this many characters.
constexpr int kMaxTabSizeChars = 2;
} // namespace

CResultsOptionsDlg::CResultsOptionsDlg(QWidget* parent) : QDialog(parent)
{
    // A stored size outside 1 to 64 falls back to 4, the same value as for a missing entry: 0 and
    // 100 both become 4. The page therefore never opens with a number that its own OK would
    // refuse.
    m_nTabSize = GetProfileInt(kText, QStringLiteral("Tab Size"), 4);
    if (m_nTabSize < 1 || m_nTabSize > 64)
        m_nTabSize = 4;
    m_strTabSize = QString::number(m_nTabSize);
    // Only "Sort Column" is read, and the other choice is derived as its opposite, so exactly one
    // of the two is 1 whatever the profile holds. A stored 0 gives sort 0 and select 1.
    m_bSortColumn = GetProfileInt(kGrid, QStringLiteral("Sort Column"), 1) != 0 ? 1 : 0;
    m_bSelectColumn = m_bSortColumn ? 0 : 1;
    m_bTrimTrailingWhitespace = GetProfileInt(kGeneral, QStringLiteral("Trim Trailing WSC"), 1);
    m_bBeep = GetProfileInt(kGeneral, QStringLiteral("Beep"), 0);
    m_bMsAccuracy = GetProfileInt(kGeneral, QStringLiteral("Ms Accuracy"), 1);
    m_bAutoAdjustColWidth = GetProfileInt(kGrid, QStringLiteral("Auto Adjust Col Width"), 0);
    m_bCheckMemoryUsage = GetProfileInt(kGrid, QStringLiteral("Check Memory Usage"), 1);
    m_bSizeColsToFit = GetProfileInt(kGrid, QStringLiteral("Size Cols to Fit"), 1);
    m_bWordWrap = GetProfileInt(kText, QStringLiteral("WrapWord"), 0) != 0 ? 1 : 0;
    m_bSaveTabsAsSpaces = GetProfileInt(kText, QStringLiteral("Save Tabs As Spaces"), 0);

    setWindowTitle(QStringLiteral("Results"));
    auto* layout = new QVBoxLayout(this);
    // Adds a titled group below the earlier ones and returns its inner layout, which the caller
    // fills. Adding a control to that layout makes the group box its parent, and the two radio
    // buttons exclude each other because they share one.
    auto addBox = [this, layout](const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        layout->addWidget(box);
        return boxLayout;
    };
    // Tags the control with its id before adding it; a control left without the tag could not be
    // found by Control, and DoDataExchange would pass it over.
    auto addButton = [](QVBoxLayout* box, QWidget* control, int nID)
    {
        control->setProperty("ovControlId", nID);
        box->addWidget(control);
    };
    QVBoxLayout* general = addBox(QStringLiteral("General"));
    addButton(general,
              new QCheckBox(QStringLiteral("T&rim trailing white-space characters in warnings "
                                           "and/or informational messages"),
                            this),
              IDC_TRIM_TRAILING_WSC);
    addButton(general, new QCheckBox(QStringLiteral("&Beep when a query batch completes"), this),
              IDC_BEEP);
    addButton(general,
              new QCheckBox(
                  QStringLiteral("&Display execution time with one millisecond accuracy"), this),
              IDC_MS_ACCURACY);
    QVBoxLayout* grid = addBox(QStringLiteral("Grid"));
    grid->addWidget(new QLabel(QStringLiteral("When a column header is clicked:"), this));
    auto* select = new QRadioButton(QStringLiteral("Se&lect the column"), this);
    auto* sort = new QRadioButton(QStringLiteral("Select and s&ort the column"), this);
    addButton(grid, select, IDC_SELECT_COLUMN);
    addButton(grid, sort, IDC_SORT_COLUMN);
    addButton(grid, new QCheckBox(QStringLiteral("A&utomatically adjust the column width"), this),
              IDC_AUTO_ADJUST_COL_WIDTH);
    addButton(grid,
              new QCheckBox(
                  QStringLiteral("&Check for memory usage when displaying large result sets"),
                  this),
              IDC_CHECK_MEMORY_USAGE);
    addButton(grid,
              new QCheckBox(
                  QStringLiteral("Si&ze columns to fit when printing and print previewing"), this),
              IDC_SIZE_COLS_TO_FIT);
    QVBoxLayout* text = addBox(QStringLiteral("Text"));
    auto* form = new QFormLayout();
    m_editTabSize = new QLineEdit(m_strTabSize, this);
    // Two characters still allow 0 and 65 to 99, as well as letters, so OnOK has to check the
    // range itself.
    m_editTabSize->setMaxLength(kMaxTabSizeChars);
    m_editTabSize->setProperty("ovControlId", IDC_TAB_SIZE);
    auto* tabLabel = new QLabel(QStringLiteral("&Tab size (in spaces):"), this);
    tabLabel->setBuddy(m_editTabSize);
    form->addRow(tabLabel, m_editTabSize);
    text->addLayout(form);
    addButton(text, new QCheckBox(QStringLiteral("&Word wrap"), this), IDC_WORD_WRAP);
    addButton(text, new QCheckBox(QStringLiteral("&Save tabs as spaces"), this),
              IDC_SAVE_TABS_AS_SPACES);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The signal is clicked and not toggled: clicked comes from the user, while setChecked in
    // DoDataExchange does not raise it. Filling the controls therefore does not run the choice
    // handler.
    connect(select, &QRadioButton::clicked, this, [this] { OnColumnHeaderChoice(false); });
    connect(sort, &QRadioButton::clicked, this, [this] { OnColumnHeaderChoice(true); });
    // Comes after the controls exist, since it looks them up by id. The enabled state is set
    // separately on the next line because filling the radio buttons does not call
    // OnColumnHeaderChoice.
    DoDataExchange(false);
    Control(IDC_AUTO_ADJUST_COL_WIDTH)->setEnabled(m_bSortColumn != 0);
}

// Searches the child widgets at any depth, so it finds controls inside the group boxes. The result
// is null for an unknown id, and callers that use it unchecked rely on the constructor having
// created that control.
QWidget* CResultsOptionsDlg::Control(int nID) const
{
    for (QWidget* control : findChildren<QWidget*>())
    {
        if (control->property("ovControlId").toInt() == nID)
            return control;
    }
    return nullptr;
}

void CResultsOptionsDlg::DoDataExchange(bool bSave)
{
    // One table serves both directions, so a new check box needs one row here, besides its member,
    // its control and its profile entry. The tab size is text and is handled after the loop.
    const std::pair<int, int*> checks[] = {{IDC_SELECT_COLUMN, &m_bSelectColumn},
                                           {IDC_SORT_COLUMN, &m_bSortColumn},
                                           {IDC_TRIM_TRAILING_WSC, &m_bTrimTrailingWhitespace},
                                           {IDC_BEEP, &m_bBeep},
                                           {IDC_MS_ACCURACY, &m_bMsAccuracy},
                                           {IDC_AUTO_ADJUST_COL_WIDTH, &m_bAutoAdjustColWidth},
                                           {IDC_CHECK_MEMORY_USAGE, &m_bCheckMemoryUsage},
                                           {IDC_SIZE_COLS_TO_FIT, &m_bSizeColsToFit},
                                           {IDC_WORD_WRAP, &m_bWordWrap},
                                           {IDC_SAVE_TABS_AS_SPACES, &m_bSaveTabsAsSpaces}};
    for (const auto& [nID, pValue] : checks)
    {
        auto* button = qobject_cast<QAbstractButton*>(Control(nID));
        if (!button)
            continue;
        // The members are ints but come back as 0 or 1: a stored 5 shows as checked and is 1 after
        // saving.
        if (bSave)
            *pValue = button->isChecked() ? 1 : 0;
        else
            button->setChecked(*pValue != 0);
    }
    if (bSave)
        m_strTabSize = m_editTabSize->text();
    else
        m_editTabSize->setText(m_strTabSize);
}

// Reads the button that was clicked and derives the other member from it, which keeps the pair
// opposite. With sorting chosen the members become sort 1 and select 0, and the column width box
// is enabled; choosing select reverses both and disables it.
void CResultsOptionsDlg::OnColumnHeaderChoice(bool bSort)
{
    auto* select = qobject_cast<QAbstractButton*>(Control(IDC_SELECT_COLUMN));
    auto* sort = qobject_cast<QAbstractButton*>(Control(IDC_SORT_COLUMN));
    if (bSort)
    {
        m_bSortColumn = sort->isChecked() ? 1 : 0;
        m_bSelectColumn = m_bSortColumn ? 0 : 1;
    }
    else
    {
        m_bSelectColumn = select->isChecked() ? 1 : 0;
        m_bSortColumn = m_bSelectColumn ? 0 : 1;
    }
    Control(IDC_AUTO_ADJUST_COL_WIDTH)->setEnabled(m_bSortColumn != 0);
}

int CResultsOptionsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CResultsOptionsDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CResultsOptionsDlg::OnOK()
{
    CWaitCursor wait;
    // The text must be fetched before it can be checked. This also updates the check members when
    // the tab size is then refused, while m_nTabSize and m_bDone keep their values.
    DoDataExchange(true);
    m_strTabSize = m_strTabSize.trimmed();
    QString refusal;
    bool bNumber = false;
    // An empty text also fails to convert, so it is tested first to get its own message. " 8 " has
    // been trimmed and gives 8; "abc", "0" and "65" get the range message.
    const int nTabSize = m_strTabSize.toInt(&bNumber, 10);
    if (m_strTabSize.isEmpty())
        refusal = QStringLiteral("Tab size (in spaces) is a required field. The default value is 4.");
    else if (!bNumber || nTabSize < 1 || nTabSize > 64)
        refusal = QStringLiteral("Please enter a number between 1 and 64.");
    if (!refusal.isEmpty())
    {
        AfxMessageBox(refusal, MB_ICONINFORMATION);
        m_editTabSize->setFocus();
        return FALSE;
    }
    m_nTabSize = nTabSize;
    m_bDone = TRUE;
    return TRUE;
}

// Saves m_nTabSize, the checked number, and not the text of the edit. Call it only after IDOK,
// since a canceled dialog may hold members from a refused OK.
void StoreResultsOptions(const CResultsOptionsDlg& dialog)
{
    WriteProfileInt(kGeneral, QStringLiteral("Trim Trailing WSC"), dialog.m_bTrimTrailingWhitespace);
    WriteProfileInt(kGeneral, QStringLiteral("Beep"), dialog.m_bBeep);
    WriteProfileInt(kGeneral, QStringLiteral("Ms Accuracy"), dialog.m_bMsAccuracy);
    WriteProfileInt(kGrid, QStringLiteral("Select Column"), dialog.m_bSelectColumn);
    WriteProfileInt(kGrid, QStringLiteral("Sort Column"), dialog.m_bSortColumn);
    WriteProfileInt(kGrid, QStringLiteral("Auto Adjust Col Width"), dialog.m_bAutoAdjustColWidth);
    WriteProfileInt(kGrid, QStringLiteral("Check Memory Usage"), dialog.m_bCheckMemoryUsage);
    WriteProfileInt(kGrid, QStringLiteral("Size Cols to Fit"), dialog.m_bSizeColsToFit);
    WriteProfileInt(kText, QStringLiteral("Tab Size"), dialog.m_nTabSize);
    WriteProfileInt(kText, QStringLiteral("Save Tabs As Spaces"), dialog.m_bSaveTabsAsSpaces);
    WriteProfileInt(kText, QStringLiteral("WrapWord"), dialog.m_bWordWrap ? 1 : 0);
}
