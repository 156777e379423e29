// CSchemaColumnInfo: the record behind a column of a table or view, a
// procedure parameter or a procedure's result column in the object
// explorer, every member a text as the loader formats it. A parameter's name
// carries its direction (" (adParamInput)" ...) and a result column's
// " (Result Column)"; the node's text is the bare name. Plain data.
#pragma once

#include <QString>

class CSchemaColumnInfo
{
public:
    CSchemaColumnInfo() = default;
    CSchemaColumnInfo(const CSchemaColumnInfo&) = default;
    CSchemaColumnInfo& operator=(const CSchemaColumnInfo&) = default;
    virtual ~CSchemaColumnInfo() = default;

    QString m_strName;
    QString m_strDataType;
    QString m_strLength;
    QString m_strPrecision;
    QString m_strScale;
    QString m_strDescription;
    QString m_strIsNullable; // "Yes", "No" or the provider's own text
    int m_nKind = 0;         // 4, 15, 16 or 17
};

// A child node remembered by a refresh: its text, its kind before the
// refresh and whether it was open, so the reloaded node of the same text
// opens (and sorts) again.
class CSavedTreeItem
{
public:
    virtual ~CSavedTreeItem() = default;

    QString m_strText;
    int m_nKind = 0;
    int m_bExpanded = 0;
};
