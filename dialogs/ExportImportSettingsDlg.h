// CExportImportSettingsDlg: the file dialog of Tools > Settings > Export...
// (a Save dialog) and Import... (an Open dialog with an area below the file
// types, in which the user chooses whether the current settings are first
// saved to a backup settings file, and under which name). The dialog does
// the work before it closes: when the user confirms a file name,
// OnFileNameOK checks it, exports or imports, has the program read its
// recently used lists and state file again, and keeps the dialog open on any
// failure, with the message.
//
// An export replaces an existing file only once the new one is complete. A
// failed import changes nothing; a backup written for it is kept and the
// message says where. Through the modal seam the dialog is the request
// "FileDialog" with the QFileDialog in it; the backup controls are its
// children "saveCurrentSettings" and "settingsFile". UI thread only.
#pragma once

#include "dialogs/SettingsFile.h"
#include "platform/ui/WinTypes.h"

#include <QFileDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CExportImportSettingsDlg
{
public:
    struct Host
    {
        SettingsFileHost settings;
        // Where a backup goes when no folder was remembered.
        QString defaultBackupFolder;
        // After an import: the recently used lists and the state file read
        // again; false with a text when the re-read failed.
        std::function<bool(QString& error)> reloadAfterImport;
        // Once the export or import succeeded, on the worker: the file and
        // the backup saved before the import (empty when none), for the
        // program to remember; its settings changes are saved with the
        // dialog's own in one write there.
        std::function<void(const QString& path, const QString& backupPath)> rememberFiles;
    };

    CExportImportSettingsDlg(QWidget* parent, bool openForm, const QString& initialName,
                             bool bExport, Host host);

    void SetTitle(const QString& title);
    void SetInitialFolder(const QString& folder);
    // IDOK once the export or import was done, else IDCANCEL.
    int DoModal();
    // The settings file exported or imported.
    QString GetPathName() const { return m_strPath; }

    int m_bSaveCurrentSettings = 0;
    QString m_strSettingsFile;
    int m_bExport = 0;

private:
    void OnInitDialog();
    void OnSaveCurrentSettingsClicked();
    bool ValidateBackupFile(const QString& importPath);
    // Non-zero keeps the dialog open.
    BOOL OnFileNameOK();

    Host m_host;
    QFileDialog m_dialog;
    QString m_strTitle;
    QString m_strPath;
    QCheckBox* m_pSaveCurrent = nullptr;
    QLabel* m_pSettingsFileLabel = nullptr;
    QLineEdit* m_pSettingsFile = nullptr;
    QPushButton* m_pBrowse = nullptr;
};
