#include "explorer/RowCountDlg.h"

#include "dialogs/ValidatedModal.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace
{
// The edit takes at most this many digits.
constexpr int kMaxRowsChars = 10;
} // namespace

CRowCountDlg::CRowCountDlg(QWidget* parent, int nMaxRecords)
    : QDialog(parent), m_strRows(QString::number(nMaxRecords))
{
    setWindowTitle(QStringLiteral("Number of Rows"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    m_editRows = new QLineEdit(m_strRows, this);
    m_editRows->setMaxLength(kMaxRowsChars);
    m_editRows->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editRows));
    m_editRows->selectAll();
    auto* label = new QLabel(QStringLiteral("&Maximum number of rows to fetch:"), this);
    label->setBuddy(m_editRows);
    form->addRow(label, m_editRows);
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

int CRowCountDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CRowCountDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CRowCountDlg::OnOK()
{
    m_strRows = m_editRows->text().trimmed();
    if (m_strRows.isEmpty())
    {
        AfxMessageBox(QStringLiteral("Maximum number of rows to fetch is a required field."),
                      MB_ICONINFORMATION);
        m_editRows->setFocus();
        return FALSE;
    }
    m_bDone = TRUE;
    return TRUE;
}
