#include "dialogs/OptionFields.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

QWidget* FindControl(const QDialog& dialog, int nID)
{
    for (QWidget* control : dialog.findChildren<QWidget*>())
    {
        if (control->property(kControlIdProperty).toInt() == nID)
            return control;
    }
    return nullptr;
}

QLineEdit* AddNumberField(QDialog& dialog, QFormLayout* form, const QString& label, int nID,
                          int nMaxChars)
{
    auto* edit = new QLineEdit(&dialog);
    edit->setMaxLength(nMaxChars);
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
    const int nValue = text.trimmed().toInt(&bNumber, 10);
    return bNumber ? nValue : 0;
}

QString RangeMessage(int nLower, int nUpper)
{
    return QStringLiteral("Please enter a number between %1 and %2.").arg(nLower).arg(nUpper);
}
