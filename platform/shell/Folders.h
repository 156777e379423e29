// Where things live on this machine: the running program's own file, the
// temporary folder and the user's special folders (documents, local
// application data, desktop), and creating a folder together with its
// missing parents. The special folders follow the XDG base and user
// directories; the temporary folder keeps a trailing '/' as callers expect
// the temporary path to end in a separator. Reentrant: each call reads the
// environment afresh and keeps no state; nothing throws.
#pragma once

#include <QString>

namespace shell
{

// The running program's file, read from /proc/self/exe; empty when it
// cannot be read.
QString GetModuleFileName();

// $TMPDIR when it holds an absolute path, else "/tmp", always ending in '/'.
// Like the system call it stands in for, it does not check that the folder
// exists.
QString GetTempPath();

enum class SpecialFolder
{
    Personal,     // the XDG documents folder
    LocalAppData, // $XDG_DATA_HOME, default ~/.local/share
    Desktop,      // the XDG desktop folder
};

// The special folder's path without a trailing '/'. With create, a missing
// folder is created with its parents and the call fails with the error
// number when that is not possible. A missing local application-data
// folder and its missing parents are created private to the user (0700). Without it the path is
// answered whether or not the folder exists.
bool SHGetFolderPath(SpecialFolder folder, bool create, QString& path, unsigned& error);

// Creates the folder with every missing parent. Answers ERROR_SUCCESS when
// created, ERROR_ALREADY_EXISTS when the folder was there, ERROR_FILE_EXISTS
// when a file has that name, ERROR_BAD_PATHNAME for a path that is not
// absolute, else the error number of the first parent that failed.
unsigned SHCreateDirectoryEx(const QString& path);

// SHCreateDirectoryEx for folders that hold the user's private state: every
// folder it creates has mode 0700 (folders already there are left as they
// are).
unsigned CreatePrivateDirectory(const QString& path);

} // namespace shell
