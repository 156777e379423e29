// The application object's side of the state file: its path, reading at
// start-up, writing at exit and before a settings export, and the folder
// locations remembered per connection.
#include "app/MainApp.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/WaitCursor.h"

void CMainApp::BuildStateFilePaths()
{
    m_strStateFilePath = statefile::BuildStateFilePath(GetAppDataFolder(), GetProgramFolder());
}

BOOL CMainApp::ReadStateFile(QString& error)
{
    QString damage;
    BOOL read = FALSE;
    {
        CWaitCursor wait;
        read = statefile::ReadStateFile(m_strStateFilePath, m_state, error, damage);
    }
    // Other read failures stay quiet, but a damaged file was moved and the
    // user's remembered entries are gone from view: say where they went.
    if (!damage.isEmpty())
        AfxMessageBox(damage, MB_ICONEXCLAMATION);
    return read;
}

BOOL CMainApp::WriteStateFile(QString& error)
{
    CWaitCursor wait;
    return statefile::WriteStateFile(m_strStateFilePath, m_state, IsSavingAllowed(),
                                     m_bStateFileRead != 0, error);
}

void CMainApp::MigrateFolderLocations()
{
    statefile::MigrateFolderLocations(m_state);
}

void CMainApp::RemoveFolderLocation(QString& path, const QString& key)
{
    statefile::RemoveFolderLocation(m_state, path, key);
}

QString CMainApp::FindFolderLocation(const QString& key, const QString& caption)
{
    return statefile::FindFolderLocation(m_state, key, caption);
}

void CMainApp::SaveRecentLists()
{
    if (!IsSavingAllowed())
        return;
    const CRegistryBatch oneWrite;
    for (CMruFileManager* list : {&m_recentFiles, &m_recentDataLinks, &m_recentDataLinkFiles,
                                  &m_recentOdbcDataSources, &m_recentDsnLessLogins})
        list->WriteLists();
}

