/*
 * Dumps the provider-specific properties of a window's ADO connection, command and recordset into
 * a text file and opens that file for the user. DoModal takes the facts about the provider from
 * the host and proposes a probe query, which is needed because the recordset must be opened before
 * its properties can be listed. OnOK creates the file, has WriteDump build the text through the
 * host's driver call, and then writes it. Failures travel as exceptions to the handlers in OnOK,
 * which show a message; a file made by a failed attempt is removed.
 */
#include "dialogs/DumpProviderPropertiesDlg.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "platform/ado/Ado.h"
#include "platform/shell/Folders.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace
{
constexpr char kProbeReturnedNothing[] =
    "Query returned zero record/column. Cannot dump provider properties.";

// The dump's own stop: the probe gave no rows-set.
struct CProbeReturnedNothing
{
};

// The dump's driver calls were given up with the window's connection.
struct CDumpGivenUp
{
};

// A file step that failed, with its errno.
struct CDumpFileFailure
{
    // Taken at the point of failure, because later calls may change errno before the handler in
    // OnOK turns it into a message.
    int nErrno;
};

// A title line and its underline of as many hyphens.
QString Heading(const QString& title)
{
    // "Abc" becomes "Abc", a line break, "---" and another line break.
    return title + QLatin1Char('\n') + QString(title.size(), QLatin1Char('-')) + QLatin1Char('\n');
}

QString ProviderShownName(const ProviderDumpFacts& facts)
{
    // A name made only of blanks counts as missing and gives way to the friendly name.
    const QString name = facts.providerName.trimmed();
    return name.isEmpty() ? facts.providerFriendlyName : name;
}

// The text before the last '.', or the whole text without one.
QString WithoutExtension(const QString& name)
{
    // Only the last dot counts: "sqloledb.dll" gives "sqloledb" and "a.b.c" gives "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// A property whose name says it holds a password.
bool IsPasswordProperty(const QString& name)
{
    // Tests the end of the name in any case, so "Jet OLEDB:Database Password" matches and
    // "Password Age" does not.
    return name.endsWith(QLatin1String("Password"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("PWD"), Qt::CaseInsensitive);
}

// Makes the file afresh for writing, private to the user: an old file (or a
// link planted in its place) is removed first, and the new one is created
// exclusively, so nothing else can be written through the name.
int CreateDumpFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // ENOENT is the normal result when no earlier dump has this name; any other error stops the
    // dump.
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        throw CDumpFileFailure{errno};
    // O_EXCL makes the open fail if the name was taken again after the unlink, and O_CLOEXEC keeps
    // the descriptor out of programs started by exec.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw CDumpFileFailure{errno};
    return fd;
}

void WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    // write may take fewer bytes than offered. Of 10000 bytes a first call may take 4096; the next
    // then starts at offset 4096 with 5904 left.
    while (done < bytes.size())
    {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        // A signal interrupted the call before a byte was written, so the same piece is tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        // A result of zero sets no errno, so it is reported as a full disk; merely continuing
        // could loop forever.
        if (written <= 0)
            throw CDumpFileFailure{written < 0 ? errno : ENOSPC};
        done += written;
    }
}
} // namespace

QString ChooseProbeQuery(const ProviderDumpFacts& facts)
{
    // The flags are tested in order and the first match decides. Each query is meant to return a
    // result set, since the recordset's properties are listed only while it is open.
    if (facts.bFileDatabase || facts.bTSqlFamily || facts.bMySql || facts.bPervasive ||
        facts.bIngres)
        return QStringLiteral("SELECT 7");
    if (facts.bOracle)
        return QStringLiteral("SELECT 7 FROM DUAL");
    // systables has a row for each table, so the condition on tabid keeps the result to one row.
    if (facts.bInformix)
        return facts.bMsdasqlProvider
                   ? QStringLiteral(
                         "SELECT {fn DATABASE()} FROM informix.systables WHERE tabid = 1")
                   : QStringLiteral("SELECT {fn NOW()} FROM informix.systables WHERE tabid = 1");
    if (facts.bDb2)
        return QStringLiteral("WITH T (C1) AS (VALUES {fn DATABASE()}) SELECT C1 FROM T");
    if (facts.bPostgreSql)
        return QStringLiteral("SELECT CURRENT_DATABASE();");
    // For any other DBMS the edit starts empty and the user has to type a query.
    return QString();
}

