// File versions. Program files here carry no version resource, so our own
// binaries embed a marker text, "OV_FILEVERSION=" followed by the version
// ("6.1.0.0"), which GetFileVersionString finds by scanning the start of an
// ELF file. Place OV_DECLARE_FILE_VERSION once in a source file that is
// linked into the program or component itself (not into a static library
// object nothing references, which the linker would leave out).
// Reentrant; nothing throws.
#pragma once

#include <QString>

// Embeds the version marker in the binary built from this source file.
#define OV_DECLARE_FILE_VERSION(versionText)                                                       \
    [[gnu::used]] static const char ovFileVersionMarker[] = "OV_FILEVERSION=" versionText

namespace shell
{

// How far into a file the marker is searched for.
constexpr qint64 kFileVersionScanLimit = 64 * 1024 * 1024;

// Answers true with the version text ("6.1.0.0") when the file is an ELF
// file that carries a version marker within kFileVersionScanLimit bytes;
// false with an empty version otherwise (missing file, other format, no
// marker).
bool GetFileVersionString(QString& version, const QString& path);

} // namespace shell
