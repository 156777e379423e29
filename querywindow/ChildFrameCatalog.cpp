// The catalog selector of a query window and the window's idea of the
// current database: listing the server's databases, finding the current
// one for each kind of DBMS, switching to another one (by a quoted "use",
// by the connection's "Current Catalog", or for PostgreSQL by reconnecting
// with another DATABASE=), and keeping m_strCurrentCatalog in step after
// statements that may have changed it.
//
// Everything runs on the window's thread, through the window's own
// recordset, which is closed before and after each use.
#include "querywindow/ChildFrame.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/ImageComboBoxEx.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

#include <functional>
#include <stdexcept>

namespace
{
const QString kRefreshItem = QStringLiteral("<Refresh>");
const QString kUnknownCatalog = QStringLiteral("<Unknown>");
constexpr int kCatalogImage = 2;
constexpr int kRefreshImage = 3;

// The trimmed text of a value; empty for NULL.
QString CellText(const _variant_t& value)
{
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return {};
    return ADODB::ValueToText(value).trimmed();
}

// Appends the non-empty texts of the first column of every row to names; a
// text for which ends(text) holds empties names and stops the reading.
void ReadFirstColumn(ADODB::Recordset& recordset, std::vector<QString>& names,
                     const std::function<bool(const QString&)>& ends)
{
    if (recordset.BOF())
        return;
    while (!recordset.EndOfFile())
    {
        const QString text = CellText(recordset.Collect(_variant_t(0L)));
        if (!text.isEmpty())
        {
            if (ends(text))
            {
                names.clear();
                return;
            }
            names.push_back(text);
        }
        recordset.MoveNext();
    }
}

void OpenQuery(const ADODB::RecordsetPtr& recordset, const ADODB::ConnectionPtr& connection,
               const QString& sql)
{
    if (!recordset || !connection)
        throw std::runtime_error("no recordset");
    recordset->Open(sql, connection, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                    ADODB::adCmdText);
}

// The first row's first value of an open recordset, or empty.
QString FirstValue(const ADODB::RecordsetPtr& recordset)
{
    if (!recordset || recordset->State() == ADODB::adStateClosed || recordset->BOF())
        return {};
    return CellText(recordset->Collect(_variant_t(0L)));
}

// A name as a quoted identifier, the closing quote doubled inside.
QString QuoteIdentifier(const QString& name, const QString& prefix, const QString& suffix)
{
    QString inner = name;
    inner.replace(suffix, suffix + suffix);
    return prefix + inner + suffix;
}

// Letters, digits and _ @ # $, not starting with a digit: a name a "use"
// may carry bare.
bool IsRegularIdentifier(const QString& name)
{
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != u'_' && c != u'@' && c != u'#' && c != u'$')
            return false;
    return true;
}

QString BuildInformixCurrentDbSql(const QString& condition)
{
    return QStringLiteral("SELECT ODB_DBName FROM SysMaster:informix.SysOpenDB WHERE ") + condition;
}

void SetMainPaneText(CProgramHost* program, const QString& text)
{
    if (program)
        program->SetStatusPaneText(text);
}
} // namespace

BOOL CChildFrame::ListCatalogsBySql(std::vector<QString>& catalogs)
{
    catalogs.clear();
    CloseRecordset();
    QString sql;
    if (m_bDbmsMySql)
        sql = QStringLiteral("SHOW DATABASES;");
    else if (m_bTSqlFamily)
        sql = QStringLiteral("SELECT name FROM master..sysdatabases ORDER BY name");
    else if (m_bDbmsInformix)
        sql = QStringLiteral("SELECT name FROM sysmaster:informix.sysdatabases");
    else if (m_bPostgreSqlViaMsdasql)
        sql =
            QStringLiteral("SELECT datname FROM pg_catalog.pg_database where datallowconn = 't';");
    if (sql.isEmpty())
        return FALSE;
    bool ok = false;
    try
    {
        OpenQuery(m_pRecordset, m_pConnection, sql);
        // A provider that echoes the statement instead of running it gives
        // no list.
        ReadFirstColumn(*m_pRecordset, catalogs,
                        [&sql](const QString& text) { return text.contains(sql); });
        ok = true;
    }
    catch (...)
    {
        // No list from this query: the caller tries the next source (ok stays false).
    }
    CloseRecordset();
    if (ok && !catalogs.empty())
        return TRUE;
    catalogs.clear();
    if (m_bPostgreSqlViaMsdasql)
        m_bPostgreSqlViaMsdasql = 0;
    return FALSE;
}