QString ProviderDumpFileName(const ProviderDumpFacts& facts)
{
    // Extensions are cut from the names only; versions keep their dots. "sqloledb.dll" 6.1 on "SQL
    // Server" 9.0 without a driver gives "sqloledb_6.1_SQL Server_9.0" before MakeSafeFileName.
    // Equal facts give an equal name, so a new dump replaces the earlier one.
    QString name =
        WithoutExtension(ProviderShownName(facts)) + QLatin1Char('_') + facts.providerVersion;
    if (!facts.driverName.isEmpty())
        name += QLatin1Char('_') + WithoutExtension(facts.driverName) + QLatin1Char('_') +
                facts.driverVersion;
    name += QLatin1Char('_') + facts.dbmsDisplayName + QLatin1Char('_') + facts.dbmsVersion;
    return QLatin1Char('[') + MakeSafeFileName(name) + QStringLiteral("].txt");
}

QString ProviderDumpFolder()
{
    // The generic cache location carries no application name, hence the subfolder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/OVADO61");
}

QString DumpPropertiesCollection(const ADODB::PropertiesPtr& properties, bool bInformixOdbc)
{
    QString text;
    // A null collection counts as empty, leaving just the heading in the dump.
    const LONG nCount = properties ? properties->Count() : 0;
    for (LONG i = 0; i < nCount; ++i)
    {
        // The try is inside the loop so that a failure costs one property. Lines added before the
        // exception stay: a value that cannot be read still leaves the name and type.
        try
        {
            const ADODB::PropertyPtr property = properties->Item(_variant_t(i));
            const QString name = property->Name();
            // The index starts at 0 but the shown number at 1, padded to three digits: index 11
            // prints as "012".
            text +=
                QStringLiteral("Property %1: %2\n").arg(i + 1, 3, 10, QLatin1Char('0')).arg(name);
            text += QStringLiteral("\t\t  Type       = %1\n")
                        .arg(GetAdoDataTypeText(static_cast<int>(property->Type())));
            QString value;
            // For Informix through ODBC this property gets a fixed 1, and its Value is not read at
            // all.
            if (bInformixOdbc &&
                name.compare(QLatin1String("Connection Status"), Qt::CaseInsensitive) == 0)
                value = QStringLiteral("1");
            else if (!IsPasswordProperty(name))
                value = VariantToText(property->Value());
            // A value that is a connection string keeps its keys, with every
            // credential emptied at every level.
            if (value.contains(QLatin1Char('=')))
            {
                QString masked, stripped, password;
                // Only the masked text is used; the other two results are dropped.
                SplitConnectionStringPassword(value, masked, stripped, password);
                value = masked;
            }
            text += QStringLiteral("\t\t  Value      = %1\n").arg(value);
            text += QStringLiteral("\t\t  Attributes = %1\n")
                        .arg(GetPropertyAttributesText(static_cast<int>(property->Attributes())));
        }
        catch (...)
        {
            // One property that cannot be read ends its own block; the
            // others are still worth the reader's while.
        }
    }
    return text;
}

CDumpProviderPropertiesDlg::CDumpProviderPropertiesDlg(QWidget* parent, CProviderDumpHost& host)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(QStringLiteral("Dump OLE DB Provider-Specific Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("&In order to continue, type in a query that will "
                                             "return a minimum of one column or one record:"),
                              this);
    prompt->setWordWrap(true);
    m_editQuery = new QPlainTextEdit(this);
    prompt->setBuddy(m_editQuery);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(prompt);
    layout->addWidget(m_editQuery);
    layout->addWidget(buttons);
    resize(520, 240);
    // Accepts only after OnOK has written the dump, which also sets m_bDone and so keeps DoModal
    // from running it a second time.
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CDumpProviderPropertiesDlg::DoModal()
{
    // Stays outside the loop so that a refused attempt shows the dialog again with the query the
    // user typed.
    OnInitDialog();
    for (;;)
    {
        m_bDone = FALSE;
        if (ui::RunDialogModal(*this, QStringLiteral("CDumpProviderPropertiesDlg"),
                               windowTitle()) != IDOK)
            return IDCANCEL;
        // IDOK with m_bDone still FALSE means the answer did not come through the button, so the
        // dump is run here; if it fails, the dialog is shown again.
        if (m_bDone || OnOK())
            return IDOK;
    }
}

