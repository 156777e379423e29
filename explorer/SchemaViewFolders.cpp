// Loading the explorer's folders: the five table-like folders from the
// TABLES schema rowset, the procedures folder from PROCEDURES. A load that
// fails reports its error and takes back what it inserted, so the folder
// stays unloaded and the next expansion loads it whole.
#include "explorer/SchemaView.h"

#include "app/MainApp.h"
#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/TreeHelpers.h"
#include "explorer/SchemaRowText.h"
#include "platform/ado/Ado.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"

#include <QStringList>

namespace
{
// The TABLE_TYPE values a folder shows, compared ignoring case, and the
// kind of its object nodes.
struct FolderTypes
{
    int nFolderKind;
    QStringList types;
    int nObjectKind;
    const char* restriction; // what the ODBC provider's type list adds to 'TABLE'
};

const FolderTypes* TypesOf(int nFolderKind)
{
    static const FolderTypes kTypes[] = {
        {kindTablesFolder, {QStringLiteral("TABLE")}, kindTable, ""},
        {kindViewsFolder, {QStringLiteral("VIEW")}, kindView, ",'VIEW'"},
        {kindSystemTablesFolder,
         {QStringLiteral("SYSTEM TABLE")},
         kindSystemTable,
         ",'SYSTEM TABLE'"},
        {kindSynonymsFolder,
         {QStringLiteral("SYNONYM"), QStringLiteral("ALIAS")},
         kindSynonym,
         ",'ALIAS','SYNONYM'"},
        {kindTempTablesFolder,
         {QStringLiteral("GLOBAL TEMPORARY"), QStringLiteral("LOCAL TEMPORARY")},
         kindTempTable,
         ",'GLOBAL TEMPORARY','LOCAL TEMPORARY'"}};
    for (const FolderTypes& entry : kTypes)
    {
        if (entry.nFolderKind == nFolderKind)
            return &entry;
    }
    return nullptr;
}

// The node text of an object: its name, and its schema in parentheses.
QString ObjectNodeText(const QString& name, const QString& schema)
{
    return schema.isEmpty() ? name : name + QStringLiteral(" (") + schema + QLatin1Char(')');
}

// The procedure type text of a PROCEDURE_TYPE value.
QString ProcedureTypeText(int nType, const QString& name, bool bOracle)
{
    if (bOracle && (nType == 1 || name.contains(QLatin1Char('.'))))
        return QStringLiteral("PACKAGE");
    switch (nType)
    {
    case 1:
        return QStringLiteral("<Unknown>");
    case 2:
        return QStringLiteral("Procedure");
    case 3:
        return QStringLiteral("Function");
    default:
        return QString();
    }
}
} // namespace

std::list<CSchemaObjectInfo>* CSchemaView::FolderList(int nFolderKind)
{
    switch (BaseSchemaKind(nFolderKind))
    {
    case kindTablesFolder:
        return &m_tables;
    case kindViewsFolder:
        return &m_views;
    case kindSystemTablesFolder:
        return &m_systemTables;
    case kindSynonymsFolder:
        return &m_synonyms;
    case kindTempTablesFolder:
        return &m_tempTables;
    case kindProceduresFolder:
        return &m_procedures;
    default:
        return nullptr;
    }
}

int CSchemaView::LoadTableFolder(int nFolderKind, HTREEITEM hFolder)
{
    try
    {
        return FillTableFolder(nFolderKind, hFolder);
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hFolder);
        ReportLoadError(error);
        if (IsUnknownError(error))
            CloseConnectionAfterUnknownError();
        return 0;
    }
}

int CSchemaView::FillTableFolder(int nFolderKind, HTREEITEM hFolder)
{
    const FolderTypes* folder = TypesOf(nFolderKind);
    if (!folder)
        return 1;
    std::vector<_variant_t> values(4);
    if (m_pChildFrame && m_pChildFrame->m_strProviderName.compare(QStringLiteral("MSDASQL.DLL"),
                                                                  Qt::CaseInsensitive) == 0)
        values[3] =
            _variant_t(QStringLiteral("'TABLE'") + QString::fromLatin1(folder->restriction));
    std::vector<_variant_t> restrictions;
    const HRESULT hr = BuildRestrictionArray(values, restrictions);
    if (FAILED(hr))
        _com_raise_error(hr);
    if (!m_pChildFrame || !m_pChildFrame->m_pConnection)
        _com_raise_error(E_POINTER);
    const ADODB::RecordsetPtr rowset =
        m_pChildFrame->m_pConnection->OpenSchema(ADODB::adSchemaTables, restrictions);
    std::list<CSchemaObjectInfo>& records = *FolderList(nFolderKind);
    int nInserted = 0;
    if (rowset && !rowset->BOF() && rowset->Fields())
    {
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            const QString type = RowText(*rowset, "TABLE_TYPE");
            if (!folder->types.contains(type, Qt::CaseInsensitive))
                continue;
            QString name = RowText(*rowset, "TABLE_NAME");
            if (name.isEmpty())
                name = QStringLiteral("<Unknown>");
            const QString schema = RowText(*rowset, "TABLE_SCHEMA");
            records.emplace_back(name, type, RowText(*rowset, "TABLE_CATALOG"), schema,
                                 RowText(*rowset, "DESCRIPTION"), folder->nObjectKind, false);
            InsertTreeItem(this, ObjectNodeText(name, schema), hFolder, folder->nObjectKind, 1,
                           reinterpret_cast<std::intptr_t>(&records.back()), TVI_SORT);
            ++nInserted;
        }
    }
    if (nInserted == 0)
        InsertTreeItem(this, std::nullopt, hFolder, kindNoData, 0, -1, TVI_SORT);
    return 1;
}

