// CSchemaObjectInfo: the data behind an object node of the object explorer
// (its name, type text, catalog, schema, description and kind). A query
// window's batch record carries one for a definition batch. The explorer
// fills it; nothing else reads it yet. Plain data; any thread that owns it.
#pragma once

#include <QString>

class CSchemaObjectInfo
{
public:
    QString m_strName;
    QString m_strType;
    QString m_strCatalog;
    QString m_strSchema;
    QString m_strDescription;
    int m_nKind = 0;
};
