// The query window's connection-string rules around an Open: ODBC data
// sources put into a form the driver manager prompts for, DB2 data sources
// without an alias, the file-data-source rewrite, the retry rewrite that
// keeps a password typed at the prompt, and a MySQL connection given a
// database. "Holds" tests ignore case; replacements match exactly.
#include "querywindow/ChildFrame.h"

#include "common/ConnectionStrings.h"
#include "platform/ado/Ado.h"
#include "querywindow/ProgramHost.h"

namespace
{
bool Holds(const QString& text, const QString& part)
{
    return text.contains(part, Qt::CaseInsensitive);
}

// The text of a connection property; false when it is missing or does not
// convert.
bool ReadPropertyText(const ADODB::ConnectionPtr& connection, const QString& name, QString& text)
{
    try
    {
        const ADODB::PropertiesPtr properties = connection->Properties();
        if (!properties)
            return false;
        const ADODB::PropertyPtr property = properties->Item(name);
        return property && ADODB::TryValueToText(property->Value(), text);
    }
    catch (...)
    {
        return false;
    }
}
} // namespace

QString CChildFrame::GetExtendedPropertiesOf(const QString& connectionString)
{
    try
    {
        auto transient = std::make_shared<ADODB::Connection>();
        transient->PutConnectionString(connectionString);
        QString text;
        return ReadPropertyText(transient, QStringLiteral("Extended Properties"), text) ? text
                                                                                        : QString();
    }
    catch (...)
    {
        return {};
    }
}

QString CChildFrame::MakeMsdasqlDataSourceString(const QString& odbcPart)
{
    return QStringLiteral("Provider=MSDASQL") + u';' + QStringLiteral("Data Source=") + u';' +
           QStringLiteral("Extended Properties=") + u'"' + odbcPart + u'"';
}

BOOL CChildFrame::IsDb2DsnWithoutAlias(const std::optional<QString>& connectionString) const
{
    if (!m_bDbmsDb2 || !m_bMsdasqlProvider)
        return FALSE;
    if (!connectionString || !Holds(*connectionString, QStringLiteral("Provider=MSDASQL")) ||
        m_strDataSource.isEmpty())
        return FALSE;
    const QString extended = GetExtendedPropertiesOf(*connectionString);
    return Holds(extended, QStringLiteral("DSN=") + m_strDataSource) &&
                   !Holds(extended, QStringLiteral("DBALIAS="))
               ? TRUE
               : FALSE;
}

void CChildFrame::BuildMsdasqlDataSourceString(const std::optional<QString>& connectionString,
                                               QString& output)
{
    output.clear();
    if (!connectionString)
        return;
    const QString extended = GetExtendedPropertiesOf(*connectionString);
    if (extended.isEmpty())
        return;
    QString odbcPart;
    QString path = m_strFileDsn;
    if (path.isEmpty())
        path = GetDsnFromConnectionString(extended, false);
    if (!path.isEmpty())
        odbcPart = QStringLiteral("FILEDSN=") + path;
    else
    {
        QString name = m_strDataSource;
        if (name.isEmpty())
            name = GetDsnFromConnectionString(extended, true);
        odbcPart = name.isEmpty() ? extended : QStringLiteral("DSN=") + name;
    }
    output = MakeMsdasqlDataSourceString(odbcPart);
    if (!m_pConnection)
        throw std::runtime_error("The window has no connection object.");
    m_pConnection->PutConnectionString(output);
}

QString CChildFrame::ApplyFileDataSourceRule(const QString& connectionString, BOOL& bDsnLess) const
{
    QString text = connectionString;
    if (!Holds(text, QStringLiteral("FILEDSN=")) || !Holds(text, QStringLiteral("DRIVER=")))
        return text;
    QString extended;
    try
    {
        extended = GetExtendedPropertiesOf(text);
        if (!extended.isEmpty())
            text = QStringLiteral("Provider=MSDASQL") + u';' +
                   QStringLiteral("Extended Properties=") + u'"' + extended + u'"';
        else
            extended = text;
        QString path = m_strFileDsn;
        if (path.isEmpty())
            path = GetDsnFromConnectionString(extended, false);
        if (!path.isEmpty())
            text.replace(QStringLiteral("FILEDSN=") + path, QString());
    }
    catch (...)
    {
        // The string is used as it was given.
    }
    bDsnLess = IsDsnLessOdbcConnectionString(text) ? TRUE : FALSE;
    return text;
}

BOOL CChildFrame::NeedsIbmDb2Editor(const QString& connectionString)
{
    return Holds(connectionString, QStringLiteral("Provider=IBMDADB2")) &&
                   (Holds(connectionString, QStringLiteral("User ID=")) ||
                    Holds(connectionString, QStringLiteral("Password=")) ||
                    Holds(connectionString, QStringLiteral("Location=")))
               ? TRUE
               : FALSE;
}

QString CChildFrame::ApplyRetryRewrite(const QString& connectionString)
{
    QString text = connectionString;
    if (!Holds(text, QStringLiteral(";PERSIST SECURITY INFO=")))
        text += QStringLiteral(";Persist Security Info=False");
    text.replace(QStringLiteral("Persist Security Info=False"),
                 QStringLiteral("Persist Security Info=True"));
    return text;
}

BOOL CChildFrame::IsRetryPromptExempt(const QString& connectionString)
{
    return Holds(connectionString, QStringLiteral("PROVIDER=MSOLAP.1")) ||
                   Holds(connectionString, QStringLiteral("PROVIDER=MSOLAP.2")) ||
                   (Holds(connectionString, QStringLiteral("Provider=IBMDADB2")) &&
                    Holds(connectionString, QStringLiteral("Location=")))
               ? TRUE
               : FALSE;
}

void CChildFrame::ReopenMySqlWithDatabase(HRESULT& hr)
{
    try
    {
        QString dbms;
        if (!m_pConnection || !ReadPropertyText(m_pConnection, QStringLiteral("DBMS Name"), dbms) ||
            dbms.compare(QStringLiteral("MySQL"), Qt::CaseInsensitive) != 0)
            return;
        QString text = m_pConnection->ConnectionString();
        QString extended;
        if (!ReadPropertyText(m_pConnection, QStringLiteral("Extended Properties"), extended))
            return;
        AppendExtendedProperties(text, extended);
        if (Holds(text, QStringLiteral("DATABASE=")))
            return;
        text += QStringLiteral(";DATABASE=MySQL");
        try
        {
            m_pConnection->Close();
        }
        catch (...)
        {
            // The open below tells whether the connection can be used.
        }
        try
        {
            m_pConnection->Open(text, QString(), QString(), ADODB::adConnectUnspecified);
            hr = S_OK;
        }
        catch (const _com_error& e)
        {
            hr = FAILED(e.Error()) ? e.Error() : E_FAIL;
        }
    }
    catch (...)
    {
        // hr keeps the answer it had; the caller reports a failure.
    }
}

BOOL CChildFrame::AdjustDb2ConnectionString(QString& connectionString) const
{
    if (m_pProgramHost && m_pProgramHost->GetPendingConnection().bStringAsTyped)
        return FALSE;
    return BlankDb2DsnAndAlias(connectionString) ? TRUE : FALSE;
}
