// The catalog selector of a query window and the window's idea of the
// current database: listing the server's databases, finding the current
// one for each kind of DBMS, switching to another one (by a quoted "use",
// by the connection's "Current Catalog", or for PostgreSQL by reconnecting
// with another DATABASE=), and keeping m_strCurrentCatalog in step after
// statements that may have changed it.
//
// The questions to the server are CatalogQuestion's; between runs they run
// as the program's own calls, off the window's thread (CallOwnDriver),
// while after a batch the batch's worker asks them (AfterBatchCatalogAsk)
// and the window takes the answer.
#include "querywindow/ChildFrame.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/ImageComboBoxEx.h"
#include "editor/OrvaneDoc.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "platform/ui/Document.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "querywindow/CatalogQuestion.h"
#include "querywindow/ProgramHost.h"

namespace
{
const QString kRefreshItem = QStringLiteral("<Refresh>");
const QString kUnknownCatalog = QStringLiteral("<Unknown>");
constexpr int kCatalogImage = 2;
constexpr int kRefreshImage = 3;

void SetMainPaneText(CProgramHost* program, const QString& text)
{
    if (program)
        program->SetStatusPaneText(text);
}
} // namespace

CatalogQuestion CChildFrame::CatalogQuestionNow() const
{
    CatalogQuestion question;
    question.connection = m_pConnection;
    question.recordset = m_pRecordset;
    question.bTSqlFamily = m_bTSqlFamily != 0;
    question.bMySql = m_bDbmsMySql != 0;
    question.bInformix = m_bDbmsInformix != 0;
    question.bPervasive = m_bDbmsPervasive != 0;
    question.bPostgreSqlViaMsdasql = m_bPostgreSqlViaMsdasql != 0;
    question.bFileDatabase = m_bFileDatabase != 0;
    question.bDb2 = m_bDbmsDb2 != 0;
    question.bOracle = m_bDbmsOracle != 0;
    question.bMimer = m_bDbmsMimer != 0;
    question.bFirebird = m_bDbmsFirebird != 0;
    question.bTryFnDatabase = m_bTryFnDatabase != 0;
    question.bTryFnDatabaseSemicolon = m_bTryFnDatabaseSemicolon != 0;
    question.bCatalogFromProperty = m_bCatalogFromProperty != 0;
    question.bSybase15 = m_bSybase15 != 0;
    question.bMsdasqlProvider = m_bMsdasqlProvider != 0;
    question.bSqlServer7 = m_bSqlServer7 != 0;
    question.strProviderName = m_strProviderName;
    question.strQuotePrefix = m_strQuotePrefix;
    question.strQuoteSuffix = m_strQuoteSuffix;
    return question;
}

void CChildFrame::TakeCatalogFlags(const CatalogQuestion& question)
{
    // Only ever cleared by the question.
    if (!question.bPostgreSqlViaMsdasql)
        m_bPostgreSqlViaMsdasql = 0;
    if (!question.bTryFnDatabase)
        m_bTryFnDatabase = 0;
    if (!question.bTryFnDatabaseSemicolon)
        m_bTryFnDatabaseSemicolon = 0;
}

// One question to the server, asked off the window's thread: the window's
// recordset is closed first (its statement goes), on that thread too.
struct CChildFrame::CatalogAnswer
{
    CatalogQuestion question;
    QString name;
    std::vector<QString> catalogs;
    bool listed = false;
    HRESULT hr = S_OK;
};

namespace
{
void CloseQuestionRecordset(const CatalogQuestion& question)
{
    try
    {
        if (question.recordset && question.recordset->State() != ADODB::adStateClosed)
            question.recordset->Close();
    }
    catch (...)
    {
        // A recordset that cannot close goes when it is released.
    }
}
} // namespace

bool CChildFrame::AskCatalogQuestion(const std::function<void(CatalogAnswer&)>& ask,
                                     CatalogAnswer& answer)
{
    auto shared = std::make_shared<CatalogAnswer>();
    shared->question = CatalogQuestionNow();
    if (!m_pConnection || !CallOwnDriver(
                              [shared, ask]
                              {
                                  CloseQuestionRecordset(shared->question);
                                  ask(*shared);
                              }))
        return false;
    answer = *shared;
    TakeCatalogFlags(answer.question);
    return true;
}

BOOL CChildFrame::ListCatalogsBySql(std::vector<QString>& catalogs)
{
    CatalogAnswer answer;
    if (!AskCatalogQuestion([](CatalogAnswer& a)
                            { a.listed = ListCatalogsBySqlOf(a.question, a.catalogs); },
                            answer))
        return FALSE;
    catalogs = answer.catalogs;
    return answer.listed ? TRUE : FALSE;
}

BOOL CChildFrame::ListCatalogsBySchema(std::vector<QString>& catalogs)
{
    CatalogAnswer answer;
    if (!AskCatalogQuestion([](CatalogAnswer& a)
                            { a.listed = ListCatalogsBySchemaOf(a.question, a.catalogs); },
                            answer))
        return FALSE;
    catalogs = answer.catalogs;
    return answer.listed ? TRUE : FALSE;
}

