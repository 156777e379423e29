/*
 * Finds option controls by a number stored as a widget property, moves check box states to and
 * from int members, and reads and checks typed numbers. The check functions share one pattern:
 * they return true silently, or go through Refuse, which reports the problem, focuses the field
 * and returns false. They expect text the caller has already trimmed.
 */
#include "dialogs/OptionFields.h"

#include "common/FileHelpers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVariant>

#include <limits>

QWidget* FindControl(const QWidget& dialog, int nID)
{
    // The search covers nested children too. A widget without the property reads as 0, so 0 is no
    // usable control id.
    for (QWidget* control : dialog.findChildren<QWidget*>())
    {
        if (control->property(kControlIdProperty).toInt() == nID)
            return control;
    }
    return nullptr;
}

void SetControlId(QWidget* control, int nID)
{
    control->setProperty(kControlIdProperty, nID);
}

QLineEdit* AddNumberField(QDialog& dialog, QFormLayout* form, const QString& label, int nID,
                          int nMaxChars)
{
    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(nMaxChars);
    // The pattern also accepts an empty text, so a field that must be filled still needs
    // CheckRequiredField. The edit owns the validator.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setProperty(kControlIdProperty, nID);
    auto* caption = new QLabel(label, &dialog);
    caption->setBuddy(edit);
    form->addRow(caption, edit);
    return edit;
}

void ExchangeChecks(const QDialog& dialog, std::span<const std::pair<int, int*>> checks,
                    bool bSave)
{
    for (const auto& [nID, pValue] : checks)
    {
        auto* button = qobject_cast<QAbstractButton*>(FindControl(dialog, nID));
        // An id with no button behind it is skipped, which leaves its member unchanged when
        // saving.
        if (!button)
            continue;
        if (bSave)
            *pValue = button->isChecked() ? 1 : 0;
        else
            button->setChecked(*pValue != 0);
    }
}

int NumberOrZero(const QString& text)
{
    bool bNumber = false;
    // The whole text must be a number that fits an int: " 42 " gives 42, but "12a" and
    // "3000000000" both give 0.
    const int nValue = text.trimmed().toInt(&bNumber, 10);
    return bNumber ? nValue : 0;
}

QString RangeMessage(int nLower, int nUpper)
{
    return QStringLiteral("Please enter a number between %1 and %2.").arg(nLower).arg(nUpper);
}

qint64 LeadingDecimalNumber(const QString& text)
{
    // Reading stops at the first character that does not fit, so "  -12ab" gives -12.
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
        // Tested before the step, which could wrap past 2^64 back into range.
        const auto digit = static_cast<quint64>(text[i].unicode() - '0');
        // With 922337203685477580 read so far, a 7 still fits and gives the largest value, while
        // an 8 makes the quotient one smaller and ends the reading at the limit.
        if (value > (kLimit - digit) / 10)
            return bNegative ? std::numeric_limits<qint64>::min()
                             : std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    const auto number = static_cast<qint64>(value);
    return bNegative ? -number : number;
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
    // An empty text reads as 0 and passes when nLower is 0, so emptiness has to be checked
    // separately. Reading 64 bits lets 2147483648 be seen as too large instead of wrapping; nValue
    // is left alone on refusal.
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
