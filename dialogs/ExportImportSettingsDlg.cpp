#include "dialogs/ExportImportSettingsDlg.h"

#include "common/FileHelpers.h"
#include "dialogs/SettingsBackup.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/StopOnTermination.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

namespace
{
const QString kFirstFilter = QStringLiteral("OVADO 6.1 Settings Files (*.ovado61s)");
const QString kSettingsSection = QStringLiteral("Settings");
const QString kSaveCurrentValue = QStringLiteral("IE Save Current Settings");

// Runs work on a worker thread while the window's event loop goes on, with
// a progress window (shown once the work lasts half a second) whose Cancel,
// or Esc, asks the work to stop at its next step. Answers work's answer;
// bCanceled tells a work that stopped because it was asked to.
bool RunWithProgress(QWidget* parent, const QString& label, SettingsFileHost host,
                     const std::function<bool(const SettingsFileHost&)>& work, bool& bCanceled)
{
    std::atomic<int> percent = 0;
    std::atomic<bool> cancel = false;
    std::atomic<bool> finished = false;
    host.progress = [&](int done)
    {
        percent = done;
        return !cancel;
    };
    QProgressDialog progress(label, QStringLiteral("Cancel"), 0, 100, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    QObject::connect(&progress, &QProgressDialog::canceled, [&] { cancel = true; });
    // Esc closes the window as a rejection, which is no "canceled": it stops
    // the work all the same, instead of hiding the window while it goes on.
    QObject::connect(&progress, &QDialog::rejected, [&] { cancel = true; });
    // A termination signal cancels as the Cancel button does: the program
    // ends with the settings as they were, not after the work committed.
    const ui::CStopOnTermination stopOnSignal([&] { cancel = true; });
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (finished)
                             loop.quit();
                         else if (!cancel)
                             progress.setValue(std::min(percent.load(), 99));
                     });
    bool result = false;
    std::thread worker(
        [&]
        {
            result = work(host);
            finished = true;
        });
    poll.start();
    loop.exec();
    worker.join();
    bCanceled = cancel && !result;
    return result;
}

// What an import that succeeded left out: the first few values by name.
QString LeftOutText(const QStringList& leftOut)
{
    constexpr qsizetype kNamed = 10;
    QString text = QStringLiteral("The settings were imported, but %1 value(s) were left out:")
                       .arg(leftOut.size());
    for (qsizetype i = 0; i < leftOut.size() && i < kNamed; ++i)
        text += "\n" + leftOut[i];
    if (leftOut.size() > kNamed)
        text += QStringLiteral("\n... and %1 more.").arg(leftOut.size() - kNamed);
    return text;
}
} // namespace

