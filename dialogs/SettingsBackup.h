// The backup file the two settings imports (Tools > Settings > Import... and
// Import v5.0 Settings...) write the current settings to before they import:
// checking the name the user typed, and the Save dialog of its "..." button.
// UI thread only; the messages go through AfxMessageBox.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Checks the backup name in edit (trimmed): required, its folder created
// when missing, a valid file name, ".ovado61s" added when it has no
// extension, and the user's consent to replace an existing file and, when
// importPath names the same file, to overwrite the file about to be
// imported. On false the edit has the focus; on true path holds the name.
bool ValidateSettingsBackupFile(QLineEdit* edit, const QString& importPath, QString& path);

// The "Settings File Name" Save dialog started from the edit's folder and
// file name; the chosen path replaces the edit's text.
void BrowseSettingsBackupFile(QWidget* owner, QLineEdit* edit);
