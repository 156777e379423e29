// CRelationshipsPage: the "Relationships" page of the schema properties
// sheet, for tables and objects like them. It lists the foreign keys the
// table takes part in, one name-selector item per column pair: first those
// of other tables that refer to it (the key image), then its own (the
// linked-boxes image); a key of the table to itself shows in both. Choosing
// an item shows its six facts as Property and Value rows. Read from the
// provider's foreign-keys rowset when the page is first opened in a
// showing. UI thread only; see CSchemaListPage for the shared behaviour.
#pragma once

#include "explorer/SchemaListPage.h"

#include <list>

// One foreign-key column pair as the page shows it.
struct ForeignKeyInfo
{
    int bTablePrimary = 0; // 1: loaded with the page's table as the primary-key side
    QString strPrimaryKeyColumn;
    QString strPrimaryKeyName;
    QString strForeignKeyColumn;
    QString strForeignKeyName;
    QString strUpdateRule;
    QString strDeleteRule;
};

class CRelationshipsPage : public CSchemaListPage
{
public:
    CRelationshipsPage();

    void ClearData();

protected:
    void CreateControls(QWidget* pWnd) override;
    BOOL OnInitDialog() override;
    void OnSelChangeName() override { OnSelChangeRelationship(); }

private:
    // Appends the pairs of one direction; failures are thrown.
    void LoadForeignKeys(BOOL bTablePrimary);
    BOOL FillRelationshipCombo();
    void OnSelChangeRelationship();

    // Stable addresses: the selector's items point at them.
    std::list<ForeignKeyInfo> m_foreignKeys;
};
