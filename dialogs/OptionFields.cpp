#include "dialogs/OptionFields.h"

#include "common/FileHelpers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QLineEdit>
#include <QVariant>
#include <QWidget>

#include <limits>

qint64 LeadingDecimalNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        bNegative = text[i++] == '-';
    quint64 value = 0;
    constexpr quint64 kLimit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + static_cast<quint64>(text[i].unicode() - '0');
        if (value > kLimit)
            return bNegative ? std::numeric_limits<qint64>::min()
                             : std::numeric_limits<qint64>::max();
    }
    const auto number = static_cast<qint64>(value);
    return bNegative ? -number : number;
}

QWidget* FindControl(const QWidget& dialog, int nID)
{
    for (QWidget* control : dialog.findChildren<QWidget*>())
    {
        if (control->property("ovControlId").toInt() == nID)
            return control;
    }
    return nullptr;
}

void SetControlId(QWidget* control, int nID)
{
    control->setProperty("ovControlId", nID);
}

namespace
{
bool Refuse(QLineEdit* edit, const QString& message)
{
    AfxMessageBox(message, MB_ICONINFORMATION | MB_OK);
    edit->setFocus();
    return false;
}
} // namespace

bool CheckRequiredField(QLineEdit* edit, const QString& trimmed, const QString& message)
{
    return !trimmed.isEmpty() || Refuse(edit, message);
}

bool CheckNumberRange(QLineEdit* edit, const QString& trimmed, int nLower, int& nValue)
{
    const qint64 number = LeadingDecimalNumber(trimmed);
    if (number < nLower || number > std::numeric_limits<int>::max())
        return Refuse(edit, QStringLiteral("Please enter a number between ") +
                                QString::number(nLower) + QStringLiteral(" and ") +
                                GetMaxIntText() + QStringLiteral("."));
    nValue = static_cast<int>(number);
    return true;
}

bool CheckBatchSeparator(QLineEdit* edit, const QString& separator)
{
    return HasNoWhiteSpace(separator) ||
           Refuse(edit, QStringLiteral("Invalid Query batch separator."));
}
