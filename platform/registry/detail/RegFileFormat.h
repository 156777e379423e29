// Reading and writing a hive in the registry editor's export format
// ("Windows Registry Editor Version 5.00", `[key]` sections, `"name"="text"`,
// `@=` for a key's default value, `dword:`, `hex:` and `hex(n):` values).
// Written files end lines with CR LF; reading accepts LF or CR LF, `;`
// comment lines, and `hex` values continued with a backslash at line end.
// Pure functions on bytes; no file access.
#pragma once

#include "platform/registry/detail/KeyTree.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace reg::detail
{

// A hive name a section line may start with, and the key below the tree's
// root that it stands for (HKEY_CLASSES_ROOT is Software\Classes of the
// user's hive).
struct HiveMapping
{
    QString hiveName;
    QStringList pathInTree;
};

// Parses a whole file into `root` (which should be empty). An empty file is an
// empty hive. Anything unparseable (wrong first line, invalid UTF-8, an unknown
// hive, a malformed line, a key nested deeper than kMaxKeyDepth) fails with
// `error` naming the line. Linear in the file's size whatever its shape.
bool ParseRegFile(const QByteArray& bytes, const std::vector<HiveMapping>& mappings, KeyNode& root,
                  QString& error);

// The file text for a tree, sections named below `hiveName`. Every key gets a
// section, so empty keys survive; the root gets one only when it has values.
// A string holding a line break is written as hex(1), so every record stays
// on its line.
QByteArray FormatRegFile(const KeyNode& root, const QString& hiveName);

} // namespace reg::detail
