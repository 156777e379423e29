/*
 * Shows a small form for one name and one address, and lets OK close it only when both pass the
 * checks. DoModal copies the members into the edits and then runs the dialog. The OK button and
 * the callback given to RunValidatedModal both go through OnOK, which reports the first problem it
 * finds, moves the focus to the edit concerned, and writes the edits back to the members once
 * nothing is left to refuse.
 */
#include "dialogs/ResourcePropertiesDlg.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CResourcePropertiesDlg::CResourcePropertiesDlg(QWidget* parent, CListCtrl* pList)
    : QDialog(parent), m_pList(pList)
{
    setWindowTitle(QStringLiteral("Add"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_editName = new QLineEdit(this);
    m_editUrl = new QLineEdit(this);
    m_editUrl->setMinimumWidth(420);
    auto* nameLabel = new QLabel(QStringLiteral("&Name:"), this);
    nameLabel->setBuddy(m_editName);
    auto* urlLabel = new QLabel(QStringLiteral("&URL:"), this);
    urlLabel->setBuddy(m_editUrl);
    form->addRow(nameLabel, m_editName);
    form->addRow(urlLabel, m_editUrl);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CResourcePropertiesDlg::DoModal()
{
    // The edits are filled here and not in the constructor, so values given to m_bAdd, m_strName
    // and m_strUrl after construction still take effect.
    OnInitDialog();
    return RunValidatedModal(*this, QStringLiteral("CResourcePropertiesDlg"), m_bDone,
                             [this] { return OnOK(); });
}

void CResourcePropertiesDlg::OnInitDialog()
{
    if (!m_bAdd)
        setWindowTitle(QStringLiteral("Properties"));
    m_editName->setText(m_strName);
    m_editUrl->setText(m_strUrl);
    m_editName->setFocus();
}

BOOL CResourcePropertiesDlg::OnOK()
{
    // Trimmed before the checks, so a name of nothing but blanks counts as empty and " a " is
    // compared as "a".
    const QString name = m_editName->text().trimmed();
    const QString url = m_editUrl->text().trimmed();
    if (name.isEmpty())
    {
        AfxMessageBox(QStringLiteral("Name is a required field."), MB_ICONINFORMATION);
        m_editName->setFocus();
        return FALSE;
    }
    // The stored list ends a name at its first "|": such a name would come
    // back cut, with the rest taken into the address.
    if (name.contains(QLatin1Char('|')))
    {
        AfxMessageBox(QStringLiteral("The name cannot contain the character \"|\"."),
                      MB_ICONINFORMATION);
        m_editName->setFocus();
        return FALSE;
    }
    // In edit mode an unchanged name would meet its own row and be refused, so the search is for
    // new names. A null list skips it too.
    if (m_bAdd && m_pList)
    {
        for (int i = 0; i < m_pList->GetItemCount(); ++i)
        {
            if (m_pList->GetItemText(i, 0).compare(name, Qt::CaseInsensitive) == 0)
            {
                AfxMessageBox(QStringLiteral("The name you have entered already exists."),
                              MB_ICONINFORMATION);
                m_editName->setFocus();
                return FALSE;
            }
        }
    }
    if (url.isEmpty())
    {
        AfxMessageBox(QStringLiteral("URL is a required field."), MB_ICONINFORMATION);
        m_editUrl->setFocus();
        return FALSE;
    }
    // A refusal above returns before this point and leaves m_strName, m_strUrl and m_bDone as they
    // were.
    m_strName = name;
    m_strUrl = url;
    m_bDone = TRUE;
    return TRUE;
}
