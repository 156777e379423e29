// Files that are no regular files: a named pipe, a device or a socket,
// seen without opening them (opening a named pipe waits for its
// other end). A command-line run writes its output and log to regular files
// only, and a file handed over to be opened is told for what it is.
#pragma once

#include <QString>

// The name of a named pipe's, a device's or a socket's file type (st_mode),
// as "a named pipe"; nullptr for any other type.
const char* SpecialFileKindName(unsigned mode);

// What the file at path is when it exists and is no regular file ("a named
// pipe", "a character device", "a symbolic link to a socket", ...); empty
// for a regular file, a folder (whose open or save fails with its own
// message), nothing, or a link to nothing. Never opens it.
QString NotRegularFileKind(const QString& path);

// Why a command-line run does not write its output or log at path, which
// exists and is no regular file: "'<path>'" and the reason on the next line.
// Empty when NotRegularFileKind is.
QString NotRegularFileRefusalText(const QString& path);
// The same reason for a file already open whose type is mode (st_mode).
QString NotRegularFileRefusalText(const QString& path, unsigned mode, bool bLink);

// What a command-line run refuses to write at path: a file that is no
// regular one, or a symbolic link; empty when it may write there.
QString CommandLineTargetRefusalText(const QString& path);
