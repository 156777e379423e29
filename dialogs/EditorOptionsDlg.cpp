/*
 * Edits the tab size, the undo limit and three switches of the editor, and lets OK through only
 * with numbers in range. The constructor reads the profile, replaces bad numbers by defaults and
 * fills the controls; DoDataExchange then moves values between controls and members in either
 * direction. The numbers live twice, as the text in the edits and as integers that OnOK assigns
 * only after both texts have passed. OnOK also offers the undo limit to the caller's setter and
 * refuses to close if less was taken.
 */
#include "dialogs/EditorOptionsDlg.h"

#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace
{
const QString kSection = QStringLiteral("Options\\Editor");

// The ids tie things together: each is set as a property on its control, and Control and the check
// box table in DoDataExchange name the controls by it.
constexpr int IDC_TAB_SIZE = 1047;
constexpr int IDC_MAX_UNDO_LIMIT = 1045;
constexpr int IDC_SAVE_TABS_AS_SPACES = 1043;
constexpr int IDC_DEFAULT_EDITOR = 1041;
constexpr int IDC_WORD_WRAP = 1042;

constexpr int kDefaultTabSize = 4;
constexpr int kMaxTabSize = 64;
// Both the upper bound and the default of the undo limit.
constexpr int kMaxUndoLimit = 700;
} // namespace

CEditorOptionsDlg::CEditorOptionsDlg(QWidget* parent, UndoLimitSetter setUndoLimit)
    : QDialog(parent), m_setUndoLimit(std::move(setUndoLimit))
{
    m_nTabSize = GetProfileInt(kSection, QStringLiteral("Tab Size"), kDefaultTabSize);
    // A bad value is replaced, not clamped: a stored 65 becomes 4, not 64, and below an undo limit
    // of 0 becomes 700, not 1.
    if (m_nTabSize < 1 || m_nTabSize > kMaxTabSize)
        m_nTabSize = kDefaultTabSize;
    m_bSaveTabsAsSpaces = GetProfileInt(kSection, QStringLiteral("Save Tabs As Spaces"), 0);
    m_nMaxUndoLimit = GetProfileInt(kSection, QStringLiteral("Max Undo Limit"), kMaxUndoLimit);
    if (m_nMaxUndoLimit < 1 || m_nMaxUndoLimit > kMaxUndoLimit)
        m_nMaxUndoLimit = kMaxUndoLimit;
    m_bDefaultEditor = GetProfileInt(kSection, QStringLiteral("Default Editor"), 0);
    m_bWordWrap = GetProfileInt(kSection, QStringLiteral("Wrap Word"), 0) != 0 ? 1 : 0;
    m_strTabSize = QString::number(m_nTabSize);
    m_strMaxUndoLimit = QString::number(m_nMaxUndoLimit);

    setWindowTitle(QStringLiteral("Editor"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("General"), this));
    auto* form = new QFormLayout();
    m_editTabSize = AddNumberField(*this, form, QStringLiteral("&Tab size (in spaces):"),
                                   IDC_TAB_SIZE, 2);
    layout->addLayout(form);
    // No pointer to the check box is kept, so the id property is the only way DoDataExchange can
    // find it again.
    auto addCheck = [this, layout](const QString& text, int nID)
    {
        auto* check = new QCheckBox(text, this);
        check->setProperty(kControlIdProperty, nID);
        layout->addWidget(check);
    };
    addCheck(QStringLiteral("&Save tabs as spaces"), IDC_SAVE_TABS_AS_SPACES);
    auto* undoForm = new QFormLayout();
    m_editMaxUndoLimit = AddNumberField(*this, undoForm, QStringLiteral("&Maximum undo limit:"),
                                        IDC_MAX_UNDO_LIMIT, 3);
    layout->addLayout(undoForm);
    addCheck(QStringLiteral("&Use Orvane as the default editor for files with .sql extension"),
             IDC_DEFAULT_EDITOR);
    addCheck(QStringLiteral("&Word wrap"), IDC_WORD_WRAP);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Comes last because it writes through the two edit pointers and needs the check boxes to
    // exist.
    DoDataExchange(false);
}

QWidget* CEditorOptionsDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