void CDumpProviderPropertiesDlg::OnInitDialog()
{
    // One set of facts serves the whole DoModal call: the proposed query, the file name and the
    // head of the dump all come from it.
    m_facts = m_host.GetDumpFacts();
    m_strQuery = ChooseProbeQuery(m_facts);
    m_editQuery->setPlainText(m_strQuery);
    m_editQuery->setFocus();
}

QString CDumpProviderPropertiesDlg::WriteDump()
{
    CWaitCursor wait;
    QString text = Heading(QStringLiteral("OLE DB Provider-Specific Properties"));
    // Both values go into one arg call, so a percent sign followed by a digit in the name is not
    // taken for a placeholder.
    text += QStringLiteral(" Provider Name: %1 %2\n")
                .arg(ProviderShownName(m_facts), m_facts.providerVersion);
    text +=
        QStringLiteral("   Driver Name: %1 %2\n").arg(m_facts.driverName, m_facts.driverVersion);
    text +=
        QStringLiteral("     DBMS Name: %1 %2\n").arg(m_facts.dbmsDisplayName, m_facts.dbmsVersion);
    text += QStringLiteral("   ADO Version: %1\n\n").arg(m_facts.adoVersion);
    text += m_facts.bAsyncSupported
                ? QStringLiteral("Provider supports asynchronous execution.\n\n")
                : QStringLiteral("Provider does not support asynchronous execution.\n\n");
    const bool bInformixOdbc = m_facts.bInformix && m_facts.bMsdasqlProvider;
    const ADODB::ConnectionPtr connection = m_host.GetDumpConnection();
    const ADODB::CommandPtr command = m_host.GetDumpCommand();
    const ADODB::RecordsetPtr recordset = m_host.GetDumpRecordset();
    // Ends in OnOK's _com_error handler like a failure reported by ADO.
    if (!connection || !command || !recordset)
        throw _com_error(E_POINTER);
    // The properties' reads and the probe reach the driver.
    auto read = std::make_shared<QString>();
    // Shared ownership keeps the text and this flag alive as long as the callback exists, even if
    // WriteDump has already left because the call was given up.
    auto opened = std::make_shared<bool>(false);
    // Everything is captured by value, the query included, and the dialog itself is not, so the
    // callback does not depend on the dialog's lifetime.
    const bool answered = m_host.CallDumpDriver(
        [read, opened, connection, command, recordset, bInformixOdbc, query = m_strQuery]
        {
            QString& part = *read;
            part += Heading(QStringLiteral("Properties Collection for the Connection object"));
            part += DumpPropertiesCollection(connection->Properties(), bInformixOdbc);
            part += QLatin1Char('\n') +
                    Heading(QStringLiteral("Properties Collection for the Command object"));
            part += DumpPropertiesCollection(command->Properties(), bInformixOdbc);
            recordset->Open(query, connection, ADODB::adOpenForwardOnly, ADODB::adLockReadOnly,
                            ADODB::adCmdText);
            *opened = true;
            // A statement that returns no rows leaves the recordset closed. The callback stops
            // here, and the same test after the call turns this into CProbeReturnedNothing.
            if (recordset->State() == ADODB::adStateClosed)
                return;
            part += QLatin1Char('\n') +
                    Heading(QStringLiteral("Properties Collection for the Recordset object"));
            part += DumpPropertiesCollection(recordset->Properties(), bInformixOdbc);
        });
    // Must come before *opened and *read are used, as an unanswered call gives no finished result.
    if (!answered)
        throw CDumpGivenUp{};
    // Done before the closed test below, because a SET statement returns no rows and yet has
    // changed the session.
    if (*opened && m_facts.bTSqlFamily)
        m_host.TrackDumpSessionSettings(m_strQuery);
    if (recordset->State() == ADODB::adStateClosed)
        throw CProbeReturnedNothing{};
    return text + *read;
}

