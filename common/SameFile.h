// Whether two paths name one file, however they spell it: a command-line
// run keeps its output and its log off its inputs, off the files it reads
// and off each other, also when one of the names reaches the file through
// a symbolic link, a hard link, "..", or a link to one of its folders.
// Names are never cleaned as text: "link/.." is the folder above the one
// the link points to, as the system walks it.
#pragma once

#include <QString>

#include <sys/types.h>

// What a name reaches as the system opens it: a file that exists by its
// device and inode; a file not made yet by its folder, resolved by the
// system (every link followed, ".." taken where the walk meets it), and its
// last part. When even the folder cannot be reached, the deepest of its
// folders that can be, resolved so, with the rest as written. A relative
// name is taken from the current folder. Never opens or makes anything.
struct FileIdentity
{
    bool bExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString resolved; // for a file that does not exist
};
FileIdentity IdentityOf(const QString& path);

// The file an open descriptor holds; bExists false when it cannot be read.
FileIdentity IdentityOfDescriptor(int fd);

bool SameIdentity(const FileIdentity& a, const FileIdentity& b);

// True when first and second reach the same file (IdentityOf).
bool IsSameFile(const QString& first, const QString& second);
