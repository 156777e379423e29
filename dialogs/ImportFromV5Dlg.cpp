/*
 * Asks for the version 5 folder and an optional backup file, then runs the import while the dialog
 * stays open. DoModal fills the controls through OnInitDialog, and OnOkClicked does the rest: it
 * checks the input, writes the backup, calls the host's importV5 and then reloadAfterImport. Each
 * stage runs only if the one before it succeeded. m_bStartupImport switches off the backup, the
 * check for version 5 settings and the reload, so it must be set before DoModal.
 */
#include "dialogs/ImportFromV5Dlg.h"

#include "common/ErrorText.h"
#include "common/ProductInfo.h"
#include "dialogs/FolderBrowser.h"
#include "dialogs/SettingsBackup.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Tests only that the key opens for reading; its values are not looked at. CRegKey closes the key
// when it goes out of scope.
bool V5SettingsExist()
{
    CRegKey key;
    return key.Open(HKEY_CURRENT_USER, QString::fromLatin1(kV5ProfileKeyPath), KEY_READ) ==
           ERROR_SUCCESS;
}

namespace
{
constexpr int kMaxPathChars = 255;
const QString kSettingsSection = QStringLiteral("Settings");
// Remembers the state of the backup check box; it is written only after an import and reload that
// both succeeded.
const QString kSaveCurrentValue = QStringLiteral("IE Save Current Settings");
} // namespace

CImportFromV5Dlg::CImportFromV5Dlg(QWidget* parent, Host host)
    : QDialog(AfxGetSafeOwner(parent)), m_host(std::move(host))
{
    // Version 5 is a Windows program: here its files are found where a
    // Windows compatibility layer installs programs by default.
    m_strInstallFolder = QDir::homePath() + "/.wine/drive_c/Program Files/Velkora/OVADO50";
    setWindowTitle(QStringLiteral("Import OVADO 5.0 Settings"));

    auto* folderLabel = new QLabel(QStringLiteral("&OVADO 5.0 install location:"), this);
    m_pInstallFolder = new QLineEdit(this);
    m_pInstallFolder->setObjectName(QStringLiteral("installFolder"));
    m_pInstallFolder->setMaxLength(kMaxPathChars);
    folderLabel->setBuddy(m_pInstallFolder);
    m_pBrowseFolder = new QPushButton(QStringLiteral("&..."), this);
    m_pSaveCurrent = new QCheckBox(QStringLiteral("&Save current settings before importing"), this);
    m_pSaveCurrent->setObjectName(QStringLiteral("saveCurrentSettings"));
    m_pSettingsFileLabel = new QLabel(QStringLiteral("Settings &file name:"), this);
    m_pSettingsFile = new QLineEdit(this);
    m_pSettingsFile->setObjectName(QStringLiteral("settingsFile"));
    m_pSettingsFile->setMaxLength(kMaxPathChars);
    m_pSettingsFileLabel->setBuddy(m_pSettingsFile);
    m_pBrowseFile = new QPushButton(QStringLiteral("&..."), this);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* grid = new QGridLayout;
    grid->addWidget(folderLabel, 0, 0, 1, 2);
    grid->addWidget(m_pInstallFolder, 1, 0);
    grid->addWidget(m_pBrowseFolder, 1, 1);
    grid->addWidget(m_pSaveCurrent, 2, 0, 1, 2);
    grid->addWidget(m_pSettingsFileLabel, 3, 0, 1, 2);
    grid->addWidget(m_pSettingsFile, 4, 0);
    grid->addWidget(m_pBrowseFile, 4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(line);
    layout->addWidget(buttons);

    connect(m_pBrowseFolder, &QPushButton::clicked, this, [this] { OnBrowseInstallFolder(); });
    connect(m_pSaveCurrent, &QCheckBox::clicked, this, [this] { OnSaveCurrentSettingsClicked(); });
    connect(m_pBrowseFile, &QPushButton::clicked, this, [this] { OnBrowseSettingsFile(); });
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                // A failed check or import skips accept(), so the dialog stays open for another
                // try.
                if (OnOkClicked())
                {
                    m_bDone = TRUE;
                    accept();
                }
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int CImportFromV5Dlg::DoModal()
{
    // The controls are filled here and not in the constructor, so that a caller can still set
    // m_bStartupImport and m_strInstallFolder after construction.
    OnInitDialog();
    return RunValidatedModal(*this, QStringLiteral("CImportFromV5Dlg"), m_bDone,
                             [this] { return OnOkClicked(); });
}

void CImportFromV5Dlg::OnInitDialog()
{
    m_pInstallFolder->setText(m_strInstallFolder);
    // At start-up the check box is cleared and the four backup controls are disabled. The early
    // return also skips reading the remembered choice and making a backup name.
    if (m_bStartupImport)
    {
        m_bSaveCurrentSettings = 0;
        m_pSaveCurrent->setChecked(false);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 m_pSaveCurrent, m_pSettingsFileLabel, m_pSettingsFile, m_pBrowseFile})
            control->setEnabled(false);
        return;
    }
    // With no stored choice the default is 1, so a backup is offered the first time.
    m_bSaveCurrentSettings = GetProfileInt(kSettingsSection, kSaveCurrentValue, 1) != 0;
    m_pSaveCurrent->setChecked(m_bSaveCurrentSettings != 0);
    MakeSettingsBackupName(m_strSettingsFile, m_host.defaultBackupFolder);
    m_pSettingsFile->setText(m_strSettingsFile);
    // setChecked does not emit clicked, so the handler is called by hand to bring the file
    // controls in line with the check box.
    OnSaveCurrentSettingsClicked();
}