BOOL CChildFrame::ListCatalogsBySchema(std::vector<QString>& catalogs)
{
    catalogs.clear();
    CloseRecordset();
    bool ok = false;
    // The rowset is a recordset of its own; the window's stays for queries.
    ADODB::RecordsetPtr rowset;
    try
    {
        if (!m_pConnection)
            throw std::runtime_error("no connection");
        rowset = m_pConnection->OpenSchema(ADODB::adSchemaCatalogs);
        if (!rowset)
            throw std::runtime_error("no rowset");
        ReadFirstColumn(
            *rowset, catalogs,
            [](const QString& text)
            { return text.contains(QStringLiteral("create procedure"), Qt::CaseInsensitive); });
        ok = true;
    }
    catch (...)
    {
        // No list from the schema rowset: ok stays false and the caller has none.
    }
    try
    {
        if (rowset)
            rowset->Close();
    }
    catch (...)
    {
        // A rowset that cannot close goes with its connection.
    }
    if (ok && !catalogs.empty())
        return TRUE;
    catalogs.clear();
    return FALSE;
}

BOOL CChildFrame::FillCatalogCombo(BOOL bNeedCurrentName)
{
    CWaitCursor wait;
    BOOL result = FALSE;
    try
    {
        m_wndCatalogCombo.ResetContent();
        QString current;
        GetCurrentCatalogName(current, TRUE);
        std::vector<QString> catalogs;
        if ((!bNeedCurrentName || !current.isEmpty()) &&
            (ListCatalogsBySql(catalogs) || ListCatalogsBySchema(catalogs)))
        {
            for (const QString& catalog : catalogs)
            {
                const QString text = catalog.trimmed();
                if (text.isEmpty() || m_wndCatalogCombo.findText(text, Qt::MatchFixedString) >= 0)
                    continue;
                InsertComboBoxExItem(text, kCatalogImage, m_wndCatalogCombo, -1, 0);
            }
            if (current.isEmpty())
                current = kUnknownCatalog;
            if (catalogs.size() == 1 && current.compare(kUnknownCatalog, Qt::CaseInsensitive) != 0)
            {
                m_wndCatalogCombo.ResetContent();
                InsertComboBoxExItem(current, kCatalogImage, m_wndCatalogCombo, -1, 0);
            }
            InsertComboBoxExItem(kRefreshItem, kRefreshImage, m_wndCatalogCombo, -1, 0);
            if (SelectComboBoxExItem(m_wndCatalogCombo, current) < 0)
                ClearComboBoxExSelection(m_wndCatalogCombo);
            if (current.compare(m_strCurrentCatalog, Qt::CaseInsensitive) != 0)
            {
                m_strCurrentCatalog = current;
                UpdateTitle();
            }
            result = TRUE;
        }
    }
    catch (...)
    {
        result = FALSE;
    }
    if (result)
        SetComboDroppedWidthToFit(m_wndCatalogCombo);
    m_wndCatalogCombo.setEnabled(result != FALSE);
    return result;
}

void CChildFrame::ResetCatalogComboToRefresh()
{
    m_wndCatalogCombo.ResetContent();
    InsertComboBoxExItem(kRefreshItem, kRefreshImage, m_wndCatalogCombo, -1, 0);
    ClearComboBoxExSelection(m_wndCatalogCombo);
}

// Each way is tried only while the ways before it gave no name; bSync makes
// the connection's "Current Catalog" follow the name found, and a name that
// cannot be set there counts as none.
QString CChildFrame::GetCurrentCatalogName(QString& name, BOOL bSync)
{
    name = CatalogNameFromDbmsQuery();
    if (m_bDbmsMySql && name.isEmpty())
    {
        // A MySQL session may have no database yet; its own one is always
        // there.
        try
        {
            if (SwitchCatalog(QStringLiteral("MySQL")) >= 0)
                name = QStringLiteral("MySQL");
        }
        catch (...)
        {
            // The session keeps no current database; the name stays empty.
        }
    }
    if (name.isEmpty() && !m_bFileDatabase && !m_bDbmsDb2 && !m_bDbmsOracle && !m_bDbmsMimer &&
        !m_bDbmsFirebird && (m_bTryFnDatabase || m_bTryFnDatabaseSemicolon))
        name = CatalogNameFromFnDatabase();
    if (name.isEmpty())
        name = CatalogNameFromConnection();
    if (bSync && (name.isEmpty() || FAILED(SetCurrentCatalogProperty(name))))
        name.clear();
    return name;
}

