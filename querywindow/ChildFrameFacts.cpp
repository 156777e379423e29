// What a query window learns from its connection once it is open: the
// provider's properties, the completed connection string and its
// password-free copies, which DBMS it reaches, the batch separator, the
// identifier literals and quote characters, the capabilities the explorer
// and the execution code read, whether asynchronous execution works, and
// the catalog selector's first filling.
//
// Every fact is read under its own guard: a fact that cannot be read keeps
// its reset value, and nothing here fails a connect or shows a message.
#include "querywindow/ChildFrame.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "querywindow/DbmsIdentification.h"
#include "querywindow/UnattendedRun.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
// The property, or null when the collection lacks it.
ADODB::PropertyPtr FindProperty(const ADODB::PropertiesPtr& properties, const QString& name)
{
    if (!properties)
        return nullptr;
    try
    {
        return properties->Item(name);
    }
    catch (const _com_error&)
    {
        return nullptr;
    }
}

// "text": a NULL value, or one that does not convert, fails the read.
bool ReadText(const ADODB::PropertiesPtr& properties, const QString& name, QString& text)
{
    try
    {
        const ADODB::PropertyPtr property = FindProperty(properties, name);
        QString value;
        if (!property || !ADODB::TryValueToText(property->Value(), value))
            return false;
        text = value;
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// "display text": as VariantToText shows it.
void ReadDisplayText(const ADODB::PropertiesPtr& properties, const QString& name, QString& text)
{
    try
    {
        if (const ADODB::PropertyPtr property = FindProperty(properties, name))
            text = VariantToText(property->Value());
    }
    catch (...)
    {
        // A property that cannot be read answers empty (false to the caller).
    }
}

// "flag": VT_BOOL is true when not 0; any other value when it converts to a
// true boolean, so every non-zero number counts.
void ReadFlag(const ADODB::PropertiesPtr& properties, const QString& name, int& flag)
{
    try
    {
        const ADODB::PropertyPtr property = FindProperty(properties, name);
        if (!property)
            return;
        const _variant_t value = property->Value();
        switch (value.vt)
        {
        case VT_BOOL:
            flag = value.boolVal != 0 ? 1 : 0;
            return;
        case VT_EMPTY:
            flag = 0;
            return;
        case VT_NULL:
            return;
        default:
        {
            QString text;
            if (!ADODB::TryValueToText(value, text))
                return;
            bool isNumber = false;
            const double number = text.toDouble(&isNumber);
            if (isNumber)
                flag = number != 0 ? 1 : 0;
            else if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
                flag = 1;
            else if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
                flag = 0;
            return;
        }
        }
    }
    catch (...)
    {
        // A property that cannot be read leaves the flag as it was.
    }
}

// The value after key (found ignoring case), up to the next ';'.
QString ValueAfterKey(const QString& text, const QString& key)
{
    const int at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    QString value = text.mid(at + key.size());
    const int end = value.indexOf(u';');
    if (end >= 0)
        value.truncate(end);
    return value;
}
} // namespace

BOOL CChildFrame::ReadConnectionProperties(const std::optional<QString>& initialCatalog,
                                           BOOL bChangeAttributes)
{
    const ADODB::PropertiesPtr properties = RefreshedProperties();

    ReadProviderFacts(properties);
    ReadCompletedConnectionString(properties, bChangeAttributes);
    ReadDriverAndUserFacts(properties);
    IdentifyDbmsAndDataSource();

    try
    {
        SettleBatchAndQuoteFacts();
        FillCatalogSelector(initialCatalog);
    }
    catch (...)
    {
        return FALSE;
    }
    return TRUE;
}

ADODB::PropertiesPtr CChildFrame::RefreshedProperties()
{
    ADODB::PropertiesPtr properties;
    try
    {
        if (m_pConnection)
            properties = m_pConnection->Properties();
        if (properties)
            properties->Refresh();
    }
    catch (...)
    {
        // The properties are read as they stand.
    }
    return properties;
}

void CChildFrame::ReadProviderFacts(const ADODB::PropertiesPtr& properties)
{
    if (ReadText(properties, QStringLiteral("Provider Name"), m_strProviderName))
        m_bMsdasqlProvider =
            m_strProviderName.compare(QStringLiteral("MSDASQL.DLL"), Qt::CaseInsensitive) == 0;
    ReadText(properties, QStringLiteral("Provider Version"), m_strProviderVersion);

    ReadText(properties, QStringLiteral("Provider Friendly Name"), m_strProviderFriendlyName);
    m_strProviderFriendlyName = m_strProviderFriendlyName.trimmed();
    if (m_strProviderFriendlyName.isEmpty())
    {
        try
        {
            m_strProviderFriendlyName =
                ValueAfterKey(m_pConnection->ConnectionString(), QStringLiteral("PROVIDER="))
                    .trimmed();
        }
        catch (...)
        {
            // The provider's name stays empty; it only names the window.
        }
    }

    ReadText(properties, QStringLiteral("Data Source"), m_strDataSource);
    if (m_strDataSource.isEmpty())
        ReadText(properties, QStringLiteral("Data Source Name"), m_strDataSource);
    m_strDataSource = m_strDataSource.trimmed();

    if (ReadText(properties, QStringLiteral("Extended Properties"), m_strExtendedProperties) &&
        m_strExtendedProperties.contains(QStringLiteral("FILEDSN="), Qt::CaseInsensitive))
        m_strFileDsn = ValueAfterKey(m_strExtendedProperties, QStringLiteral("FILEDSN="));
}

void CChildFrame::ReadCompletedConnectionString(const ADODB::PropertiesPtr& properties,
                                                BOOL bChangeAttributes)
{
    try
    {
        m_strConnectionString = m_pConnection->ConnectionString();
        m_bOwnStringTyped = m_pConnection->StringTypedByUser();
        m_nOwnLoginTimeout = m_pConnection->LoginTimeout();
        if (m_bMsdasqlProvider)
        {
            try
            {
                QString dataSource;
                if (bChangeAttributes && IsMsdasqlDataSourceString(m_strConnectionString) &&
                    ReadText(properties, QStringLiteral("Data Source"), dataSource) &&
                    !dataSource.isEmpty())
                {
                    ReadText(properties, QStringLiteral("Data Source Name"), m_strDataSource);
                    m_strDataSource = m_strDataSource.trimmed();
                    m_strConnectionString.replace(QStringLiteral("Data Source=") + dataSource,
                                                  QStringLiteral("Data Source=") + m_strDataSource);
                    m_strConnectionString.remove(QStringLiteral("Data Source=;"));
                }
            }
            catch (...)
            {
                // The data source stays as read above.
            }
            AppendExtendedProperties(m_strConnectionString, m_strExtendedProperties);
        }
        SplitConnectionStringPassword(m_strConnectionString, m_strConnStringBlankPassword,
                                      m_strConnStringNoPassword, m_strPassword);
    }
    catch (...)
    {
        // The data source stays as read above.
    }
}

void CChildFrame::ReadDriverAndUserFacts(const ADODB::PropertiesPtr& properties)
{
    ReadFlag(properties, QStringLiteral("Multiple Results"), m_bMultipleResults);
    ReadFlag(properties, QStringLiteral("Stored Procedures"), m_bStoredProcedures);
    ReadFlag(properties, QStringLiteral("Transaction DDL"), m_bTransactionsSupported);
    ReadDisplayText(properties, QStringLiteral("DBMS Version"), m_strDbmsVersion);
    ReadText(properties, QStringLiteral("Driver Name"), m_strDriverName);
    ReadDisplayText(properties, QStringLiteral("Driver Version"), m_strDriverVersion);

    ReadText(properties, QStringLiteral("User ID"), m_strUserId);
    if (m_strUserId.isEmpty())
        ReadText(properties, QStringLiteral("User Name"), m_strUserId);
    if (m_strUserId.isEmpty())
    {
        m_strUserId = ValueAfterKey(m_strExtendedProperties, QStringLiteral("UID="));
        if (!m_strExtendedProperties.contains(QStringLiteral("UID="), Qt::CaseInsensitive))
            m_strUserId = ValueAfterKey(m_strExtendedProperties, QStringLiteral("User ID="));
    }
}

void CChildFrame::IdentifyDbmsAndDataSource()
{
    try
    {
        IdentifyDbms();
    }
    catch (...)
    {
        // An unidentified DBMS is treated as a generic one (all flags off).
    }

    try
    {
        if (m_bMsdasqlProvider && !m_bDbmsDb2 && !m_strDataSource.isEmpty() &&
            IsDsnLessOdbcConnectionString(m_strConnStringNoPassword))
            m_strDataSource.clear();
    }
    catch (...)
    {
        // The data source keeps its name; it only names the window.
    }
}

void CChildFrame::SettleBatchAndQuoteFacts()
{
    if (m_bMsdasqlProvider && m_bAsyncSupported && m_bDbmsText &&
        m_strDriverName.compare(QStringLiteral("ACEODBC.DLL"), Qt::CaseInsensitive) == 0)
        m_bAsyncSupported = 0;
    UpdateCollectInfoMessages();

    // The connection's "Current Catalog" asks the driver.
    auto catalog = std::make_shared<QString>();
    if (m_pConnection &&
        CallOwnDriver(
            [connection = m_pConnection, catalog]
            {
                QString text;
                if (ReadText(connection->Properties(), QStringLiteral("Current Catalog"), text))
                    *catalog = text;
            }) &&
        !catalog->trimmed().isEmpty())
        m_bCatalogFromProperty = 1;

    if (!m_strBatchSeparator.isEmpty() && HasNoWhiteSpace(m_strBatchSeparator))
    {
        if (m_strBatchSeparator.compare(QStringLiteral("<NULL>"), Qt::CaseInsensitive) == 0)
            m_strBatchSeparator.clear();
    }
    else
        m_strBatchSeparator = QStringLiteral("GO");

    ReadLiteralInfo();
    SetQuoteCharacters(m_bUseQuotedIdentifiers);

    DeriveCapabilities();
}

void CChildFrame::FillCatalogSelector(const std::optional<QString>& initialCatalog)
{
    if (initialCatalog)
        TrySwitchCatalog(*initialCatalog);

    GetServerCatalogText();
    ReadFileDsn();

    // Nobody sees the selector of a run without a display: the server is not
    // asked for its databases (a server that stopped answering there would
    // hold the run for ever).
    m_bCatalogSelectorEnabled = !GetUnattendedRunHooks() && FillCatalogCombo(TRUE) ? 1 : 0;
    m_wndCatalogCombo.setEnabled(m_bCatalogSelectorEnabled != 0);
    m_wndReBar.setVisible(m_bCatalogSelectorEnabled != 0);
    // Enter in the selector switches databases only through its owner.
    if (m_bCatalogSelectorEnabled)
        m_wndCatalogCombo.m_pOwner = this;
}

void CChildFrame::DeriveCapabilities()
{
    if (!m_bDbmsMySql && !m_bDbmsAnalysisServices)
        m_bTSqlFamily = (m_bDbmsSqlServer || m_bDbmsSybase || m_bDbmsSqlAnywhere) ? 1 : 0;
    // Table definitions need Oracle 9.2; view and procedure texts any Oracle.
    if (m_bOracle92 || m_bDbmsSqlServer || m_bDbmsSybase || m_bDbmsMySql || m_bDbmsInformix ||
        m_bDbmsDb2 || m_bDbmsSqlAnywhere)
        m_bCanShowTableDefinition = 1;
    if (m_bDbmsSqlServer || m_bDbmsSybase)
        m_bCanShowDependencies = 1;
    if (m_bDbmsSybase)
        m_bCanShowDependenciesEx = 1;
    if (m_bTSqlFamily || m_bDbmsOracle || m_bDbmsDb2 || m_bDbmsPervasive || m_bFileDatabase ||
        m_bDbmsPostgreSql || m_bDbmsInformix || (m_bDbmsMySql && m_bStoredProcedures))
    {
        m_bCanShowViewDefinition = 1;
        m_bCanShowProcedureDefinition = 1;
    }
}

void CChildFrame::IdentifyDbms()
{
    DbmsFacts facts;
    facts.m_strDbmsName = m_strDbmsName;
    facts.m_strDbmsVersion = m_strDbmsVersion;
    facts.m_strDriverName = m_strDriverName;
    facts.m_strConnectionString = m_strConnectionString;
    facts.m_bMsdasqlProvider = m_bMsdasqlProvider != 0;
    facts.m_bStoredProcedures = m_bStoredProcedures != 0;
    const DbmsIdentification found = ::IdentifyDbms(facts);

    // Flags are only ever raised here; the reset before the open cleared them.
    const auto raise = [](auto& flag, bool set)
    {
        if (set)
            flag = 1;
    };
    raise(m_bDbmsText, found.m_bDbmsText);
    raise(m_bDbmsAccess, found.m_bDbmsAccess);
    raise(m_bDbmsExcel, found.m_bDbmsExcel);
    raise(m_bDbmsParadox, found.m_bDbmsParadox);
    raise(m_bDbmsDBase, found.m_bDbmsDBase);
    raise(m_bDbmsFirebird, found.m_bDbmsFirebird);
    raise(m_bDbmsPervasive, found.m_bDbmsPervasive);
    raise(m_bDbmsIngres, found.m_bDbmsIngres);
    raise(m_bDbmsMimer, found.m_bDbmsMimer);
    raise(m_bDbmsInterBase, found.m_bDbmsInterBase);
    raise(m_bDbmsPostgreSql, found.m_bDbmsPostgreSql);
    raise(m_bPostgreSqlViaMsdasql, found.m_bPostgreSqlViaMsdasql);
    raise(m_bDbmsSqlServer, found.m_bDbmsSqlServer);
    raise(m_bSqlServer7, found.m_bSqlServer7);
    raise(m_bDbmsOracle, found.m_bDbmsOracle);
    raise(m_bOracle92, found.m_bOracle92);
    raise(m_bDbmsSybase, found.m_bDbmsSybase);
    raise(m_bSybase15, found.m_bSybase15);
    raise(m_bDbmsSqlAnywhere, found.m_bDbmsSqlAnywhere);
    raise(m_bDbmsMySql, found.m_bDbmsMySql);
    raise(m_bDbmsAnalysisServices, found.m_bDbmsAnalysisServices);
    raise(m_bDbmsVisualFoxPro, found.m_bDbmsVisualFoxPro);
    raise(m_bDbmsDb2, found.m_bDbmsDb2);
    raise(m_bFileDatabase, found.m_bFileDatabase);
    raise(m_bStoredProcedures, found.m_bRaiseStoredProcedures);
    if (found.m_bReadSybaseVersion)
        ReadSybaseVersion();
}

void CChildFrame::ReadSybaseVersion()
{
    if (!m_pRecordset || !m_pConnection)
        return;
    auto banner = std::make_shared<QString>();
    const bool answered = CallOwnDriver(
        [recordset = m_pRecordset, connection = m_pConnection, banner]
        {
            try
            {
                if (recordset->State() != ADODB::adStateClosed)
                    recordset->Close();
                recordset->Open(QStringLiteral("select @@version"), connection,
                                ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, ADODB::adCmdText);
                if (recordset->State() == ADODB::adStateOpen && !recordset->BOF())
                {
                    const _variant_t value = recordset->Fields()->Item(_variant_t(0L))->Value();
                    QString text;
                    if (value.vt != VT_NULL && ADODB::TryValueToText(value, text))
                        *banner = text;
                }
            }
            catch (...)
            {
                // The version stays unknown: the DBMS keeps the flags read so far.
            }
            try
            {
                if (recordset->State() != ADODB::adStateClosed)
                    recordset->Close();
            }
            catch (...)
            {
                // A recordset that cannot close goes when it is released.
            }
        });
    if (answered && !banner->isEmpty())
    {
        const QString version = SybaseVersionFromBanner(*banner);
        if (!version.isEmpty())
            m_strDbmsVersion = version;
    }
}

void CChildFrame::ReadLiteralInfo()
{
    try
    {
        // The schema rowset is read from the driver whole; what follows
        // reads the rowset the layer holds.
        auto opened = std::make_shared<ADODB::RecordsetPtr>();
        ADODB::RecordsetPtr literals;
        if (m_pConnection &&
            CallOwnDriver([connection = m_pConnection, opened]
                          { *opened = connection->OpenSchema(ADODB::adSchemaDBInfoLiterals); }))
            literals = *opened;
        if (literals && !literals->BOF())
        {
            const ADODB::FieldsPtr fields = literals->Fields();
            const LONG count = fields->Count();
            bool complete = false;
            while (!complete && !literals->EndOfFile())
            {
                QString name;
                for (LONG index = 0; index < count && !complete; ++index)
                {
                    const _variant_t value = fields->Item(_variant_t(index))->Value();
                    if (value.vt == VT_NULL)
                        continue;
                    if (index == 0)
                        name = VariantToText(value).trimmed();
                    else if (index == 1)
                    {
                        const QString text = VariantToText(value);
                        if (name.compare(QStringLiteral("CATALOG_SEPARATOR"),
                                         Qt::CaseInsensitive) == 0)
                            m_strCatalogSeparator = text;
                        else if (name.compare(QStringLiteral("QUOTE"), Qt::CaseInsensitive) == 0)
                            m_strLiteralQuote = text;
                        else if (name.compare(QStringLiteral("QUOTE_SUFFIX"),
                                              Qt::CaseInsensitive) == 0)
                            m_strLiteralQuoteSuffix = text;
                        else if (name.compare(QStringLiteral("SCHEMA_SEPARATOR"),
                                              Qt::CaseInsensitive) == 0)
                            m_strSchemaSeparator = text;
                        complete =
                            !m_strCatalogSeparator.isEmpty() && !m_strLiteralQuote.isEmpty() &&
                            !m_strLiteralQuoteSuffix.isEmpty() && !m_strSchemaSeparator.isEmpty();
                    }
                }
                if (!complete)
                    literals->MoveNext();
            }
            literals->Close();
        }
    }
    catch (...)
    {
        // Literals that cannot be read keep the quote characters found so far.
    }

    if (m_bDbmsMySql && m_strCatalogSeparator.isEmpty())
        m_strCatalogSeparator = QStringLiteral(".");
    m_strLiteralQuote = m_strLiteralQuote.trimmed();
    m_strLiteralQuoteSuffix = m_strLiteralQuoteSuffix.trimmed();
    if (m_strLiteralQuoteSuffix.isEmpty())
    {
        if (m_strLiteralQuote == QStringLiteral("["))
            m_strLiteralQuoteSuffix = QStringLiteral("]");
        else if (m_strLiteralQuote == QStringLiteral("\""))
            m_strLiteralQuoteSuffix = QStringLiteral("\"");
    }
    if (m_strSchemaSeparator.isEmpty())
        m_strSchemaSeparator = QStringLiteral(".");
}

int CChildFrame::SetQuoteCharacters(int bUse)
{
    if (!bUse)
    {
        m_strQuotePrefix.clear();
        m_strQuoteSuffix.clear();
        m_bUseQuotedIdentifiers = 0;
    }
    else
    {
        m_strQuotePrefix = m_strLiteralQuote;
        m_strQuoteSuffix = m_strLiteralQuoteSuffix;
        m_bUseQuotedIdentifiers = 1;
    }
    if ((m_strQuotePrefix.isEmpty() || m_strQuoteSuffix.isEmpty()) &&
        (m_bSqlServer7 || m_bFileDatabase || m_bDbmsAnalysisServices))
    {
        m_strQuotePrefix = QStringLiteral("[");
        m_strQuoteSuffix = QStringLiteral("]");
    }
    if (m_pSchemaView)
    {
        m_pSchemaView->m_strQuotePrefix = m_strQuotePrefix;
        m_pSchemaView->m_strQuoteSuffix = m_strQuoteSuffix;
    }
    return 1;
}

int CChildFrame::ProbeAsyncExecution()
{
    auto result = std::make_shared<int>(0);
    if (!CallOwnDriver([connection = m_pConnection, result]
                       { *result = ProbeAsyncExecutionOf(connection); }))
        return 0;
    return *result;
}

int CChildFrame::ProbeAsyncExecutionOf(const ADODB::ConnectionPtr& connection)
{
    ADODB::RecordsetPtr probe;
    int result = 0;
    // Only whether the open runs asynchronously matters: its thread starts
    // once the probe has been cancelled, so the statement never reaches the
    // server (a cancel before the statement exists is kept for it).
    struct Gate
    {
        std::mutex lock; // guards cancelled
        std::condition_variable changed;
        bool cancelled = false;
        void Open()
        {
            {
                std::lock_guard guard(lock);
                cancelled = true;
            }
            changed.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    try
    {
        probe = std::make_shared<ADODB::Recordset>();
        probe->SetAsyncThreadStart(
            [gate]
            {
                std::unique_lock guard(gate->lock);
                gate->changed.wait_for(guard, std::chrono::seconds(5),
                                       [&gate] { return gate->cancelled; });
            });
        probe->Open(QStringLiteral("SELECT 2*3"), connection, ADODB::adOpenForwardOnly,
                    ADODB::adLockReadOnly, ADODB::adAsyncExecute);
        long state = ADODB::adStateOpen;
        try
        {
            state = probe->State();
        }
        catch (...)
        {
            // An unreadable state counts as open (the probe is cancelled below).
        }
        if (state != ADODB::adStateClosed)
        {
            probe->Cancel();
            result = 1;
        }
    }
    catch (...)
    {
        // A probe that fails means no asynchronous execution (result stays 0).
    }
    gate->Open();
    try
    {
        if (probe && probe->State() != ADODB::adStateClosed)
            probe->Close();
    }
    catch (...)
    {
        // A probe that cannot close goes when it is released below.
    }
    try
    {
        probe.reset();
    }
    catch (...)
    {
        // Nothing is left to do for a probe that cannot be released.
    }
    return result;
}
