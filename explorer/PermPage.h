// The two "Permissions" pages of the schema properties sheet: CTablePermPage
// for a table, view or object like them, CColumnPermPage for a column. Each
// lists one row per grantee with "YES" or "NO" for SELECT, INSERT, UPDATE,
// DELETE and RI (REFERENCES), read from the provider's table or column
// privileges rowset, for all users or for the connected user only. The
// choice is remembered per page kind in the registry (Options\Object
// Explorer) and written on every load. The twins differ only in their
// rowset, restrictions and registry value (CPermPage holds the rest).
// UI thread only; see CSchemaListPage for the shared list behaviour.
#pragma once

#include "explorer/SchemaListPage.h"

#include <QRadioButton>

class CSchemaColumnInfo;

class CPermPage : public CSchemaListPage
{
public:
    // Set by the sheet: the connection's user id.
    QString m_strUserId;

    void ClearList();
    QRadioButton* GetAllUsersButton() const { return m_allUsers; }
    QRadioButton* GetThisUserButton() const { return m_thisUser; }

protected:
    explicit CPermPage(const char* registryValue);

    void CreateControls(QWidget* pWnd) override;
    BOOL OnInitDialog() override;
    // The rowset and its restrictions, by page kind.
    virtual int SchemaRowset() const = 0;
    virtual std::vector<_variant_t> Restrictions(const _variant_t& grantee) const = 0;

private:
    void OnAllUsers();
    // Fills the list for all users (bAllUsers) or the connected user; throws.
    BOOL LoadPermissions(BOOL bAllUsers);
    void ShowLoadError(const QString& text);
    void SizeColumns();

    const char* m_registryValue;
    QPointer<QRadioButton> m_allUsers;
    QPointer<QRadioButton> m_thisUser;
};

class CTablePermPage : public CPermPage
{
public:
    CTablePermPage();

protected:
    int SchemaRowset() const override;
    std::vector<_variant_t> Restrictions(const _variant_t& grantee) const override;
};

class CColumnPermPage : public CPermPage
{
public:
    CColumnPermPage();

    // The column's table or view (m_pObjectInfo) and the column.
    const CSchemaColumnInfo* m_pColumnInfo = nullptr;

protected:
    int SchemaRowset() const override;
    std::vector<_variant_t> Restrictions(const _variant_t& grantee) const override;
};