// The DBMS's own question for its current database, where the window knows
// one; empty when there is none or it fails.
QString CChildFrame::CatalogNameFromDbmsQuery()
{
    QString sql;
    try
    {
        CloseRecordset();
        if (m_bTSqlFamily)
            sql = QStringLiteral("select db_name() dbname");
        else if (m_bDbmsMySql)
            sql = QStringLiteral("SELECT DATABASE();");
        else if (m_bDbmsInformix)
            sql = BuildInformixCurrentDbSql(
                QStringLiteral("ODB_SessionID = DBINFO('sessionid') AND ODB_IsCurrent = 'Y';"));
        else if (m_bPostgreSqlViaMsdasql)
            sql = QStringLiteral("SELECT CURRENT_DATABASE();");
    }
    catch (...)
    {
        // Without a query text the name is looked for the other ways.
    }
    if (sql.isEmpty())
        return {};
    QString name;
    try
    {
        OpenQuery(m_pRecordset, m_pConnection, sql);
        name = FirstValue(m_pRecordset);
    }
    catch (...)
    {
        // An empty name sends the search to the next way.
    }
    CloseRecordset();
    return name;
}

// ODBC's {fn DATABASE()}, with and without a closing semicolon; a form the
// driver refuses is not tried again for this window.
QString CChildFrame::CatalogNameFromFnDatabase()
{
    QString name;
    try
    {
        CloseRecordset();
        bool opened = false;
        if (m_bTryFnDatabase)
        {
            try
            {
                OpenQuery(m_pRecordset, m_pConnection, QStringLiteral("SELECT {fn DATABASE()}"));
                opened = true;
            }
            catch (...)
            {
                m_bTryFnDatabase = 0;
            }
        }
        if (!m_bTryFnDatabase && m_bTryFnDatabaseSemicolon)
        {
            try
            {
                OpenQuery(m_pRecordset, m_pConnection, QStringLiteral("SELECT {fn DATABASE()};"));
                opened = true;
            }
            catch (...)
            {
                m_bTryFnDatabaseSemicolon = 0;
            }
        }
        if (opened)
            name = FirstValue(m_pRecordset);
    }
    catch (...)
    {
        // An empty name sends the search to the next way.
    }
    CloseRecordset();
    return name;
}

// The connection's "Current Catalog" property, the last way.
QString CChildFrame::CatalogNameFromConnection()
{
    try
    {
        if (m_bPostgreSqlViaMsdasql)
            m_bPostgreSqlViaMsdasql = 0;
        if (m_pConnection)
            return CellText(
                m_pConnection->Properties()->Item(QStringLiteral("Current Catalog"))->Value());
    }
    catch (...)
    {
    }
    return {};
}

BOOL CChildFrame::SelectCurrentCatalog(QString& errorText)
{
    errorText.clear();
    if (!m_bCatalogSelectorEnabled)
        return TRUE;
    QString current;
    GetCurrentCatalogName(current, TRUE);
    if (current.isEmpty())
        current = kUnknownCatalog;
    if (current.compare(m_strCurrentCatalog, Qt::CaseInsensitive) == 0)
        return TRUE;
    m_strCurrentCatalog = current;
    UpdateTitle();
    BOOL result = TRUE;
    if (SelectComboBoxExItem(m_wndCatalogCombo, current) < 0)
    {
        result = FillCatalogCombo(FALSE);
        if (!result)
            ResetCatalogComboToRefresh();
        if (SelectComboBoxExItem(m_wndCatalogCombo, current) < 0)
        {
            errorText = QStringLiteral("Failed to select the database context.");
            ClearComboBoxExSelection(m_wndCatalogCombo);
            result = FALSE;
        }
    }
    return result;
}

BYTE CChildFrame::HasCatalogChanged()
{
    if ((m_bPostgreSqlViaMsdasql && !m_bCatalogFromProperty) || m_strCurrentCatalog.isEmpty())
        return FALSE;
    QString current;
    GetCurrentCatalogName(current, FALSE);
    return !current.isEmpty() && current.compare(m_strCurrentCatalog, Qt::CaseInsensitive) != 0;
}

