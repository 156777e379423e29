/*
 * Checks the file name typed for a settings backup and offers a Save dialog to pick one.
 * Validation goes from cheap to intrusive: an empty name, then the folder, then the file name, and
 * only then the questions about overwriting, so the user is not asked about a name that would be
 * refused anyway. Both functions work on the caller's edit, which keeps the text between them.
 */
#include "dialogs/SettingsBackup.h"

#include "common/FileHelpers.h"
#include "dialogs/SettingsFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

namespace
{
const QString kFilter = QStringLiteral("OVADO 6.1 Settings Files (*.ovado61s);;All Files (*)");

bool Refuse(QLineEdit* edit, const QString& text, UINT icon)
{
    AfxMessageBox(text, icon);
    edit->setFocus();
    return false;
}
} // namespace

bool ValidateSettingsBackupFile(QLineEdit* edit, const QString& importPath, QString& path)
{
    // path is overwritten at once, also when the check later fails, so it is of use to the caller
    // only on true.
    path = edit->text().trimmed();
    if (path.isEmpty())
        return Refuse(edit, QStringLiteral("Settings file name is a required field."),
                      MB_ICONINFORMATION);
    // Splits at the last slash: "/a/b" gives "/a" and "b", "/b" gives "/" and "b", and "b" gives
    // no folder, which is refused below.
    const qsizetype slash = path.lastIndexOf('/');
    const QString folder =
        slash < 0 ? QString() : (slash == 0 ? QStringLiteral("/") : path.left(slash));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    QString error;
    // The word is never shown; it only makes error non-empty so that the test below refuses the
    // path.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        error = QStringLiteral("relative");
    else if (!QFileInfo(folder).isDir())
        CreateFolderPath(folder, error);
    if (!error.isEmpty() || !QFileInfo(folder).isDir())
        return Refuse(edit,
                      QStringLiteral("The directory path of the settings file name is not valid."),
                      MB_ICONERROR);
    ValidateFileName(name, error);
    if (name.isEmpty() || !error.isEmpty())
        return Refuse(edit, QStringLiteral("Settings file name is not valid."), MB_ICONERROR);
    // Added before the questions below, so that they concern the name that will really be written.
    if (GetFileExtension(path).isEmpty())
        path += QStringLiteral(".") + kSettingsFileExtension;
    if (QFileInfo::exists(path) &&
        AfxMessageBox("'" + path + "'\nSettings file already exists. Replace existing file?",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        edit->setFocus();
        return false;
    }
    if (!importPath.isEmpty() && importPath == path &&
        AfxMessageBox(
            QStringLiteral("The Settings file that you are attempting to save and the File "
                           "that you are attempting to import are the same. Do you want "
                           "to continue?"),
            MB_YESNO | MB_ICONQUESTION) != IDYES)
    {
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    return true;
}

void BrowseSettingsBackupFile(QWidget* owner, QLineEdit* edit)
{
    CWaitCursor wait;
    const QString text = edit->text().trimmed();
    const qsizetype slash = text.lastIndexOf('/');
    // Text without a slash is taken as a folder to start in, with no file name.
    const QString folder = slash < 0 ? text : text.left(slash);
    QString name = slash < 0 ? QString() : text.mid(slash + 1);
    // The default suffix set below supplies the extension again for a name without one.
    name.remove(QStringLiteral(".") + kSettingsFileExtension);
    const QString title = QStringLiteral("Settings File Name");
    QFileDialog dialog(AfxGetSafeOwner(owner), title, folder, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(kSettingsFileExtension));
    dialog.setSizeGripEnabled(true);
    if (!name.isEmpty())
        dialog.selectFile(name);
    if (ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title) != IDOK)
        return;
    const QString chosen = dialog.selectedFiles().value(0);
    if (!chosen.isEmpty())
        edit->setText(chosen);
}