int CSchemaView::LoadProcedureFolder(HTREEITEM hFolder)
{
    if (m_pChildFrame && !m_pChildFrame->m_bStoredProcedures)
    {
        InsertTreeItem(this, QString::fromLatin1(kNotCapableItemText), hFolder, kindNotCapable, 0,
                       -1, TVI_SORT);
        return 1;
    }
    return FillProcedureFolder(hFolder);
}

int CSchemaView::FillProcedureFolder(HTREEITEM hFolder)
{
    try
    {
        std::vector<_variant_t> restrictions;
        const HRESULT hr = BuildRestrictionArray(std::vector<_variant_t>(4), restrictions);
        if (FAILED(hr))
            _com_raise_error(hr);
        if (!m_pChildFrame || !m_pChildFrame->m_pConnection)
            _com_raise_error(E_POINTER);
        const ADODB::RecordsetPtr rowset =
            m_pChildFrame->m_pConnection->OpenSchema(ADODB::adSchemaProcedures, restrictions);
        const bool bOracle = m_pChildFrame->m_bDbmsOracle != 0;
        bool bDefinitionSeen = false;
        int nInserted = 0;
        if (rowset && !rowset->BOF() && rowset->Fields())
        {
            for (; !rowset->EndOfFile(); rowset->MoveNext())
            {
                QString name = RowText(*rowset, "PROCEDURE_NAME");
                if (name.isEmpty())
                    name = QStringLiteral("<Unknown>");
                const QString schema = RowText(*rowset, "PROCEDURE_SCHEMA");
                const int nType = RowInt(*rowset, "PROCEDURE_TYPE", 1);
                if (!bDefinitionSeen &&
                    !RowText(*rowset, "PROCEDURE_DEFINITION").trimmed().isEmpty())
                {
                    bDefinitionSeen = true;
                    m_pChildFrame->m_bCanShowProcedureDefinition = 1;
                }
                m_procedures.emplace_back(name, ProcedureTypeText(nType, name, bOracle),
                                          RowText(*rowset, "PROCEDURE_CATALOG"), schema,
                                          RowText(*rowset, "DESCRIPTION"), kindProcedure,
                                          bDefinitionSeen);
                InsertTreeItem(this, ObjectNodeText(name, schema), hFolder, kindProcedure, 1,
                               reinterpret_cast<std::intptr_t>(&m_procedures.back()), TVI_SORT);
                ++nInserted;
            }
        }
        if (nInserted == 0)
            InsertTreeItem(this, std::nullopt, hFolder, kindNoData, 0, -1, TVI_SORT);
        return 1;
    }
    catch (...)
    {
        const std::exception_ptr error = std::current_exception();
        RemoveChildren(hFolder);
        ReportLoadError(error);
        return 0;
    }
}

void CSchemaView::CloseConnectionAfterUnknownError()
{
    try
    {
        const CMainApp* app = GetMainApp();
        if (app && app->m_bVistaOrLater && m_pChildFrame && m_pChildFrame->m_bAutoCommit &&
            m_pChildFrame->m_pConnection &&
            m_pChildFrame->m_pConnection->State() != ADODB::adStateClosed)
            m_pChildFrame->m_pConnection->Close();
    }
    catch (...)
    {
    }
}

void CSchemaView::RemoveChildren(HTREEITEM hItem)
{
    while (const HTREEITEM hChild = GetChildItem(hItem))
        DeleteItem(hChild);
}

void CSchemaView::ReportLoadError(std::exception_ptr error)
{
    QString text;
    try
    {
        std::rethrow_exception(error);
    }
    catch (const _com_error& comError)
    {
        if (m_pChildFrame)
            text = GetAdoErrorsText(m_pChildFrame->m_pConnection);
        if (text.isEmpty())
            text = GetComErrorText(comError);
    }
    catch (const std::exception& stdError)
    {
        text = QString::fromLocal8Bit(stdError.what());
    }
    catch (...)
    {
        text = GetLastErrorText();
    }
    if (text.isEmpty())
        text = QString::fromLatin1(kUnknownErrorText);
    EndBusyState();
    AfxMessageBox(text, MB_ICONERROR);
}

bool CSchemaView::IsUnknownError(std::exception_ptr error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const _com_error&)
    {
        return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    catch (...)
    {
        return true;
    }
}
