// CIndexesKeysPage: the "Indexes" page of the schema properties sheet, for
// tables, views and objects like them. A name selector of the object's
// indexes (in byte order of their names), the chosen index's columns with
// their sort order, and five facts: primary key, unique, type, cardinality
// and fill factor. Every index is read at once from the provider's indexes
// rowset when the page is first opened in a showing, so choosing another
// index asks the provider nothing. UI thread only; see CSchemaListPage for
// the shared behaviour.
#pragma once

#include "explorer/SchemaListPage.h"

#include <QByteArray>

#include <map>

class QLineEdit;

// One index as the page shows it.
struct IndexInfo
{
    QString strName;
    QString strColumns; // "name~Asc|name~Desc|name", in the provider's order
    QString strIsPrimaryKey;
    QString strIsUnique;
    QString strType;
    QString strFillFactor;
    QString strCardinality;
};

class CIndexesKeysPage : public CSchemaListPage
{
public:
    CIndexesKeysPage();

    void ClearData();

    // The five facts of the index shown (primary key, unique, type,
    // cardinality, fill factor).
    QString m_strIsPrimaryKey;
    QString m_strIsUnique;
    QString m_strType;
    QString m_strCardinality;
    QString m_strFillFactor;

protected:
    void CreateControls(QWidget* pWnd) override;
    BOOL OnInitDialog() override;
    void OnSelChangeName() override { OnSelChangeIndex(); }

private:
    void LoadIndexes();
    BOOL FillIndexCombo();
    void OnSelChangeIndex();
    void UpdateFactControls();

    // Keyed by the name's UTF-8 bytes: byte order, case-sensitive.
    std::map<QByteArray, IndexInfo> m_indexes;
    QPointer<QLineEdit> m_facts[5];
};
