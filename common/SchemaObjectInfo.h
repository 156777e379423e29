// CSchemaObjectInfo: the record behind an object node of the object
// explorer (table, view, system table, alias or synonym, temporary table,
// procedure): its name, type text, catalog, schema, description, the kind it
// was made with and whether the provider gave the procedure's definition
// with the procedures rowset. The explorer's loaders make them and its lists
// own them; a query window's batch record carries one by value for a
// definition batch. Plain data: any thread that owns it.
#pragma once

#include <QString>

#include <utility>

class CSchemaObjectInfo
{
public:
    CSchemaObjectInfo() = default;
    CSchemaObjectInfo(QString name, QString type, QString catalog, QString schema,
                      QString description, int nKind, bool bHasDefinition)
        : m_strName(std::move(name)), m_strType(std::move(type)), m_strCatalog(std::move(catalog)),
          m_strSchema(std::move(schema)), m_strDescription(std::move(description)), m_nKind(nKind),
          m_bHasDefinition(bHasDefinition)
    {
    }
    CSchemaObjectInfo(const CSchemaObjectInfo&) = default;
    CSchemaObjectInfo& operator=(const CSchemaObjectInfo&) = default;
    // Moved, not copied, as a folder's rows are sorted and taken into its
    // list.
    CSchemaObjectInfo(CSchemaObjectInfo&&) noexcept = default;
    CSchemaObjectInfo& operator=(CSchemaObjectInfo&&) noexcept = default;
    virtual ~CSchemaObjectInfo() = default;

    // The type text, ".", the schema, "." and the name; the catalog is left
    // out (the view's remembered column orders add it to their keys).
    QString GetSortKey() const
    {
        return m_strType + QLatin1Char('.') + m_strSchema + QLatin1Char('.') + m_strName;
    }

    // The key of the object's remembered column order: the catalog, "."
    // and the sort key, so same-named tables of two databases never share
    // an order.
    QString GetColumnOrderKey() const { return m_strCatalog + QLatin1Char('.') + GetSortKey(); }

    QString m_strName; // "<Unknown>" when the provider gave none
    QString m_strType; // TABLE_TYPE, or the procedure type text
    QString m_strCatalog;
    QString m_strSchema;
    QString m_strDescription;
    int m_nKind = 0; // the kind the node was made with; sorting leaves it
    bool m_bHasDefinition = false;
};
