/*
 * Lets the user enter a text to find and set three search switches, keeping both in one profile
 * section between uses. The constructor reads the stored switches and builds the controls,
 * InitFind loads the history and chooses the start text, and TakeValues reads the controls and
 * writes everything back. InitFind has to come before TakeValues, because the stored history is
 * rebuilt from the items in the combo box. While the dialog is open, each edit updates m_strFind
 * and the state of the Find Next button.
 */
#include "explorer/EditDatabaseObjFindDlg.h"

#include "common/ComboHistory.h"
#include "explorer/SchemaNodeKind.h"
#include "platform/registry/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{
const QString kFindSection = QStringLiteral("Options\\Object Explorer\\Find");
// Bounds both loading and saving, so TakeValues writes no numbered key that InitFind would not
// read back.
constexpr int kHistoryEntries = 21;

bool IsPopulatedKind(int nKind)
{
    return IsObjectKind(nKind) || IsColumnLikeKind(nKind);
}
} // namespace

CEditDatabaseObjFindDlg::CEditDatabaseObjFindDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find in Object Explorer"));
    m_bWholeWord = GetProfileInt(kFindSection, QStringLiteral("Match Whole Word Only"), 0);
    m_bMatchCase = GetProfileInt(kFindSection, QStringLiteral("Match Case"), 0);
    m_bIncludeColumns =
        GetProfileInt(kFindSection, QStringLiteral("Include Columns and Parameters"), 0);

    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    m_comboFind = new QComboBox(this);
    MakeHistoryComboBox(m_comboFind);
    m_comboFind->setMinimumContentsLength(30);
    label->setBuddy(m_comboFind);
    m_checkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
    m_checkWholeWord = new QCheckBox(QStringLiteral("Match &whole word"), this);
    m_checkColumns = new QCheckBox(QStringLiteral("&Look at columns and parameters"), this);
    m_checkMatchCase->setChecked(m_bMatchCase != 0);
    m_checkWholeWord->setChecked(m_bWholeWord != 0);
    m_checkColumns->setChecked(m_bIncludeColumns != 0);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_buttonFindNext =
        buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    m_buttonFindNext->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_comboFind, 0, 1);
    layout->addWidget(m_checkMatchCase, 1, 0, 1, 2);
    layout->addWidget(m_checkWholeWord, 2, 0, 1, 2);
    layout->addWidget(m_checkColumns, 3, 0, 1, 2);
    layout->addWidget(buttons, 0, 2, 4, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_comboFind, &QComboBox::editTextChanged, this, [this] { OnTextChanged(); });
}

QString CEditDatabaseObjFindDlg::NameFromNodeText(const QString& text)
{
    QString name = text;
    // Only the first separator found in this order cuts the text: "p;1 (x)" is cut at the
    // semicolon to "p", and "@id (int)" at the parenthesis to "@id".
    for (const QString& cut : {QStringLiteral(";"), QStringLiteral(" ("), QStringLiteral(" [")})
    {
        const qsizetype nAt = name.indexOf(cut);
        if (nAt >= 0)
        {
            name.truncate(nAt);
            break;
        }
    }
    // Removes at signs anywhere in the name, not just a leading one, so "a@b" becomes "ab".
    name.remove(QLatin1Char('@'));
    return name.trimmed();
}

void CEditDatabaseObjFindDlg::InitFind(bool bPopulate, int nSelectedKind,
                                       const QString& selectedText)
{
    for (int i = 0; i < kHistoryEntries; ++i)
    {
        const QString entry =
            GetProfileString(kFindSection, QStringLiteral("Find_%1").arg(i), QString());
        // An empty slot is skipped and does not end the loop, so entries stored behind a gap are
        // still loaded.
        if (!entry.isEmpty())
            m_comboFind->addItem(entry);
    }
    // A node text that reduces to nothing is treated like a node of another kind: the latest
    // history entry is offered instead.
    const QString taken =
        bPopulate && IsPopulatedKind(nSelectedKind) ? NameFromNodeText(selectedText) : QString();
    if (!taken.isEmpty())
        m_comboFind->setEditText(taken);
    else if (m_comboFind->count() > 0)
        m_comboFind->setCurrentIndex(0);
    else
        m_comboFind->setEditText(QString());
    // Called directly because setting an empty text on an already empty box emits no change
    // signal, and Find Next would then stay enabled with nothing to find.
    OnTextChanged();
}

void CEditDatabaseObjFindDlg::OnTextChanged()
{
    m_strFind = m_comboFind->currentText();
    m_buttonFindNext->setEnabled(!m_strFind.isEmpty());
}

void CEditDatabaseObjFindDlg::TakeValues()
{
    m_strFind = m_comboFind->currentText();
    // The text goes first; an equal older entry leaves the history.
    QStringList history{m_strFind};
    // The new text already holds the first place, so a full list of 21 older entries loses its
    // last one when the text is new. The comparison is case-sensitive: "Abc" and "abc" are kept as
    // two entries.
    for (int i = 0; i < m_comboFind->count() && history.size() < kHistoryEntries; ++i)
    {
        if (m_comboFind->itemText(i) != m_strFind)
            history.push_back(m_comboFind->itemText(i));
    }
    for (int i = 0; i < history.size(); ++i)
        WriteProfileString(kFindSection, QStringLiteral("Find_%1").arg(i), history[i]);
    m_bMatchCase = m_checkMatchCase->isChecked() ? 1 : 0;
    m_bWholeWord = m_checkWholeWord->isChecked() ? 1 : 0;
    m_bIncludeColumns = m_checkColumns->isChecked() ? 1 : 0;
    WriteProfileInt(kFindSection, QStringLiteral("Match Whole Word Only"), m_bWholeWord);
    WriteProfileInt(kFindSection, QStringLiteral("Match Case"), m_bMatchCase);
    WriteProfileInt(kFindSection, QStringLiteral("Include Columns and Parameters"),
                    m_bIncludeColumns);
}
