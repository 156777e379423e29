#include "app/MruFileManager.h"

#include "app/MainApp.h"
#include "app/Resource.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QFileInfo>

namespace
{
const QString kMarker = QString::fromLatin1(kRecentEntryMarker);

QString BeforeMarker(const QString& entry)
{
    const qsizetype at = entry.indexOf(kMarker);
    return at >= 0 ? entry.left(at) : QString();
}

QString AfterMarker(const QString& entry)
{
    const qsizetype at = entry.indexOf(kMarker);
    return at >= 0 ? entry.mid(at + kMarker.size()) : entry;
}

QString ConnectionQuestion(const QString& kind, const QString& name, const QString& listName)
{
    return QStringLiteral("A connection could not be established using the ") + kind +
           QStringLiteral(":\n\n'") + name + QStringLiteral("'\n\n") +
           QStringLiteral("Do you want to remove the ") + kind + QStringLiteral(" from ") +
           QStringLiteral("the ") + listName + QStringLiteral(" list?");
}
} // namespace

CMruFileManager::CMruFileManager()
{
    const auto range = [](UINT first) { return first + kMaxRecentItems - 1; };
    ON_COMMAND_EX_RANGE(res::ID_RECENT_FILE_FIRST, range(res::ID_RECENT_FILE_FIRST),
                        &CMruFileManager::OnOpenRecentFile);
    ON_COMMAND_EX_RANGE(res::ID_RECENT_DATALINK_FIRST, range(res::ID_RECENT_DATALINK_FIRST),
                        &CMruFileManager::OnOpenRecentDataLink);
    ON_COMMAND_EX_RANGE(res::ID_RECENT_DATALINK_FILE_FIRST,
                        range(res::ID_RECENT_DATALINK_FILE_FIRST),
                        &CMruFileManager::OnOpenRecentDataLinkFile);
    ON_COMMAND_EX_RANGE(res::ID_RECENT_ODBC_DSN_FIRST, range(res::ID_RECENT_ODBC_DSN_FIRST),
                        &CMruFileManager::OnOpenRecentOdbcDataSource);
    ON_COMMAND_EX_RANGE(res::ID_RECENT_DSNLESS_FIRST, range(res::ID_RECENT_DSNLESS_FIRST),
                        &CMruFileManager::OnOpenRecentDsnLessLogin);
    for (const UINT first : {res::ID_RECENT_FILE_FIRST, res::ID_RECENT_DATALINK_FIRST,
                             res::ID_RECENT_DATALINK_FILE_FIRST, res::ID_RECENT_ODBC_DSN_FIRST,
                             res::ID_RECENT_DSNLESS_FIRST})
        ON_UPDATE_COMMAND_UI(first, &CMruFileManager::OnUpdateRecentList);
}

CMruFileManager::~CMruFileManager() = default;

CConnRecentList* CMruFileManager::CreateList(UINT nBaseId, const QString& section,
                                             const QString& entryFormat, int nSize, int nKind)
{
    m_pList =
        std::make_unique<CConnRecentList>(nBaseId, section, entryFormat, nSize, nKind == FilePaths);
    m_pList->ReadList();
    return m_pList.get();
}

CConnRecentList* CMruFileManager::FindList(UINT nID) const
{
    if (m_pList && nID >= m_pList->GetBaseId() &&
        nID < m_pList->GetBaseId() + static_cast<UINT>(m_pList->GetSize()))
        return m_pList.get();
    return nullptr;
}

BOOL CMruFileManager::AddEntry(const QString& text)
{
    if (text.isEmpty() || !m_pList)
        return FALSE;
    m_pList->Add(text);
    return TRUE;
}

void CMruFileManager::WriteLists()
{
    const CMainApp* app = GetMainApp();
    if (m_pList && (!app || app->IsSavingAllowed()))
        m_pList->WriteList();
}

void CMruFileManager::OfferRemoval(int index, const QString& question)
{
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_pList->Remove(index);
}

BOOL CMruFileManager::OnOpenRecentFile(UINT nID)
{
    CConnRecentList* list = FindList(nID);
    CMainApp* app = GetMainApp();
    if (!list || !app)
        return FALSE;
    CWaitCursor wait;
    const int index = static_cast<int>(nID - list->GetBaseId());
    const QString path = list->Entry(index);
    app->OpenDocumentFile(path);
    if (!QFileInfo::exists(path))
        OfferRemoval(index, QLatin1Char('\'') + path +
                                QStringLiteral("'\nThe file could not be opened.\n\n") +
                                QStringLiteral("Do you want to remove the file from the Recent "
                                               "Files list?"));
    return TRUE;
}

