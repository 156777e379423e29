/*
 * Converts the link list between its stored bytes and the items or rows in memory. Parsing gathers
 * candidate lines in a sorted set, then splits and numbers them; formatting keeps the order it is
 * given, and the default list goes through the same formatter.
 */
#include "common/ResourceList.h"

#include <QList>

#include <set>

std::map<int, CNameValueItem> ParseResourceList(const QByteArray& stored, int nFirstId)
{
    QByteArray text = stored;
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    // QByteArray orders by unsigned bytes, as the stored text's own order.
    std::set<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end = text.indexOf('\n'); end >= 0; end = text.indexOf('\n', start))
    {
        // Trimming before the insert makes lines that differ only in outer white space count as
        // repeats.
        const QByteArray line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (!line.isEmpty() && line.contains('|'))
            lines.insert(line);
    }
    std::map<int, CNameValueItem> items;
    int nItem = 0;
    for (const QByteArray& line : lines)
    {
        // Only accepted links count, so skipped lines leave no gap in the keys: from nFirstId 100,
        // three lines with the middle one's name blank give 100 and 101.
        if (nItem >= kMaxResourceItems)
            break;
        // Later bars stay in the address: "a|b|c" gives "a" and "b|c".
        const qsizetype bar = line.indexOf('|');
        const QString name = QString::fromUtf8(line.left(bar)).trimmed();
        const QString value = QString::fromUtf8(line.mid(bar + 1)).trimmed();
        if (name.isEmpty() || value.isEmpty())
            continue;
        items.emplace(nFirstId + nItem, CNameValueItem(name, value));
        ++nItem;
    }
    return items;
}

QByteArray FormatResourceList(const std::vector<std::pair<QString, QString>>& rows)
{
    QByteArray text;
    for (const auto& [name, value] : rows)
        text += name.toUtf8() + '|' + value.toUtf8() + '\n';
    return text;
}

QByteArray GetDefaultResourceText()
{
    // Parsing sorts these rows, so the driver row is read back first, and trims the second name's
    // trailing space.
    return FormatResourceList({
        {QStringLiteral("SQL in 10 Minutes"),
         QStringLiteral("https://forta.com/books/0135182794/")},
        {QStringLiteral("Oracle Data Access Components (ODAC) "),
         QStringLiteral("https://www.oracle.com/database/technologies/appdev/ocmt.html")},
        {QStringLiteral("Microsoft ODBC Driver for SQL Server"),
         QStringLiteral("https://learn.microsoft.com/sql/connect/odbc/"
                        "microsoft-odbc-driver-for-sql-server")},
        {QStringLiteral("ODBC Scalar Functions"),
         QStringLiteral("https://learn.microsoft.com/sql/odbc/reference/appendixes/"
                        "scalar-functions")},
    });
}
