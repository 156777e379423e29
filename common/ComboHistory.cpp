#include "common/ComboHistory.h"

#include <QComboBox>

const char kDefaultComboHistory[] = "<,/><\t/><|/><;/><~/><aaa/><bbbb/><ZZZZZ/>";

namespace
{
constexpr int kMaxLoadedEntries = 16;
const QString kEntryEnd = QStringLiteral("/>");
} // namespace

void LoadComboHistory(QComboBox* combo, const QString& history)
{
    if (!combo)
        return;
    QString text = history.trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(kDefaultComboHistory);
    for (qsizetype end = text.indexOf(kEntryEnd); end >= 0; end = text.indexOf(kEntryEnd))
    {
        const QString entry = text.left(end).mid(1);
        text = text.mid(end + kEntryEnd.size());
        if (combo->findText(entry, Qt::MatchFixedString) >= 0)
            continue;
        combo->addItem(entry);
        if (combo->count() >= kMaxLoadedEntries)
            break;
    }
}

QString SaveComboHistory(const QString& text, QComboBox* combo)
{
    if (!combo)
        return QString();
    if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0)
        combo->insertItem(0, text);
    QString history;
    for (int i = 0; i < combo->count(); ++i)
        history += QLatin1Char('<') + combo->itemText(i) + kEntryEnd;
    return history;
}
