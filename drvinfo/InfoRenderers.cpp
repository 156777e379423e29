/*
 * Turns single SQLGetInfo values into display text and shapes lists for the report. The page
 * classes call these functions both while loading fields and while writing; none of them keeps
 * state, so each call that takes a data source asks it again.
 */
#include "drvinfo/InfoRenderers.h"

QString GetInfoString(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    return database->InfoText(infoType, kInfoTextChars);
}

std::uint32_t GetInfoDWord(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    return database->InfoDWord(infoType);
}

QString GetInfoShortText(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    const std::uint16_t value = database->InfoWord(infoType);
    // The number is formatted from an unsigned value, so 65535 stays positive.
    return value == 0 ? QStringLiteral("<none>") : QString::number(value);
}

QString GetInfoYesNo(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    const QString text = GetInfoString(database, infoType);
    if (text == QLatin1String("Y"))
        return QStringLiteral("Yes");
    if (text == QLatin1String("N"))
        return QStringLiteral("No");
    return text;
}

QString GetInfoSupported(DriverInfoSource* database, SQLUSMALLINT infoType)
{
    const QString text = GetInfoString(database, infoType);
    if (text == QLatin1String("Y"))
        return QStringLiteral("Supported");
    if (text == QLatin1String("N"))
        return QStringLiteral("Not Supported");
    return text;
}

QString JoinSetItems(const std::vector<ListItem>& items)
{
    QStringList names;
    for (const auto& [set, name] : items)
        if (set)
            names << QString::fromLatin1(name);
    return names.isEmpty() ? QStringLiteral("<none>") : names.join(u',');
}

QStringList SplitKeywordText(const QString& text)
{
    QStringList items = text.split(u',');
    // Splitting an empty text still yields one empty item, so last() has something to return and
    // the result becomes an empty list. Only one trailing piece is dropped: "A,B," gives A and B,
    // while "A,,B" keeps its empty middle item.
    if (items.last().isEmpty())
        items.removeLast();
    return items;
}

QString WrappedKeywordLines(const QStringList& items, int limit)
{
    QString written;
    QString line;
    bool first = true;
    for (const QString& item : items)
    {
        // The line's earlier commas count, the one about to be added does not: with a limit of 95,
        // a line of 90 takes an item of 5 and ends up 96 long. Items are never split.
        if (item.size() + line.size() <= limit)
        {
            if (!first)
                line += u',';
            line += item;
        }
        else
        {
            written += line + u'\n';
            line = item;
        }
        first = false;
    }
    return written + line + QStringLiteral("\n\n");
}

QString FillTo(const QString& text, int width)
{
    return text.size() >= width ? text : text + QString(width - text.size(), u' ');
}
