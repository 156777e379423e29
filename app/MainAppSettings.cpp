// The application object's side of the settings file and the settings
// imports: saving everything before an export, checking an imported state
// file, and reading the lists and the state file again after an import.
#include "app/MainApp.h"

#include "app/MainFrame.h"
#include "platform/registry/RegistryStore.h"

BOOL CMainApp::SaveAllSettingsNow(QString& error)
{
    error.clear();
    if (!IsSavingAllowed())
        return TRUE;
    SaveRecentLists();
    if (CMainFrame* frame = GetMainFrame())
        frame->WriteWindowPlacement();
    return WriteStateFile(error);
}

bool CheckImportedStateText(const QByteArray& text, QByteArray& checked, QString& error)
{
    statefile::StateFileData data;
    if (!statefile::ParseStateText(text, data))
    {
        error = QStringLiteral("The object explorer filter settings in the settings file are "
                               "damaged; nothing was imported.");
        return false;
    }
    // Written the way the program writes it: an entry that would not read
    // back as itself is left out.
    checked = statefile::FormatStateFile(data);
    return true;
}

SettingsFileHost CMainApp::MakeSettingsFileHost()
{
    SettingsFileHost host;
    host.stateFilePath = m_strStateFilePath;
    host.saveAllSettingsNow = [this](QString& error) { return SaveAllSettingsNow(error) != FALSE; };
    host.checkStateText = CheckImportedStateText;
    return host;
}

QString CMainApp::GetSettingsBackupFolder()
{
    // Backups hold the user's connections: never the shared temporary folder.
    const QString folder = GetDefaultFolder(false);
    return folder.isEmpty() ? GetAppDataFolder() : folder;
}

bool CMainApp::ReloadAfterSettingsImport(QString& error, bool keepStateLists)
{
    const QStringList folderLocations = m_folderLocations;
    const QStringList filesWithConnections = m_filesWithConnections;
    error.clear();
    SetUpRecentLists();
    const BOOL read = ReadStateFile(error);
    if (keepStateLists)
    {
        m_folderLocations = folderLocations;
        m_filesWithConnections = filesWithConnections;
    }
    if (read)
        error.clear();
    else if (error.isEmpty())
        error = QStringLiteral("An unknown error has occurred.");
    return read != FALSE;
}
