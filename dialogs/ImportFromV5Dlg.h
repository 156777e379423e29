// CImportFromV5Dlg: "Import OVADO 5.0 Settings". The user names the folder
// where version 5 is installed (it must hold OVADO50.EXE), optionally saves
// the current settings to a backup settings file first, and starts the
// migration of the version-5 settings. At start-up (m_bStartupImport) there
// are no current settings: the backup controls are disabled and nothing is
// saved or re-read.
//
// OK runs the whole import inside the dialog; any failure keeps the dialog
// open with its message. A backup written for a failed attempt is kept (the
// current settings stay too, since a failed import changes nothing) and the
// message tells where it is. The work itself is the host's: the dialog only
// decides when it runs. Through the modal seam the dialog is the request
// "CImportFromV5Dlg"; a scripted OK stands for a press of OK. UI thread only.
#pragma once

#include "dialogs/SettingsFile.h"
#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// True when the version-5 key HKEY_CURRENT_USER\Software\Velkora\Orvane
// (using ADO) 5.0 can be opened for reading.
bool V5SettingsExist();

class CImportFromV5Dlg : public QDialog
{
public:
    struct Host
    {
        // For the backup export.
        SettingsFileHost settings;
        // Where a backup goes when no folder was remembered.
        QString defaultBackupFolder;
        // The migration (ImportV5Settings) for this dialog's folder and case.
        std::function<bool(const CImportFromV5Dlg& dialog, QString& error)> importV5;
        // After a menu import: the recently used lists and the state file
        // read again; false with a text when the re-read failed.
        std::function<bool(QString& error)> reloadAfterImport;
    };

    CImportFromV5Dlg(QWidget* parent, Host host);

    int DoModal();

    BOOL m_bStartupImport = FALSE;
    int m_bSaveCurrentSettings = 0;
    QString m_strSettingsFile;
    QString m_strInstallFolder;

    QLineEdit* InstallFolderEdit() const { return m_pInstallFolder; }
    QLineEdit* SettingsFileEdit() const { return m_pSettingsFile; }
    QCheckBox* SaveCurrentSettingsCheck() const { return m_pSaveCurrent; }

private:
    void OnInitDialog();
    void OnSaveCurrentSettingsClicked();
    void OnBrowseInstallFolder();
    void OnBrowseSettingsFile();
    bool ValidateBackupFile();
    BOOL OnOkClicked();

    Host m_host;
    BOOL m_bDone = FALSE;
    QLineEdit* m_pInstallFolder = nullptr;
    QPushButton* m_pBrowseFolder = nullptr;
    QCheckBox* m_pSaveCurrent = nullptr;
    QLabel* m_pSettingsFileLabel = nullptr;
    QLineEdit* m_pSettingsFile = nullptr;
    QPushButton* m_pBrowseFile = nullptr;
};
