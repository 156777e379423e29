/*
 * Shows six on/off settings as check boxes in three groups and hands the choices back in public
 * members. The constructor reads the stored values, builds the boxes and ends with OnInitDialog,
 * which fills them and enables the theme box where it applies. Each box is tied to its member by a
 * control id, through the table in DoDataExchange that serves both directions. OK, by click or
 * through DoModal, runs OnBnClickedOk; the profile is only read here.
 */
#include "dialogs/EnvSettingsDlg.h"

#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace
{
constexpr int IDC_DISPLAY_OPEN_CONNECTIONS = 1153;
constexpr int IDC_DISPLAY_DISCONNECT_PROMPT = 1175;
constexpr int IDC_POPULATE_FIND_WHAT = 1150;
constexpr int IDC_CLOSE_FIND_DIALOG = 1151;
constexpr int IDC_DISPLAY_INFO_MESSAGES = 1152;
constexpr int IDC_EXPLORER_THEME = 1179;

// nDefault is the answer when the profile holds no such value, so each default is chosen at the
// call.
int Read(const EnvSettingValue& value, int nDefault)
{
    return GetProfileInt(QString::fromLatin1(value.section), QString::fromLatin1(value.name),
                         nDefault);
}
} // namespace

CEnvSettingsDlg::CEnvSettingsDlg(QWidget* parent, bool bVistaOrLater) : QDialog(parent)
{
    m_bDisplayOpenConnections = Read(kEnvDisplayOpenConnections, 0);
    m_bDisplayDisconnectPrompt = Read(kEnvDisplayDisconnectPrompt, 1);
    m_bPopulateFindWhat = Read(kEnvPopulateFindWhat, 1);
    m_bCloseFindDialog = Read(kEnvCloseFindDialog, 0);
    m_bDisplayInfoMessages = Read(kEnvDisplayInfoMessages, 1);
    // The default follows the system, but a stored value wins over it, even where OnInitDialog
    // disables the box.
    m_bExplorerTheme = Read(kEnvExplorerTheme, bVistaOrLater ? 1 : 0);

    setWindowTitle(QStringLiteral("Environment"));
    auto* layout = new QVBoxLayout(this);
    // Answers the layout inside the new group box, which addCheck then fills; the groups appear in
    // the order of these calls.
    auto addBox = [this, layout](const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        auto* boxLayout = new QVBoxLayout(box);
        layout->addWidget(box);
        return boxLayout;
    };
    auto addCheck = [this](QVBoxLayout* box, const QString& text, int nID)
    {
        auto* check = new QCheckBox(text, this);
        check->setProperty(kControlIdProperty, nID);
        // Adding the box to this layout makes the group box its parent, so a search by id must
        // look deeper than the dialog's direct children.
        box->addWidget(check);
    };
    QVBoxLayout* connections = addBox(QStringLiteral("Connections"));
    addCheck(connections, QStringLiteral("Display &open connections in context menus"),
             IDC_DISPLAY_OPEN_CONNECTIONS);
    addCheck(connections, QStringLiteral("Display dis&connect prompt when changing connection"),
             IDC_DISPLAY_DISCONNECT_PROMPT);
    QVBoxLayout* find = addBox(QStringLiteral("Find and Replace"));
    addCheck(find, QStringLiteral("&Pre-populate Find what text box"), IDC_POPULATE_FIND_WHAT);
    addCheck(find,
             QStringLiteral("&Hide the Find dialog box on Find Next for fast find (using the "
                            "shortcut keys F3 or Shift+F3)*"),
             IDC_CLOSE_FIND_DIALOG);
    addCheck(find, QStringLiteral("&Display informational messages"), IDC_DISPLAY_INFO_MESSAGES);
    QVBoxLayout* other = addBox(QStringLiteral("Other"));
    addCheck(other, QStringLiteral("&Use \"Explorer\" theme"), IDC_EXPLORER_THEME);
    layout->addWidget(new QLabel(QStringLiteral("*Editor, Results (in text), and Messages only."),
                                 this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnBnClickedOk())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Must follow the addCheck calls: OnInitDialog uses the theme box without testing for null.
    OnInitDialog(bVistaOrLater);
}

void CEnvSettingsDlg::OnInitDialog(bool bVistaOrLater)
{
    DoDataExchange(false);
    // Disabling only keeps the user from changing the box; its check state stays as filled in.
    Control(IDC_EXPLORER_THEME)->setEnabled(bVistaOrLater);
}

QWidget* CEnvSettingsDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

void CEnvSettingsDlg::DoDataExchange(bool bSave)
{
    // A new setting needs a row here besides its id, its member, its Read and its addCheck;
    // without the row the box would neither show the stored value nor pass the user's choice back.
    const std::pair<int, int*> checks[] = {
        {IDC_DISPLAY_OPEN_CONNECTIONS, &m_bDisplayOpenConnections},
        {IDC_DISPLAY_DISCONNECT_PROMPT, &m_bDisplayDisconnectPrompt},
        {IDC_POPULATE_FIND_WHAT, &m_bPopulateFindWhat},
        {IDC_CLOSE_FIND_DIALOG, &m_bCloseFindDialog},
        {IDC_DISPLAY_INFO_MESSAGES, &m_bDisplayInfoMessages},
        {IDC_EXPLORER_THEME, &m_bExplorerTheme}};
    ExchangeChecks(*this, checks, bSave);
}

int CEnvSettingsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CEnvSettingsDlg"), m_bDone,
                             [this] { return OnBnClickedOk(); });
}

// There is nothing to refuse, since a check box has no invalid state. After Cancel this has not
// run, and the members still hold what the constructor read.
BOOL CEnvSettingsDlg::OnBnClickedOk()
{
    CWaitCursor wait;
    DoDataExchange(true);
    m_bDone = TRUE;
    return TRUE;
}
