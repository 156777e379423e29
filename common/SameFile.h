// Whether two paths name one file, however they spell it: a command-line
// run keeps its output and its log off its inputs and off each other, also
// when one of the names reaches the file through a symbolic link, a hard
// link, "..", or a link to one of its folders.
#pragma once

#include <QString>

// True when first and second name the same file, as the system opens a
// name or as a program opens it that resolves "." and ".." in the text
// before the system sees it (SQLite does, so "nosuch/../db" reaches "db"
// though "nosuch" is missing): the names are the same file when any form of
// one reaches what any form of the other reaches. Files that exist are
// compared by device and inode; a file not made yet by its path, with the
// folders that exist resolved as the system resolves them (links followed)
// and the rest as written. A relative path is taken from the current
// folder. Never opens or makes anything.
bool IsSameFile(const QString& first, const QString& second);