BOOL CMruFileManager::OnOpenRecentDataLinkFile(UINT nID)
{
    CConnRecentList* list = FindList(nID);
    CMainApp* app = GetMainApp();
    if (!list || !app)
        return FALSE;
    CWaitCursor wait;
    const int index = static_cast<int>(nID - list->GetBaseId());
    const QString path = list->Entry(index);
    const bool opened = app->OpenRecentDataLinkFile(path) != nullptr;
    if (!QFileInfo::exists(path) || (!opened && app->m_bConnectRetried))
        OfferRemoval(index, ConnectionQuestion(QStringLiteral("Data Link File"), path,
                                               QStringLiteral("Recent Data Link Files")));
    app->m_bConnectRetried = false;
    return TRUE;
}

BOOL CMruFileManager::OnOpenRecentOdbcDataSource(UINT nID)
{
    CConnRecentList* list = FindList(nID);
    CMainApp* app = GetMainApp();
    if (!list || !app)
        return FALSE;
    CWaitCursor wait;
    const int index = static_cast<int>(nID - list->GetBaseId());
    const QString entry = list->Entry(index);
    QString connection;
    if (const qsizetype tag = entry.indexOf(QStringLiteral("FILEDSN=")); tag >= 0)
        connection = QStringLiteral("Provider=MSDASQL;FILEDSN=") + entry.left(tag);
    else if (const qsizetype slash = entry.lastIndexOf(QLatin1Char('\\')); slash >= 0)
        connection = QStringLiteral("Provider=MSDASQL;DSN=") + entry.mid(slash + 1);
    if (app->OpenRecentOdbcDataSource(connection).isEmpty() && app->m_bConnectRetried)
    {
        QString name;
        list->GetDisplayName(name, index, app->GetProgramFolder(), true);
        OfferRemoval(index, ConnectionQuestion(QStringLiteral("ODBC Data Source"), name,
                                               QStringLiteral("Recent ODBC Data Sources")));
    }
    app->m_bConnectRetried = false;
    return TRUE;
}

BOOL CMruFileManager::OnOpenRecentDsnLessLogin(UINT nID)
{
    CConnRecentList* list = FindList(nID);
    CMainApp* app = GetMainApp();
    if (!list || !app)
        return FALSE;
    CWaitCursor wait;
    const int index = static_cast<int>(nID - list->GetBaseId());
    const QString entry = list->Entry(index);
    if (app->OpenRecentDsnLessLogin(AfterMarker(entry)).isEmpty() && app->m_bConnectRetried)
        OfferRemoval(index, ConnectionQuestion(QStringLiteral("ODBC \"DSN-less\" login"),
                                               BeforeMarker(entry),
                                               QStringLiteral("Recent ODBC \"DSN-less\" Logins")));
    app->m_bConnectRetried = false;
    return TRUE;
}

BOOL CMruFileManager::OnOpenRecentDataLink(UINT nID)
{
    CConnRecentList* list = FindList(nID);
    CMainApp* app = GetMainApp();
    if (!list || !app)
        return FALSE;
    CWaitCursor wait;
    const int index = static_cast<int>(nID - list->GetBaseId());
    const QString entry = list->Entry(index);
    if (app->OpenRecentDataLink(AfterMarker(entry)).isEmpty() && app->m_bConnectRetried)
        OfferRemoval(index,
                     ConnectionQuestion(QStringLiteral("OLE DB Data Link"), BeforeMarker(entry),
                                        QStringLiteral("Recent OLE DB Data Links")));
    app->m_bConnectRetried = false;
    return TRUE;
}

void CMruFileManager::OnUpdateRecentList(CCmdUI* pCmdUI)
{
    CConnRecentList* list = FindList(pCmdUI->m_nID);
    if (!list)
    {
        pCmdUI->ContinueRouting();
        return;
    }
    pCmdUI->Enable(TRUE);
    auto* commands =
        pCmdUI->m_pAction ? dynamic_cast<CCommandManager*>(pCmdUI->m_pAction->parent()) : nullptr;
    if (!pCmdUI->m_pMenu || !commands)
        return;
    CMainApp* app = GetMainApp();
    list->FillMenu(pCmdUI->m_pMenu, *commands, app ? app->GetProgramFolder() : QString());
}
