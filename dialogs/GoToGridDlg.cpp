#include "dialogs/GoToGridDlg.h"

#include "platform/ui/ValidatedModal.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QLineEdit>

#include <cstdint>
#include <limits>

namespace
{
// The edit takes at most this many characters.
constexpr int kMaxGridChars = 10;
} // namespace

CGoToGridDlg::CGoToGridDlg(QWidget* parent, int nCurrentGrid)
    : QDialog(parent), m_nGrid(nCurrentGrid == 0 ? 1 : nCurrentGrid),
      m_strGrid(QString::number(m_nGrid))
{
    setWindowTitle(QStringLiteral("Go To Grid"));
    m_editGrid = BuildSingleEditLayout(*this, QStringLiteral("&Grid number:"), m_strGrid,
                                       kMaxGridChars, [this] { return OnOK(); });
}

int CGoToGridDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CGoToGridDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CGoToGridDlg::OnOK()
{
    m_strGrid = m_editGrid->text().trimmed();
    if (m_strGrid.isEmpty())
    {
        AfxMessageBox(QStringLiteral("Grid number is a required field."), MB_ICONINFORMATION);
        m_editGrid->setFocus();
        return FALSE;
    }
    m_nGrid = ParseGridNumber(m_strGrid);
    m_bDone = TRUE;
    return TRUE;
}

int CGoToGridDlg::ParseGridNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        bNegative = text[i++] == QLatin1Char('-');
    // Accumulated as a magnitude that stops growing at the 64-bit limit.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    std::uint64_t nMagnitude = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
    {
        const std::uint64_t digit = static_cast<std::uint64_t>(text[i].unicode() - u'0');
        nMagnitude = nMagnitude > (kLimit - digit) / 10 ? kLimit : nMagnitude * 10 + digit;
    }
    std::int64_t nValue = 0;
    if (bNegative)
        nValue = nMagnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(nMagnitude);
    else
        nValue = nMagnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                      : static_cast<std::int64_t>(nMagnitude);
    if (nValue >= (std::int64_t{1} << 31))
        return std::numeric_limits<int>::max();
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(nValue)));
}