// Saving copies the edits as typed, with no check; judging the text is left to OnOK.
void CEditorOptionsDlg::DoDataExchange(bool bSave)
{
    const std::pair<int, int*> checks[] = {{IDC_SAVE_TABS_AS_SPACES, &m_bSaveTabsAsSpaces},
                                           {IDC_DEFAULT_EDITOR, &m_bDefaultEditor},
                                           {IDC_WORD_WRAP, &m_bWordWrap}};
    ExchangeChecks(*this, checks, bSave);
    if (bSave)
    {
        m_strTabSize = m_editTabSize->text();
        m_strMaxUndoLimit = m_editMaxUndoLimit->text();
    }
    else
    {
        m_editTabSize->setText(m_strTabSize);
        m_editMaxUndoLimit->setText(m_strMaxUndoLimit);
    }
}

int CEditorOptionsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CEditorOptionsDlg"), m_bDone,
                             [this] { return OnOK(); });
}

// Answers FALSE so that OnOK can refuse in a single return statement. The focus is set after the
// box has closed, so that it ends on the field to correct.
BOOL CEditorOptionsDlg::Refuse(const QString& text, QLineEdit* edit)
{
    AfxMessageBox(text, MB_ICONINFORMATION);
    edit->setFocus();
    return FALSE;
}

BOOL CEditorOptionsDlg::OnOK()
{
    CWaitCursor wait;
    // From here the switches and both strings hold what the user entered, even if the OK is then
    // refused; the two integers do not change until both are checked.
    DoDataExchange(true);
    // Spaces around a number are accepted, and a field of spaces alone counts as empty.
    m_strTabSize = m_strTabSize.trimmed();
    if (m_strTabSize.isEmpty())
        return Refuse(QStringLiteral("Tab size (in spaces) is a required field. The default "
                                     "value is 4."),
                      m_editTabSize);
    // The lower bound of 1 also catches the 0 that stands for text which is no number, so "0" and
    // such text get the same range message.
    const int nTabSize = NumberOrZero(m_strTabSize);
    if (nTabSize < 1 || nTabSize > kMaxTabSize)
        return Refuse(RangeMessage(1, kMaxTabSize), m_editTabSize);
    m_strMaxUndoLimit = m_strMaxUndoLimit.trimmed();
    if (m_strMaxUndoLimit.isEmpty())
        return Refuse(QStringLiteral("Maximum undo limit is a required field. The default value "
                                     "is %1.")
                          .arg(kMaxUndoLimit),
                      m_editMaxUndoLimit);
    const int nMaxUndoLimit = NumberOrZero(m_strMaxUndoLimit);
    if (nMaxUndoLimit < 1 || nMaxUndoLimit > kMaxUndoLimit)
        return Refuse(RangeMessage(1, kMaxUndoLimit), m_editMaxUndoLimit);
    // Assigned together after both checks: a tab size of 8 with an undo limit of 900 is refused
    // and leaves m_nTabSize as it was.
    m_nTabSize = nTabSize;
    m_nMaxUndoLimit = nMaxUndoLimit;

    // An empty setter counts as one that took the whole limit; calling it would throw.
    const int nTaken = m_setUndoLimit ? m_setUndoLimit(m_nMaxUndoLimit) : m_nMaxUndoLimit;
    if (nTaken != m_nMaxUndoLimit)
    {
        // The editors already passed keep the new limit; the one that took
        // less decides what the next start offers.
        WriteProfileInt(kSection, QStringLiteral("Max Undo Limit"), nTaken);
        // If 500 was asked for and 300 taken, the field now shows 300 and the message offers 1 to
        // 300, so pressing OK again tries the limit that was reached.
        m_strMaxUndoLimit = QString::number(nTaken);
        m_editMaxUndoLimit->setText(m_strMaxUndoLimit);
        return Refuse(QStringLiteral("Not enough available memory to set the new <Maximum undo "
                                     "limit>.\nPlease enter a number between 1 and %1 and then "
                                     "try again.")
                          .arg(nTaken),
                      m_editMaxUndoLimit);
    }
    // Set only on the path where both numbers passed and the setter took the full limit.
    m_bDone = TRUE;
    return TRUE;
}