HRESULT CChildFrame::SwitchCatalog(const QString& name)
{
    CloseRecordset();
    QString sql;
    if (m_bDbmsMySql)
    {
        // The name goes in as a quoted identifier, never as SQL text.
        const bool quoted = !m_strQuotePrefix.isEmpty() && !m_strQuoteSuffix.isEmpty();
        sql = QStringLiteral("use ") +
              QuoteIdentifier(name, quoted ? m_strQuotePrefix : QStringLiteral("`"),
                              quoted ? m_strQuoteSuffix : QStringLiteral("`"));
    }
    else if (m_bSybase15 && IsRegularIdentifier(name))
        // Any other name switches through "Current Catalog" alone.
        sql = QStringLiteral("use ") + name;
    if (!sql.isEmpty())
    {
        try
        {
            OpenQuery(m_pRecordset, m_pConnection, sql);
        }
        catch (...)
        {
            CloseRecordset();
            throw;
        }
        CloseRecordset();
    }
    const HRESULT hr = SetCurrentCatalogProperty(name);
    CloseRecordset();
    return hr;
}

BOOL CChildFrame::TrySwitchCatalog(const QString& name)
{
    try
    {
        return SwitchCatalog(name) >= 0;
    }
    catch (...)
    {
        return FALSE;
    }
}

QString CChildFrame::FormatCatalogPropertyValue(const QString& name)
{
    if (!m_bSqlServer7)
        return name;
    bool bracket =
        m_strProviderName.compare(QStringLiteral("SQLOLEDB.DLL"), Qt::CaseInsensitive) == 0 ||
        m_strProviderName.compare(QStringLiteral("SQLNCLI.DLL"), Qt::CaseInsensitive) == 0;
    if (!bracket && m_bMsdasqlProvider)
    {
        try
        {
            bracket = m_pConnection &&
                      m_pConnection->ConnectionString().contains(QStringLiteral("QuotedId=No"));
        }
        catch (...)
        {
            // A string that cannot be read keeps the quoting decided above.
        }
    }
    return bracket ? QuoteIdentifier(name, QStringLiteral("["), QStringLiteral("]")) : name;
}

