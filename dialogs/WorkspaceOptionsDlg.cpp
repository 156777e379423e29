/*
 * Lets the user set how many entries the recently used lists show, from 1 to 16, and keeps the
 * number in the profile. The constructor fills the field from the profile; OK checks the text and,
 * only when it is accepted, saves the number between the caller's two optional hooks. OnOK can be
 * reached from the button or from the modal loop, and m_bDone keeps one acceptance from being
 * saved twice.
 */
#include "dialogs/WorkspaceOptionsDlg.h"

#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace
{
const QString kSection = QStringLiteral("Recently Used Lists");
const QString kMaxItems = QStringLiteral("Max Items");
constexpr int IDC_MAX_ITEMS = 1043;
// Both the upper limit and the default; the refusal text for an empty field spells out 16, so
// change them together.
constexpr int kMaxRecentItems = 16;
} // namespace

CWorkspaceOptionsDlg::CWorkspaceOptionsDlg(QWidget* parent, RecentListHooks hooks)
    : QDialog(parent), m_hooks(std::move(hooks))
{
    m_nMaxItems = GetProfileInt(kSection, kMaxItems, kMaxRecentItems);
    // A stored number out of range, such as 0 or 40, becomes 16 instead of the nearest limit.
    if (m_nMaxItems < 1 || m_nMaxItems > kMaxRecentItems)
        m_nMaxItems = kMaxRecentItems;
    m_strMaxItems = QString::number(m_nMaxItems);

    setWindowTitle(QStringLiteral("Recently Used Lists"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_editMaxItems = AddNumberField(*this, form, QStringLiteral("&Number of items to display:"),
                                    IDC_MAX_ITEMS, 2);
    m_editMaxItems->setText(m_strMaxItems);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                // A refused entry leaves the dialog open with the text as typed.
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QWidget* CWorkspaceOptionsDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

int CWorkspaceOptionsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CWorkspaceOptionsDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CWorkspaceOptionsDlg::OnOK()
{
    CWaitCursor wait;
    if (!ValidateAndSave())
        return FALSE;
    // Tells RunValidatedModal that the number is saved, so it does not call OnOK again.
    m_bDone = TRUE;
    return TRUE;
}

BOOL CWorkspaceOptionsDlg::ValidateAndSave()
{
    m_strMaxItems = m_editMaxItems->text().trimmed();
    QString refusal;
    const int nMaxItems = NumberOrZero(m_strMaxItems);
    if (m_strMaxItems.isEmpty())
        refusal = QStringLiteral("Number of items to display in recently used lists is a required "
                                 "field. The default value is 16.");
    else if (nMaxItems < 1 || nMaxItems > kMaxRecentItems)
        refusal = RangeMessage(1, kMaxRecentItems);
    if (!refusal.isEmpty())
    {
        AfxMessageBox(refusal, MB_ICONINFORMATION);
        m_editMaxItems->setFocus();
        return FALSE;
    }
    m_nMaxItems = nMaxItems;
    // The lists are written with their old size first, so the entries a
    // larger size brings back are the ones the profile already held.
    if (m_hooks.saveRecentLists)
        m_hooks.saveRecentLists();
    // Must come before setUpRecentLists, so that hook finds the new size in the profile.
    WriteProfileInt(kSection, kMaxItems, m_nMaxItems);
    if (m_hooks.setUpRecentLists)
        m_hooks.setUpRecentLists();
    return TRUE;
}
