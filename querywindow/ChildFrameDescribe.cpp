// How a query window names what it is connected to: the current catalog,
// the server (with its port when the connection string gives one), and for
// an ODBC data source its name or file, as the recently used data sources
// record it. Shown in the explorer's root, window titles and the schema
// properties.
//
// User-interface thread. Every read is guarded: a text that cannot be read
// stays as it was, and nothing is reported to the user.
#include "querywindow/ChildFrame.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "platform/ado/Ado.h"
#include "querywindow/UnattendedRun.h"

namespace
{
// The value after key (found ignoring case), up to the next ';'; false when
// the key is missing.
bool FindValueAfterKey(const QString& text, const QString& key, QString& value)
{
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    value = text.mid(at + key.size());
    const qsizetype end = value.indexOf(u';');
    if (end >= 0)
        value.truncate(end);
    return true;
}

// The connection property as text; false when it is missing, NULL or does
// not convert.
bool ReadPropertyText(const ADODB::ConnectionPtr& connection, const QString& name, QString& text)
{
    if (!connection)
        return false;
    const ADODB::PropertiesPtr properties = connection->Properties();
    if (!properties)
        return false;
    ADODB::PropertyPtr property;
    try
    {
        property = properties->Item(name);
    }
    catch (const _com_error&)
    {
        return false;
    }
    QString value;
    if (!property || !ADODB::TryValueToText(property->Value(), value))
        return false;
    text = value;
    return true;
}
} // namespace

void CChildFrame::GetServerCatalogText()
{
    m_bTryFnDatabase = 1;
    m_bTryFnDatabaseSemicolon = 1;

    m_strCurrentCatalog.clear();
    // The name only names the window and its selector: a run without a
    // display, which nobody sees, takes it from the connection's facts
    // rather than asking the server (which may never answer).
    const bool bAsk = GetUnattendedRunHooks() == nullptr;
    if (bAsk && m_pConnection && m_pRecordset)
        GetCurrentCatalogName(m_strCurrentCatalog, FALSE);
    if (m_strCurrentCatalog.isEmpty())
    {
        try
        {
            ReadPropertyText(m_pConnection, QStringLiteral("Initial Catalog"), m_strCurrentCatalog);
        }
        catch (...)
        {
            // A provider without the property leaves the catalog unknown.
        }
    }
    if (m_strCurrentCatalog.isEmpty())
    {
        QString value;
        if (FindValueAfterKey(m_strExtendedProperties, QStringLiteral(";DATABASE="), value) ||
            FindValueAfterKey(m_strExtendedProperties, QStringLiteral(";DB="), value))
            m_strCurrentCatalog = value;
    }
    if (bAsk && m_strCurrentCatalog.isEmpty() && m_bDbmsPostgreSql && m_pRecordset && m_pConnection)
    {
        auto name = std::make_shared<QString>();
        const auto ask = [recordset = m_pRecordset, connection = m_pConnection, name]
        {
            const auto close = [&]
            {
                try
                {
                    if (recordset->State() != ADODB::adStateClosed)
                        recordset->Close();
                }
                catch (...)
                {
                    // A recordset that cannot close goes when it is released.
                }
            };
            close();
            try
            {
                recordset->Open(QStringLiteral("select current_database();"), connection,
                                ADODB::adOpenForwardOnly, ADODB::adLockReadOnly, ADODB::adCmdText);
                if (recordset->State() == ADODB::adStateOpen && !recordset->BOF())
                {
                    const _variant_t value = recordset->Fields()->Item(_variant_t(0L))->Value();
                    if (value.vt != VT_NULL)
                        *name = VariantToText(value);
                }
            }
            catch (...)
            {
                // The catalog stays unknown; it only names the window.
            }
            close();
        };
        if (CallOwnDriver(ask))
            m_strCurrentCatalog = *name;
    }
    m_strCurrentCatalog = m_strCurrentCatalog.trimmed();

    m_strServerName.clear();
    try
    {
        ReadPropertyText(m_pConnection, QStringLiteral("Server Name"), m_strServerName);
    }
    catch (...)
    {
        // A provider without the property leaves the server name empty.
    }
    if (m_strServerName.isEmpty())
    {
        QString value;
        if (FindValueAfterKey(m_strExtendedProperties, QStringLiteral("Server="), value) ||
            FindValueAfterKey(m_strExtendedProperties, QStringLiteral("SRVR="), value))
            m_strServerName = value;
    }
    if (!m_strServerName.isEmpty())
    {
        QString port;
        if (FindValueAfterKey(m_strExtendedProperties, QStringLiteral("Port="), port) &&
            !port.trimmed().isEmpty())
            m_strServerName += u':' + port.trimmed();
    }
}

void CChildFrame::ReadFileDsn()
{
    if (!m_bMsdasqlProvider)
        return;
    try
    {
        if (m_bDbmsDb2 && IsDsnLessOdbcConnectionString(m_strConnStringNoPassword))
            return;
        if (!m_strDataSource.isEmpty())
        {
            if (!IsDb2DsnWithoutAlias(m_strConnStringNoPassword))
            {
                m_strDataSourceEntry = u'\\' + m_strDataSource;
                m_strDataSourceTitle = m_strDataSource;
            }
        }
        else if (!m_strFileDsn.isEmpty())
        {
            m_strDataSourceEntry = m_strFileDsn + QStringLiteral("FILEDSN=");
            m_strDataSourceTitle = m_strFileDsn;
            const qsizetype slash = m_strDataSourceTitle.lastIndexOf(u'/');
            if (slash >= 0)
                m_strDataSourceTitle = m_strDataSourceTitle.mid(slash + 1);
        }
    }
    catch (...)
    {
        // The entry stays empty; it only names the window.
    }
    m_strDataSourceEntry = m_strDataSourceEntry.trimmed();
    m_strDataSourceTitle = m_strDataSourceTitle.trimmed();
}
