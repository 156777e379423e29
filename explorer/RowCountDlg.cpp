#include "explorer/RowCountDlg.h"

#include "platform/ui/ValidatedModal.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace
{
// The edit takes at most this many digits.
constexpr int kMaxRowsChars = 10;
} // namespace

CRowCountDlg::CRowCountDlg(QWidget* parent, int nMaxRecords)
    : QDialog(parent), m_strRows(QString::number(nMaxRecords))
{
    setWindowTitle(QStringLiteral("Number of Rows"));
    m_editRows = BuildSingleEditLayout(*this, QStringLiteral("&Maximum number of rows to fetch:"),
                                       m_strRows, kMaxRowsChars, [this] { return OnOK(); });
    m_editRows->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_editRows));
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
