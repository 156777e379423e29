// The desktop's registration of a program as the opener of one kind of
// file, in place of the shell's file-type registration: a desktop entry
// "<entryId>.desktop" in the user's applications folder
// ($XDG_DATA_HOME/applications) that opens files with the program, and the
// default for the MIME type in the user's mimeapps.list
// ($XDG_CONFIG_HOME), the files that xdg-open and FindExecutable follow.
// Every other line of mimeapps.list is kept as it was; each file is written
// whole or not at all. Reentrant; nothing throws.
#pragma once

#include <QString>

namespace shell
{

// With bRegister, makes program (an absolute path) the default opener of
// mimeType under the entry's id and name; without it, removes the entry and
// the default when that default names this entry. False with an error text
// when a file could not be written; *pFailure, when given, then names that
// file and the errno value of the failure, for the caller's own words.
struct FileTypeFailure
{
    QString path;
    int error = 0;
};
bool RegisterFileType(const QString& entryId, const QString& name, const QString& program,
                      const QString& mimeType, bool bRegister, QString& error,
                      FileTypeFailure* pFailure = nullptr);

} // namespace shell