CExportImportSettingsDlg::CExportImportSettingsDlg(QWidget* parent, bool openForm,
                                                   const QString& initialName, bool bExport,
                                                   Host host)
    : m_bExport(bExport ? 1 : 0), m_host(std::move(host)),
      m_dialog(AfxGetSafeOwner(parent), QString(), QString(),
               kFirstFilter + QStringLiteral(";;All Files (*)"))
{
    // Qt's own dialog, so that the import can add its backup area to it.
    m_dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    m_dialog.setAcceptMode(openForm ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    m_dialog.setFileMode(openForm ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // OnFileNameOK asks about replacing a file, for the name with its
    // extension; the dialog's own question would come first, about a name
    // without it, and ask twice.
    m_dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    m_dialog.setSizeGripEnabled(true);
    // The extension is added by OnFileNameOK, which knows the file type chosen.
    if (!initialName.isEmpty())
        m_dialog.selectFile(initialName);
    if (m_bExport)
        return;
    auto* area = new QWidget(&m_dialog);
    m_pSaveCurrent = new QCheckBox(QStringLiteral("&Save current settings before importing"), area);
    m_pSaveCurrent->setObjectName(QStringLiteral("saveCurrentSettings"));
    m_pSettingsFileLabel = new QLabel(QStringLiteral("Settings file name:"), area);
    m_pSettingsFile = new QLineEdit(area);
    m_pSettingsFile->setObjectName(QStringLiteral("settingsFile"));
    m_pSettingsFileLabel->setBuddy(m_pSettingsFile);
    m_pBrowse = new QPushButton(QStringLiteral("&..."), area);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_pSaveCurrent, 0, 1, 1, 2);
    grid->addWidget(m_pSettingsFileLabel, 1, 0);
    grid->addWidget(m_pSettingsFile, 1, 1);
    grid->addWidget(m_pBrowse, 1, 2);
    if (auto* dialogGrid = qobject_cast<QGridLayout*>(m_dialog.layout()))
        dialogGrid->addWidget(area, dialogGrid->rowCount(), 0, 1, dialogGrid->columnCount());
    QObject::connect(m_pSaveCurrent, &QCheckBox::clicked, &m_dialog,
                     [this] { OnSaveCurrentSettingsClicked(); });
    QObject::connect(m_pBrowse, &QPushButton::clicked, &m_dialog,
                     [this] { BrowseSettingsBackupFile(&m_dialog, m_pSettingsFile); });
}

void CExportImportSettingsDlg::SetTitle(const QString& title)
{
    m_strTitle = title;
    m_dialog.setWindowTitle(title);
}

void CExportImportSettingsDlg::SetInitialFolder(const QString& folder)
{
    m_dialog.setDirectory(folder);
}

void CExportImportSettingsDlg::OnInitDialog()
{
    if (m_bExport || !m_pSaveCurrent)
        return;
    m_bSaveCurrentSettings = ReadSettingsSectionInt(kSaveCurrentValue, 1) != 0;
    m_pSaveCurrent->setChecked(m_bSaveCurrentSettings != 0);
    MakeSettingsBackupName(m_strSettingsFile, m_host.defaultBackupFolder);
    m_pSettingsFile->setText(m_strSettingsFile);
    OnSaveCurrentSettingsClicked();
}

void CExportImportSettingsDlg::OnSaveCurrentSettingsClicked()
{
    m_bSaveCurrentSettings = m_pSaveCurrent->isChecked() ? 1 : 0;
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_pSettingsFileLabel, m_pSettingsFile, m_pBrowse})
        control->setEnabled(m_bSaveCurrentSettings != 0);
}

int CExportImportSettingsDlg::DoModal()
{
    OnInitDialog();
    for (;;)
    {
        if (ui::RunDialogModal(m_dialog, QStringLiteral("FileDialog"), m_strTitle) != IDOK)
            return IDCANCEL;
        if (!OnFileNameOK())
            return IDOK;
    }
}

bool CExportImportSettingsDlg::ValidateBackupFile(const QString& importPath)
{
    m_bSaveCurrentSettings = m_pSaveCurrent && m_pSaveCurrent->isChecked() ? 1 : 0;
    if (!m_bSaveCurrentSettings)
        return true;
    return ValidateSettingsBackupFile(m_pSettingsFile, importPath, m_strSettingsFile);
}