void CImportFromV5Dlg::OnSaveCurrentSettingsClicked()
{
    if (m_bStartupImport)
        return;
    m_bSaveCurrentSettings = m_pSaveCurrent->isChecked() ? 1 : 0;
    // The file name stays in its box while disabled and is there again when the check box is
    // ticked.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pSettingsFileLabel, m_pSettingsFile, m_pBrowseFile})
        control->setEnabled(m_bSaveCurrentSettings != 0);
}

void CImportFromV5Dlg::OnBrowseInstallFolder()
{
    CWaitCursor wait;
    CFolderBrowser browser(this);
    browser.m_strTitle = QStringLiteral("Select the folder where OVADO 5.0 is installed.");
    browser.m_strInitialFolder = m_pInstallFolder->text().trimmed();
    // Only a positive result takes over the chosen folder; otherwise the box keeps what the user
    // had typed.
    if (browser.Browse() > 0)
    {
        m_strInstallFolder = browser.m_strPath;
        m_pInstallFolder->setText(m_strInstallFolder);
    }
}

void CImportFromV5Dlg::OnBrowseSettingsFile()
{
    if (!m_bStartupImport)
        BrowseSettingsBackupFile(this, m_pSettingsFile);
}

// Passes without looking at the file name when no backup is to be made: at start-up or with the
// check box cleared. Otherwise the name in the box is checked, and m_strSettingsFile is the path
// that OnOkClicked exports to.
bool CImportFromV5Dlg::ValidateBackupFile()
{
    if (m_bStartupImport)
        return true;
    m_bSaveCurrentSettings = m_pSaveCurrent->isChecked() ? 1 : 0;
    if (!m_bSaveCurrentSettings)
        return true;
    return ValidateSettingsBackupFile(m_pSettingsFile, QString(), m_strSettingsFile);
}

// Serves both the OK button and the modal runner. All checks come before any work, so a rejected
// input leaves the settings untouched. TRUE means that the import is done and the dialog may
// close.
BOOL CImportFromV5Dlg::OnOkClicked()
{
    CWaitCursor wait;
    m_strInstallFolder = m_pInstallFolder->text().trimmed();
    if (m_strInstallFolder.isEmpty())
    {
        AfxMessageBox(QStringLiteral("OVADO 5.0 install location is a required field."),
                      MB_ICONINFORMATION);
        m_pInstallFolder->setFocus();
        return FALSE;
    }
    // The slash lets the file name be appended directly: /apps/v5 becomes /apps/v5/ and then
    // /apps/v5/OVADO50.EXE. The host sees the folder in this form, while the box keeps the typed
    // text.
    if (!m_strInstallFolder.endsWith('/'))
        m_strInstallFolder += '/';
    if (!QFileInfo(m_strInstallFolder + "OVADO50.EXE").isFile())
    {
        AfxMessageBox(QStringLiteral("OVADO 5.0 install location is not valid."), MB_ICONERROR);
        m_pInstallFolder->setFocus();
        return FALSE;
    }
    if (!m_bStartupImport)
    {
        if (!V5SettingsExist())
        {
            AfxMessageBox(QStringLiteral("OVADO 5.0 settings not found."), MB_ICONINFORMATION);
            return FALSE;
        }
        if (!ValidateBackupFile())
            return FALSE;
    }

    QString error;
    const bool backup = !m_bStartupImport && m_bSaveCurrentSettings;
    bool backupWritten = false;
    bool done = false;
    if (backup)
        backupWritten = ExportImportSettings(error, m_strSettingsFile, QString(), false, false,
                                             true, m_host.settings);
    // If a backup was asked for and could not be written, the import is not started, since the
    // user would have no copy to go back to.
    if (!backup || backupWritten)
    {
        // A host without an importV5 function counts as a failed import.
        done = m_host.importV5 && m_host.importV5(*this, error);
        if (done && !m_bStartupImport)
        {
            // A failed copy of the version-5 state file is not shown here:
            // the re-read tells what the state file now holds.
            error.clear();
            // Without a reloadAfterImport function the import counts as complete. A failed reload
            // turns the result into a failure and leaves the remembered check box state as it was.
            if (m_host.reloadAfterImport && !m_host.reloadAfterImport(error))
                done = false;
            else
                WriteProfileInt(kSettingsSection, kSaveCurrentValue, m_bSaveCurrentSettings);
        }
    }
    // The text decides whether a message appears, not the result: a start-up import that succeeds
    // but leaves a text shows it and still returns TRUE.
    if (!error.isEmpty())
    {
        // The path is added only if the backup exists and a later stage failed, so the user knows
        // where the copy is.
        if (backupWritten && !done)
            error += "\n\nThe current settings were saved to '" + m_strSettingsFile + "'.";
        AfxMessageBox(error, MB_ICONERROR);
    }
    return done ? TRUE : FALSE;
}