HRESULT CChildFrame::SetCurrentCatalogProperty(const QString& name)
{
    if ((m_bPostgreSqlViaMsdasql && !m_bCatalogFromProperty) ||
        (m_bSybase15 && !m_bMsdasqlProvider))
        return S_OK;
    ADODB::PropertyPtr property;
    try
    {
        if (!m_pConnection)
            return E_POINTER;
        property = m_pConnection->Properties()->Item(QStringLiteral("Current Catalog"));
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    catch (...)
    {
        return E_FAIL;
    }
    if (!property)
        return E_POINTER;
    try
    {
        property->PutValue(_variant_t(FormatCatalogPropertyValue(name)));
    }
    catch (const _com_error& e)
    {
        return e.Error();
    }
    catch (...)
    {
        return E_FAIL;
    }
    return S_OK;
}

void CChildFrame::SelectCurrentCatalogItem()
{
    if (SelectComboBoxExItem(m_wndCatalogCombo, m_strCurrentCatalog) < 0 &&
        m_wndCatalogCombo.GetCount() > 1)
        ClearComboBoxExSelection(m_wndCatalogCombo);
}

void CChildFrame::ReselectCurrentCatalog()
{
    SelectCurrentCatalogItem();
    m_wndCatalogCombo.setFocus();
}

BOOL CChildFrame::SwitchCatalogByReconnect(const QString& name)
{
    QString rewritten;
    BOOL result = FALSE;
    const bool replaced =
        ::ReplaceDatabaseKeyword(m_strConnectionString, m_strCurrentCatalog, name, rewritten);
    // The provider's "Initial Catalog" wins over the driver's DATABASE=, so a
    // login that named one would land on the old database again.
    QString initialCatalog;
    if (replaced && ADODB::FindConnectionStringValue(rewritten, QStringLiteral("Initial Catalog"),
                                                     initialCatalog))
        rewritten =
            ADODB::SetConnectionStringValue(rewritten, QStringLiteral("Initial Catalog"), name);
    if (replaced &&
        (!m_pProgramHost || !m_pProgramHost->DisplaysDisconnectPrompt() ||
         AfxMessageBox(QStringLiteral("The requested operation will disconnect the current "
                                      "connection. Do you want to continue?"),
                       MB_YESNO | MB_ICONQUESTION) == IDYES) &&
        (!HasPendingTransaction() || AskCommitPending()))
    {
        const QString previous = m_strCurrentCatalog;
        Cleanup(TRUE);
        result = Connect(rewritten, name, TRUE, FALSE, FALSE);
        if (!result)
        {
            // Disconnected, the window remembers the database it had, so a
            // reconnect goes back there rather than to the one that failed.
            m_strCurrentCatalog = previous;
            SelectComboBoxExItem(m_wndCatalogCombo, previous);
            OnDisconnect();
        }
        if (m_pProgramHost)
            m_pProgramHost->UpdateConnectionCount();
        if (result)
            return TRUE;
    }
    ReselectCurrentCatalog();
    return FALSE;
}

void CChildFrame::UpdateTitle()
{
    if (CDocument* document = GetActiveDocument())
        document->SetTitle(QString());
}

void CChildFrame::OnCatalogSelEndOk()
{
    CWaitCursor wait;
    // A switch by reconnecting rebuilds the window's panes, which sends the
    // focus, and with it the activation, to whatever window comes next; the
    // user stays in this window, in the selector.
    ui::ActivationKeeper activation;
    if (m_bPostgreSqlViaMsdasql)
        m_bSwitchingCatalog = 1;
    else
        SetMainPaneText(m_pProgramHost, QStringLiteral("Please wait..."));
    const QString name = m_wndCatalogCombo.currentText();
    if (name.compare(kRefreshItem, Qt::CaseInsensitive) == 0)
    {
        SetMainPaneText(m_pProgramHost, QStringLiteral("Please wait..."));
        if (!FillCatalogCombo(FALSE))
        {
            ResetCatalogComboToRefresh();
            AfxMessageBox(QStringLiteral("Error(s) occurred."), MB_ICONSTOP);
            m_wndCatalogCombo.setFocus();
        }
    }
    else if (!name.isEmpty() && name.compare(m_strCurrentCatalog, Qt::CaseInsensitive) != 0)
    {
        QString error;
        bool failed = false;
        try
        {
            BOOL switched = FALSE;
            const bool byReconnect = m_bPostgreSqlViaMsdasql != 0;
            if (byReconnect)
                switched = SwitchCatalogByReconnect(name);
            else
            {
                const HRESULT hr = SwitchCatalog(name);
                switched = hr >= 0;
                if (!switched)
                {
                    failed = true;
                    error = GetAdoErrorsText(m_pConnection);
                    if (error.isEmpty())
                        error = GetComErrorText(_com_error(hr));
                }
            }
            if (switched)
            {
                // A new session has read the database it is on; the selector
                // and the title show that one, never merely the name chosen.
                if (!byReconnect)
                    m_strCurrentCatalog = name;
                UpdateTitle();
                if (SelectComboBoxExItem(m_wndCatalogCombo, m_strCurrentCatalog) < 0)
                    ClearComboBoxExSelection(m_wndCatalogCombo);
            }
        }
        catch (const _com_error& e)
        {
            failed = true;
            error = GetAdoErrorsText(m_pConnection);
            if (error.isEmpty())
                error = GetComErrorText(e);
        }
        catch (...)
        {
            failed = true;
            error = GetErrorText(0);
        }
        if (failed)
        {
            error = error.trimmed();
            if (error.isEmpty())
                error = QString::fromLatin1(kUnknownErrorText);
            AfxMessageBox(error, MB_ICONSTOP);
            ReselectCurrentCatalog();
        }
    }
    m_bSwitchingCatalog = 0;
    SetMainPaneText(m_pProgramHost, QString());
}

void CChildFrame::OnCatalogSelEndCancel()
{
    SelectComboBoxExItem(m_wndCatalogCombo, m_strCurrentCatalog);
}

void CChildFrame::RegisterCatalogHandlers()
{
    m_wndCatalogCombo.m_pOwner = this;
    ON_COMMAND(ID_FOCUS_CATALOG_COMBO, &CChildFrame::OnFocusCatalogCombo);
}
