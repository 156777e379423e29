/*
 * Moves a combo box's entries to and from storage in two forms: one delimited string, or one
 * numbered profile value per entry. In both, the box's list order is the stored order, and texts
 * are compared without case. The string form leaves a repeated text where it stands, while the
 * profile form moves it to the top.
 */
#include "common/ComboHistory.h"

#include "platform/registry/Profile.h"

#include <QComboBox>

#include <algorithm>

const char kDefaultComboHistory[] = "<,/><\t/><|/><;/><~/><aaa/><bbbb/><ZZZZZ/>";

namespace
{
constexpr int kMaxLoadedEntries = 16;
const QString kEntryEnd = QStringLiteral("/>");
} // namespace

void MakeHistoryComboBox(QComboBox* combo)
{
    if (!combo)
        return;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
}

void LoadComboHistory(QComboBox* combo, const QString& history)
{
    if (!combo)
        return;
    QString text = history.trimmed();
    if (text.isEmpty())
        text = QString::fromLatin1(kDefaultComboHistory);
    // With "<,/><;/>" the end is found at 2, left(2) is "<,", mid(1) drops the "<" and leaves ",",
    // and the text goes on as "<;/>". Whatever follows the last "/>" is ignored.
    for (qsizetype end = text.indexOf(kEntryEnd); end >= 0; end = text.indexOf(kEntryEnd))
    {
        const QString entry = text.left(end).mid(1);
        text = text.mid(end + kEntryEnd.size());
        if (combo->findText(entry, Qt::MatchFixedString) >= 0)
            continue;
        combo->addItem(entry);
        // The count includes items the box held before loading.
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

namespace
{
// Loading and saving must build the same name: prefix "Find" and index 3 give "Find_3".
QString HistoryValueName(const QString& prefix, int nIndex)
{
    return prefix + QLatin1Char('_') + QString::number(nIndex);
}
} // namespace

void LoadComboHistoryFromProfile(const QString& prefix, QComboBox* combo, const QString& section)
{
    if (!combo || section.isEmpty() || prefix.isEmpty())
        return;
    for (int i = 0; i < kMaxProfileHistoryEntries; ++i)
    {
        const QString entry = GetProfileString(section, HistoryValueName(prefix, i), QString());
        // Gaps close up: in an empty box, stored entries 0 and 2 land at positions 0 and 1,
        // because the index is capped at the count.
        if (!entry.isEmpty())
            combo->insertItem(std::min(i, combo->count()), entry);
    }
}

void SaveComboHistoryToProfile(const QString& text, QComboBox* combo, const QString& section,
                               const QString& prefix)
{
    if (!combo || section.isEmpty() || prefix.isEmpty())
        return;
    // A text used again, in whatever case, moves to the top.
    for (int i = combo->findText(text, Qt::MatchFixedString); i >= 0;
         i = combo->findText(text, Qt::MatchFixedString))
        combo->removeItem(i);
    if (!text.isEmpty())
        combo->insertItem(0, text);
    // Drops from the end, where the oldest entries are; a new text on a full list of 21 makes 22,
    // and the last one goes.
    while (combo->count() > kMaxProfileHistoryEntries)
        combo->removeItem(combo->count() - 1);
    for (int i = 0; i < combo->count(); ++i)
        WriteProfileString(section, HistoryValueName(prefix, i), combo->itemText(i));
}
