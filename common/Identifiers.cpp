/*
 * Builds quoted names for SQL text and strips a leading catalog from MySQL names;
 * QuoteQualifiedName quotes each part through QuoteIdentifier.
 */
#include "common/Identifiers.h"

QString QuoteIdentifier(const QString& open, const QString& name, const QString& close)
{
    QString inner = name;
    // With "[" and "]", the name a]b becomes [a]]b].
    if (!close.isEmpty())
        inner.replace(close, close + close);
    return open + inner + close;
}

QString QuoteQualifiedName(const QString& open, const QString& schema, const QString& name,
                           const QString& close, const QString& separator)
{
    const QString quotedName = QuoteIdentifier(open, name, close);
    if (schema.isEmpty())
        return quotedName;
    return QuoteIdentifier(open, schema, close) + separator + quotedName;
}

QString MySqlObjectName(const QString& name, const QString& catalog, const QString& separator)
{
    // For catalog "shop" and separator ".", "shop.orders" gives "orders", while "shopping.orders"
    // stays whole. The comparison is case-sensitive.
    if (separator.isEmpty() || catalog.isEmpty() || !name.startsWith(catalog + separator))
        return name;
    return name.mid(catalog.size() + separator.size());
}