BOOL CChildFrame::FillCatalogCombo(BOOL bNeedCurrentName)
{
    CWaitCursor wait;
    BOOL result = FALSE;
    try
    {
        m_wndCatalogCombo.ResetContent();
        // The current name and the list in one call of the program's own.
        CatalogAnswer answer;
        const bool needName = bNeedCurrentName != FALSE;
        if (AskCatalogQuestion(
                [needName](CatalogAnswer& a)
                {
                    a.name = AskCurrentCatalog(a.question, true);
                    if (needName && a.name.isEmpty())
                        return;
                    a.listed = ListCatalogsBySqlOf(a.question, a.catalogs);
                    if (!a.listed)
                    {
                        a.catalogs.clear();
                        a.listed = ListCatalogsBySchemaOf(a.question, a.catalogs);
                    }
                },
                answer) &&
            answer.listed)
            result = ShowCatalogList(answer.catalogs, answer.name);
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

BOOL CChildFrame::ShowCatalogList(const std::vector<QString>& catalogs, QString current)
{
    m_wndCatalogCombo.ResetContent();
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
    return TRUE;
}

QStringList CChildFrame::ListedCatalogs() const
{
    QStringList names;
    for (int i = 0; i < m_wndCatalogCombo.count(); ++i)
        names << m_wndCatalogCombo.itemText(i);
    return names;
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
    CatalogAnswer answer;
    const bool sync = bSync != FALSE;
    name.clear();
    if (AskCatalogQuestion(
            [sync](CatalogAnswer& a) { a.name = AskCurrentCatalog(a.question, sync); }, answer))
        name = answer.name;
    return name;
}

BOOL CChildFrame::SelectCurrentCatalog(QString& errorText)
{
    errorText.clear();
    if (!m_bCatalogSelectorEnabled)
        return TRUE;
    QString current;
    GetCurrentCatalogName(current, TRUE);
    return SelectCatalogNamed(current, std::nullopt, errorText);
}

BOOL CChildFrame::SelectCatalogNamed(QString current,
                                     const std::optional<std::vector<QString>>& catalogs,
                                     QString& errorText)
{
    errorText.clear();
    if (current.isEmpty())
        current = kUnknownCatalog;
    if (current.compare(m_strCurrentCatalog, Qt::CaseInsensitive) == 0)
        return TRUE;
    m_strCurrentCatalog = current;
    UpdateTitle();
    BOOL result = TRUE;
    if (SelectComboBoxExItem(m_wndCatalogCombo, current) < 0)
    {
        // A list the worker brought is shown as it is; otherwise the window
        // asks for one (between runs only).
        if (catalogs)
            result = !catalogs->empty() && ShowCatalogList(*catalogs, current);
        else
            result = FillCatalogCombo(FALSE);
        if (result)
            SetComboDroppedWidthToFit(m_wndCatalogCombo);
        else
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
    CatalogAnswer answer;
    if (!AskCatalogQuestion([name](CatalogAnswer& a) { a.hr = SwitchCatalogOf(a.question, name); },
                            answer))
        return E_ABORT;
    return answer.hr;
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
    return CatalogPropertyValueOf(CatalogQuestionNow(), name);
}

HRESULT CChildFrame::SetCurrentCatalogProperty(const QString& name)
{
    CatalogAnswer answer;
    if (!AskCatalogQuestion(
            [name](CatalogAnswer& a) { a.hr = SetCatalogPropertyOf(a.question, name); }, answer))
        return E_ABORT;
    return answer.hr;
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
        result = ConnectWithOwnString(rewritten, name, FALSE);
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
    {
        // The caption changed (a connect, another database): the excerpt
        // stays what the editor holds, as it is since the last change, not
        // the text of a run that may never have been made.
        auto* queryDoc = dynamic_cast<COrvaneDoc*>(document);
        if (queryDoc && document->GetTitle().endsWith(QLatin1Char(')')))
            queryDoc->RefreshTitleExcerpt();
        else
            document->SetTitle(QString());
    }
    // The explorer's root names the connection as the title does.
    if (m_pSchemaView && !m_bDisconnected)
        m_pSchemaView->UpdateRootCaption();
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
    // A call given up has said so and left the window disconnected.
    const int givenUpBefore = m_nConnectionsGivenUp;
    if (name.compare(kRefreshItem, Qt::CaseInsensitive) == 0)
    {
        SetMainPaneText(m_pProgramHost, QStringLiteral("Please wait..."));
        if (!FillCatalogCombo(FALSE) && m_nConnectionsGivenUp == givenUpBefore)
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
                if (m_nConnectionsGivenUp != givenUpBefore)
                {
                    m_bSwitchingCatalog = 0;
                    SetMainPaneText(m_pProgramHost, QString());
                    return;
                }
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
