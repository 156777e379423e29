// Opening a local file with the desktop's default program for its type, as
// the Windows shell's "open" of a document did for the browser and the
// spreadsheet: the request goes to the desktop (QDesktopServices), never
// through a command string. Tests replace the opener to see which address
// would open without starting anything.
//
// Any thread may call OpenFileWithDesktop; the opener is read under a lock,
// and the desktop's own opener needs the program's GUI application object
// (without one the call fails). Nothing throws.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace shell
{

// Opens a file: address; true when the desktop accepted the request.
using DesktopOpener = std::function<bool(const QUrl&)>;

// Opens the existing local file with the desktop's default program for it.
// Errors: ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing file,
// ERROR_NO_ASSOCIATION when the desktop could not open it.
bool OpenFileWithDesktop(const QString& path, unsigned& error);

// Replaces the opener and answers the one before; an empty opener restores
// the desktop's own.
DesktopOpener SetDesktopOpener(DesktopOpener opener);

} // namespace shell