BOOL CExportImportSettingsDlg::OnFileNameOK()
{
    CWaitCursor wait;
    QString path = m_dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return TRUE;
    const QString extension = QString::fromLatin1(kSettingsFileExtension);
    bool hive = false;
    bool copyCompanion = false;
    const QString companion = path + ".aoefs.dat";
    if (m_bExport)
    {
        const QString typed = GetFileExtension(path);
        if (typed.isEmpty() || (m_dialog.selectedNameFilter() == kFirstFilter &&
                                typed.compare(extension, Qt::CaseInsensitive) != 0))
            path += "." + extension;
        m_bSaveCurrentSettings = 0;
        if (QFileInfo::exists(path) &&
            AfxMessageBox("'" + path + "'\nThis file already exists. Replace existing file?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return TRUE;
    }
    else
    {
        if (!IsSettingsFile(path, hive))
        {
            AfxMessageBox("'" + path + "'\nFile is not a valid OVADO 6.1 settings file.",
                          MB_ICONERROR);
            return TRUE;
        }
        if (hive)
        {
            copyCompanion = QFileInfo(companion).isFile();
            if (!copyCompanion &&
                AfxMessageBox("'" + companion +
                                  "'\nFile not found. Object explorer filter settings will not be "
                                  "imported. Do you want to continue?",
                              MB_YESNO | MB_ICONQUESTION) != IDYES)
                return TRUE;
        }
        if (!ValidateBackupFile(path))
            return TRUE;
    }

    QString error;
    bool backupWritten = false;
    bool done = true;
    bool bCanceled = false;
    QStringList leftOut;
    // The program saves what it holds here, on the window's thread; the
    // files are then written and read on a worker. What it saves is kept in
    // a batch that the worker writes: the whole settings file is written
    // for any change, which takes long when the settings are large.
    std::optional<CRegistryBatch> savedNow;
    if ((m_bExport || m_bSaveCurrentSettings) && m_host.settings.saveAllSettingsNow)
    {
        savedNow.emplace();
        if (!m_host.settings.saveAllSettingsNow(error) && !error.isEmpty())
            done = false;
    }
    if (done)
    {
        error.clear();
        SettingsFileHost host = m_host.settings;
        host.saveAllSettingsNow = {};
        const bool bExport = m_bExport != 0;
        const bool bBackup = !bExport && m_bSaveCurrentSettings;
        const QString backup = m_strSettingsFile;
        done = RunWithProgress(
            m_dialog.parentWidget(),
            bExport ? QStringLiteral("Exporting settings...")
                    : QStringLiteral("Importing settings..."),
            host,
            [&](const SettingsFileHost& worker)
            {
                // Before the import opens its own batch, which must not
                // nest in this one: its Cancel drops only what it changed.
                if (savedNow)
                    savedNow->Commit();
                if (bBackup && !(backupWritten = ExportImportSettings(error, backup, QString(),
                                                                      false, false, true, worker)))
                    return false;
                if (!ExportImportSettings(error, path, companion, copyCompanion, hive, bExport,
                                          worker, &leftOut))
                    return false;
                // Any change saves the whole settings file, as large as what
                // was imported: made here, off the window's thread, in one write.
                CRegistryBatch remembered;
                if (!bExport)
                    WriteProfileInt(kSettingsSection, kSaveCurrentValue, bBackup ? 1 : 0);
                if (m_host.rememberFiles)
                    m_host.rememberFiles(path, backupWritten ? backup : QString());
                return true;
            },
            bCanceled);
    }
    if (savedNow)
        savedNow->Commit(); // when the worker never ran
    // A cancelled export or import changed nothing; the user chooses again.
    if (bCanceled)
        return TRUE;
    if (done && !m_bExport && m_host.reloadAfterImport)
    {
        // Reading the lists again creates the sections the imported file
        // lacks; they are saved in one write on a worker too.
        std::optional<CRegistryBatch> created(std::in_place);
        if (!m_host.reloadAfterImport(error))
            done = false;
        bool bIgnored = false;
        RunWithProgress(
            m_dialog.parentWidget(), QStringLiteral("Importing settings..."), m_host.settings,
            [&](const SettingsFileHost&)
            {
                created->Commit();
                return true;
            },
            bIgnored);
    }
    if (done)
    {
        if (!leftOut.isEmpty())
            AfxMessageBox(LeftOutText(leftOut), MB_ICONWARNING);
        m_strPath = path;
        return FALSE;
    }
    if (error.isEmpty())
        error = QStringLiteral("An unknown error has occurred.");
    if (backupWritten)
        error += "\n\nThe current settings were saved to '" + m_strSettingsFile + "'.";
    AfxMessageBox(error, MB_ICONERROR);
    return TRUE;
}
