/*
 * Asks for a search text and three search options and keeps them in the profile for the next time.
 * The constructor loads the stored flags and the history into the controls and connects the
 * signals last; from then on the combo box drives m_strFind and the state of the Find Next button.
 * A click on that button and DoModal both go through OnOK, which takes the controls into the
 * public members, writes the profile and sets m_bDone.
 */
#include "dialogs/EditGridFindDlg.h"

#include "common/ComboHistory.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ValidatedModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const QString kGridFindSection = QStringLiteral("Options\\Results\\Grid\\Find");
const QString kHistoryPrefix = QStringLiteral("Find");
} // namespace

CEditGridFindDlg::CEditGridFindDlg(QWidget* parent, const QString& strCellText,
                                   bool bPopulateFindWhat)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find in Grid"));
    // The flags are kept as stored: a nonzero number checks its box below, and OnOK brings it back
    // to 1, so a stored 5 is written as 1.
    m_bMatchCase = GetProfileInt(kGridFindSection, "Match Case", 0);
    m_bEntireCell = GetProfileInt(kGridFindSection, "Match Entire Cell Contents", 0);
    m_bByRows = GetProfileInt(kGridFindSection, "Search by Rows", 0);

    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_comboFind = new QComboBox(this);
    // Entries go in only at Find Next, by the history's own rules.
    MakeHistoryComboBox(m_comboFind);
    m_comboFind->setDuplicatesEnabled(true);
    m_comboFind->setMinimumContentsLength(28);
    label->setBuddy(m_comboFind);
    m_pMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_pEntireCell = new QCheckBox(QStringLiteral("Match entire cell c&ontents"), this);
    auto* searchBy = new QGroupBox(QStringLiteral("Search by"), this);
    m_pRows = new QRadioButton(QStringLiteral("&Rows"), searchBy);
    m_pColumns = new QRadioButton(QStringLiteral("Co&lumns"), searchBy);
    auto* searchByLayout = new QVBoxLayout(searchBy);
    searchByLayout->addWidget(m_pRows);
    searchByLayout->addWidget(m_pColumns);

    auto* form = new QGridLayout;
    form->addWidget(label, 0, 0);
    form->addWidget(m_comboFind, 0, 1, 1, 2);
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pMatchCase);
    checks->addWidget(m_pEntireCell);
    checks->addStretch();
    form->addLayout(checks, 1, 0, 1, 2);
    form->addWidget(searchBy, 1, 2);

    m_pFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
    m_pFindNext->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_pFindNext);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    LoadComboHistoryFromProfile(kHistoryPrefix, m_comboFind, kGridFindSection);
    // Setting the edit text leaves the list alone, so a proposed cell text enters the history only
    // through OnOK. Index 0 needs a list with an entry; with an empty list the text is empty too
    // and Find Next starts disabled.
    if (bPopulateFindWhat && !strCellText.isEmpty())
        m_comboFind->setEditText(strCellText);
    else if (m_comboFind->count() > 0)
        m_comboFind->setCurrentIndex(0);
    else
        m_comboFind->setEditText(QString());
    // With the whole text selected, the first key typed replaces the proposal.
    m_comboFind->lineEdit()->selectAll();
    m_pMatchCase->setChecked(m_bMatchCase != 0);
    m_pEntireCell->setChecked(m_bEntireCell != 0);
    m_pRows->setChecked(m_bByRows != 0);
    m_pColumns->setChecked(m_bByRows == 0);
    // The signals are connected only below, so what was filled in above has not reached m_strFind
    // or the button yet.
    OnFindTextChange();

    connect(m_comboFind, &QComboBox::editTextChanged, this, [this] { OnFindTextChange(); });
    connect(m_comboFind, &QComboBox::currentIndexChanged, this, [this] { OnFindTextChange(); });
    connect(m_pFindNext, &QPushButton::clicked, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    // Cancel goes round OnOK: nothing is stored and the three flags keep their loaded values,
    // though m_strFind has followed the typing.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int CEditGridFindDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CEditGridFindDlg"), m_bDone,
                             [this] { return OnOK(); });
}

void CEditGridFindDlg::OnFindTextChange()
{
    m_strFind = m_comboFind->currentText();
    // The text is not trimmed, so a single space counts as something to find.
    m_pFindNext->setEnabled(!m_strFind.isEmpty());
}

BOOL CEditGridFindDlg::OnOK()
{
    const QString strFind = m_comboFind->currentText();
    // Tested again because DoModal can get here without the button, whose disabled state does not
    // help then.
    if (strFind.isEmpty())
        return FALSE;
    // Moving the text to the top of the list changes the box's text on the
    // way; the text chosen is the one taken before.
    SaveComboHistoryToProfile(strFind, m_comboFind, kGridFindSection, kHistoryPrefix);
    m_comboFind->setEditText(strFind);
    // Text changes during the save run OnFindTextChange, which overwrites m_strFind; the local
    // copy puts it right.
    m_strFind = strFind;
    m_bEntireCell = m_pEntireCell->isChecked() ? 1 : 0;
    m_bMatchCase = m_pMatchCase->isChecked() ? 1 : 0;
    WriteProfileInt(kGridFindSection, "Match Entire Cell Contents", m_bEntireCell);
    WriteProfileInt(kGridFindSection, "Match Case", m_bMatchCase);
    m_bByRows = m_pRows->isChecked() ? 1 : 0;
    WriteProfileInt(kGridFindSection, "Search by Rows", m_bByRows);
    m_bDone = TRUE;
    return TRUE;
}
