#include "explorer/PermPage.h"

#include "common/ErrorText.h"
#include "common/ListHelpers.h"
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaColumnInfo.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"
#include "platform/registry/Profile.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const char* const kSection = "Options\\Object Explorer";
constexpr int kPrivilegeColumns = 5;

bool IsPublic(const QString& grantee)
{
    return grantee.compare(QStringLiteral("PUBLIC"), Qt::CaseInsensitive) == 0;
}

// The list column of a privilege type, or 0 for one the page does not show.
int PrivilegeColumn(const QString& type)
{
    static const char* const types[kPrivilegeColumns] = {"SELECT", "INSERT", "UPDATE", "DELETE",
                                                         "REFERENCES"};
    for (int i = 0; i < kPrivilegeColumns; ++i)
        if (type.compare(QLatin1String(types[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}
} // namespace

CPermPage::CPermPage(const char* registryValue)
    : CSchemaListPage(QStringLiteral("Permissions"), true), m_registryValue(registryValue)
{
}

void CPermPage::CreateControls(QWidget* pWnd)
{
    auto* layout = new QVBoxLayout(pWnd);
    auto* buttons = new QHBoxLayout;
    m_allUsers = new QRadioButton(QStringLiteral("&All users"), pWnd);
    m_allUsers->setObjectName(QStringLiteral("1056"));
    m_thisUser = new QRadioButton(QStringLiteral("&This user"), pWnd);
    m_thisUser->setObjectName(QStringLiteral("1057"));
    buttons->addWidget(m_allUsers);
    buttons->addWidget(m_thisUser, 1);
    layout->addLayout(buttons);
    layout->addWidget(MakeList(pWnd), 1);
    m_list->setObjectName(QStringLiteral("1055"));
    // A click on either button stores the choice and loads again.
    connect(m_allUsers, &QRadioButton::clicked, this, [this] { OnAllUsers(); });
    connect(m_thisUser, &QRadioButton::clicked, this, [this] { OnAllUsers(); });
}

void CPermPage::ClearList()
{
    ResetSortFlag();
    if (m_list)
        m_list->DeleteAllItems();
}

BOOL CPermPage::OnInitDialog()
{
    BeginLoad();
    ClearList();
    if (m_pImageList)
        m_list->SetImageList(*m_pImageList);
    const int q = m_list->viewport()->width() / 4;
    const std::pair<const char*, int> columns[] = {{"Grantee", q + 20}, {"SELECT", q - 37},
                                                   {"INSERT", q - 37},  {"UPDATE", q - 35},
                                                   {"DELETE", q - 37},  {"RI", q - 55}};
    int index = 0;
    for (const auto& [heading, width] : columns)
        m_list->InsertColumn(index++, QString::fromLatin1(heading), LVCFMT_LEFT, width);
    ApplyListStyles();
    if (!m_strUserId.isEmpty())
        m_thisUser->setText(QStringLiteral("&This user (") + m_strUserId + QLatin1Char(')'));
    const bool bAllUsers =
        GetProfileInt(QString::fromLatin1(kSection), QString::fromLatin1(m_registryValue), 0) != 0;
    m_allUsers->setChecked(bAllUsers);
    m_thisUser->setChecked(!bAllUsers);
    OnAllUsers();
    EndLoad();
    return TRUE;
}

void CPermPage::OnAllUsers()
{
    if (!m_list || !m_allUsers)
        return;
    BeginLoad();
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    const BOOL bAllUsers = m_allUsers->isChecked() ? 1 : 0;
    WriteProfileInt(QString::fromLatin1(kSection), QString::fromLatin1(m_registryValue), bAllUsers);
    QString errorText;
    bool bLoaded = false;
    try
    {
        bLoaded = LoadPermissions(bAllUsers) != FALSE;
        if (!bLoaded)
            errorText = QString::fromLatin1(kUnknownErrorText);
    }
    catch (...)
    {
        errorText = LoadErrorText(std::current_exception());
    }
    SizeColumns();
    if (bLoaded)
    {
        m_list->setUpdatesEnabled(true);
        EndLoad();
        return;
    }
    ShowLoadError(errorText);
}

BOOL CPermPage::LoadPermissions(BOOL bAllUsers)
{
    if (!m_pObjectInfo)
        return TRUE;
    const _variant_t grantee = bAllUsers ? _variant_t() : _variant_t(m_strUserId);
    const ADODB::RecordsetPtr rowset = OpenSchemaRowset(SchemaRowset(), Restrictions(grantee));
    if (rowset && !rowset->BOF())
    {
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            // A row that names no grantee (NULL, empty or unreadable) ends
            // the load with nothing listed and the unknown error.
            const QString name = ReadText(*rowset, "GRANTEE").value_or(QString());
            if (name.isEmpty())
            {
                m_list->DeleteAllItems();
                return FALSE;
            }
            int row = -1;
            int insertAt = m_list->GetItemCount();
            for (int i = 0; i < m_list->GetItemCount(); ++i)
            {
                const int order = m_list->GetItemText(i, 0).compare(name, Qt::CaseInsensitive);
                if (order == 0)
                {
                    row = i;
                    break;
                }
                if (order > 0 && insertAt == m_list->GetItemCount())
                    insertAt = i;
            }
            if (row == -1)
                row = InsertListRow(ListRowText({name}), m_list,
                                    IsPublic(name) ? sheetImagePublic : sheetImageUser, insertAt);
            if (row == -1)
                continue;
            const std::optional<_variant_t> type = ReadField(*rowset, "PRIVILEGE_TYPE");
            if (!type)
                _com_raise_error(E_FAIL);
            if (const int column = PrivilegeColumn(VariantToText(*type)))
                m_list->SetItemText(row, column, QStringLiteral("YES"));
        }
        for (int row = 0; row < m_list->GetItemCount(); ++row)
            for (int column = 1; column < m_list->GetColumnCount(); ++column)
                if (m_list->GetItemText(row, column).isEmpty())
                    m_list->SetItemText(row, column, QStringLiteral("NO"));
        if (!bAllUsers)
        {
            // Rows a provider returned despite the grantee restriction go;
            // a connection without a user id has no rows of its own.
            for (int row = m_list->GetItemCount() - 1; row >= 0; --row)
                if (m_strUserId.isEmpty() ||
                    m_list->GetItemText(row, 0).compare(m_strUserId, Qt::CaseInsensitive) != 0)
                    m_list->DeleteItem(row);
        }
        m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    }
    return TRUE;
}

void CPermPage::ShowLoadError(const QString& text)
{
    ReportLoadError(text);
    InsertListRow(QString::fromLatin1(kExceptionItemText) + QStringLiteral(" |"), m_list,
                  sheetImageError);
    m_allUsers->setEnabled(false);
    m_thisUser->setEnabled(false);
    SizeColumns();
    m_list->setUpdatesEnabled(true);
    m_list->setHeaderHidden(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->resizeColumnToContents(0);
    m_list->SetItemState(m_list->GetItemCount() - 1, LVIS_SELECTED, LVIS_SELECTED);
    EndLoad();
}

void CPermPage::SizeColumns()
{
    for (int column = 0; column < m_list->GetColumnCount(); ++column)
        m_list->resizeColumnToContents(column);
}

CTablePermPage::CTablePermPage() : CPermPage("Table Perm All Users") {}

int CTablePermPage::SchemaRowset() const
{
    return ADODB::adSchemaTablePrivileges;
}

std::vector<_variant_t> CTablePermPage::Restrictions(const _variant_t& grantee) const
{
    if (!m_pObjectInfo)
        return {};
    return {TextOrEmpty(m_pObjectInfo->m_strCatalog), TextOrEmpty(m_pObjectInfo->m_strSchema),
            TextOrEmpty(RestrictionName(m_pObjectInfo->m_strName)), _variant_t(), grantee};
}

CColumnPermPage::CColumnPermPage() : CPermPage("Col Perm All Users") {}

int CColumnPermPage::SchemaRowset() const
{
    return ADODB::adSchemaColumnPrivileges;
}

std::vector<_variant_t> CColumnPermPage::Restrictions(const _variant_t& grantee) const
{
    if (!m_pObjectInfo)
        return {};
    return {TextOrEmpty(m_pObjectInfo->m_strCatalog),
            TextOrEmpty(m_pObjectInfo->m_strSchema),
            TextOrEmpty(RestrictionName(m_pObjectInfo->m_strName)),
            TextOrEmpty(m_pColumnInfo ? m_pColumnInfo->m_strName : QString()),
            _variant_t(),
            grantee};
}