BOOL CDumpProviderPropertiesDlg::OnOK()
{
    CWaitCursor wait;
    m_host.SetDumpStatusText(QStringLiteral("Please wait..."));
    // Cleared only at the end of the try block, so each handler leaves the attempt marked as
    // failed without doing anything itself.
    bool bFailed = true;
    QString path;
    // Becomes true once CreateDumpFile has returned, so the clean-up removes only a file that this
    // attempt made.
    bool bCreated = false;
    // ADO refuses to open a recordset that is already open, and the probe reuses the window's own.
    m_host.CloseDumpRecordset();
    try
    {
        m_strQuery = m_editQuery->toPlainText().trimmed();
        // Applies to Informix without the ODBC provider and without a catalog selector. The
        // refusal comes before any file is made, so there is nothing to clean up.
        if (m_facts.bInformix && !m_facts.bMsdasqlProvider && !m_facts.bCatalogSelector &&
            m_strQuery.toUpper().startsWith(QLatin1String("DATABASE")))
        {
            // Switching the database that way would leave the window on a
            // database it does not know of.
            SetLastError(ERROR_SUCCESS);
            throw std::runtime_error("DATABASE refused");
        }
        const QString folder = ProviderDumpFolder();
        path = folder + QLatin1Char('/') + ProviderDumpFileName(m_facts);
        // An existing folder is the usual case after the first dump and is no error.
        if (const unsigned made = shell::CreatePrivateDirectory(folder);
            made != 0 && made != ERROR_ALREADY_EXISTS)
            throw CDumpFileFailure{ENOENT};
        // Created before the driver is asked for anything, so a folder that cannot be written to
        // is reported without running the query.
        const int fd = CreateDumpFile(path);
        bCreated = true;
        try
        {
            // WriteDump returns the complete text or throws, so a failed probe leaves an empty
            // file, never half a dump.
            WriteAll(fd, WriteDump().toUtf8());
            if (::close(fd) != 0)
                throw CDumpFileFailure{errno};
        }
        catch (...)
        {
            ::close(fd);
            throw;
        }
        // The file is written whole by now: when no program can show it, the
        // user is told where it is, and it stays there.
        QString error;
        if (!ShellOpenDocument(path, error))
        {
            // The message below names the path already, so a leading quoted path and line break
            // are cut from the error text.
            const QString named = QLatin1Char('\'') + path + QStringLiteral("'\n");
            if (error.startsWith(named))
                error.remove(0, named.size());
            AfxMessageBox(QStringLiteral("The provider-specific properties were written to "
                                         "'%1', but the file could not be opened.\n\n%2")
                              .arg(path, error),
                          MB_ICONWARNING);
        }
        bFailed = false;
    }
    catch (const _com_error& e)
    {
        // The connection's own error list is preferred; the exception's text is used when that
        // list gives nothing.
        QString text = GetAdoErrorsText(m_host.GetDumpConnection());
        if (text.isEmpty())
            text = GetComErrorText(e);
        AfxMessageBox(text, MB_ICONERROR);
    }
    catch (const CDumpFileFailure& failure)
    {
        AfxMessageBox(QStringLiteral("'") + path + QStringLiteral("'.\n") +
                          GetFileExceptionText(FileExceptionCauseFromErrno(failure.nErrno)),
                      MB_ICONERROR);
    }
    catch (const CProbeReturnedNothing&)
    {
        AfxMessageBox(QString::fromLatin1(kProbeReturnedNothing), MB_ICONINFORMATION);
    }
    catch (const CDumpGivenUp&)
    {
        // The window has said why, and is disconnected: nothing more is
        // asked of its connection.
        if (bCreated)
            QFile::remove(path);
        m_host.SetDumpStatusText(QString());
        return FALSE;
    }
    catch (...)
    {
        const QString text = GetErrorText(0);
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONERROR);
    }
    m_host.CloseDumpRecordset();
    // Runs after failures too, since the query may have taken effect before a later step failed.
    // An error text returned here makes the whole attempt count as failed, even if the file was
    // written.
    const QString catalogError = m_host.FollowDumpProbe(m_strQuery);
    if (!catalogError.isEmpty())
    {
        bFailed = true;
        AfxMessageBox(catalogError, MB_ICONERROR);
    }
    m_host.SetDumpStatusText(QString());
    if (bFailed)
    {
        if (bCreated)
            QFile::remove(path);
        m_editQuery->setFocus();
        return FALSE;
    }
    // Set only on success, so a refused attempt does not change the path from an earlier one.
    m_strPath = path;
    m_bDone = TRUE;
    return TRUE;
}
