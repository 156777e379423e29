/*
 * Checks how a version is read out of a program file: the file must be ELF and hold the text
 * "OV_FILEVERSION=", a version of numbers with dots, and a closing zero byte. The macro below puts
 * such a marker into this test program, and the first test reads it back from the running
 * program's own file. The other tests put files together from kElf and Marker in a temporary
 * folder. Where no version is found, the result must be false and the string empty, whatever it
 * held before.
 */
#include "platform/shell/FileVersion.h"
#include "platform/shell/Folders.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

OV_DECLARE_FILE_VERSION("9.8.7.6");

namespace
{
QByteArray Marker(const char* version)
{
    QByteArray marker("OV_FILEVERSION");
    // Added on its own, so the literal above does not put a second "OV_FILEVERSION=" into this
    // program, which the first test scans.
    marker += '=';
    marker += version;
    // The closing zero is part of the marker. The case that chops off this one byte must find
    // nothing.
    marker += '\0';
    return marker;
}

// The literal is split after "\x7f" because "E" is a hex digit and would be read as part of the
// escape. The length covers 1 + 3 + 3 bytes.
const QByteArray kElf("\x7f"
                      "ELF\x02\x01\x01",
                      7);

TEST(FileVersionTest, ReadsTheMarkerOfThisProgram)
{
    QString version;
    ASSERT_TRUE(shell::GetFileVersionString(version, shell::GetModuleFileName()));
    EXPECT_EQ(version, "9.8.7.6");
}

TEST(FileVersionTest, FindsAWellFormedMarkerInElfFilesOnly)
{
    struct Case
    {
        const char* label;
        QByteArray contents;
        bool found;
        const char* version;
    };
    // For the boundary case the padding is chunk - 7 - 8 bytes after the 7 bytes of kElf. The
    // marker then starts 8 bytes before the 1 MiB mark and is split by it.
    const qsizetype chunk = 1024 * 1024;
    // A marker with a letter, with no version or with five parts does not end the search: the
    // well-formed one after them is still found.
    const Case cases[] = {
        {"marker near the start", kElf + QByteArray(100, '\0') + Marker("6.1.0.0"), true,
         "6.1.0.0"},
        {"marker across the first chunk boundary",
         kElf + QByteArray(chunk - kElf.size() - 8, '\0') + Marker("6.1.2.3"), true, "6.1.2.3"},
        {"two-part version", kElf + Marker("6.1"), true, "6.1"},
        {"a damaged marker is skipped",
         kElf + Marker("6.x") + Marker("") + Marker("1.2.3.4.5") + Marker("7.0.0.1"), true,
         "7.0.0.1"},
        {"marker cut by the end of the file", kElf + Marker("6.1").chopped(1), false, ""},
        {"no marker", kElf + QByteArray(5000, 'x'), false, ""},
        {"not an ELF file", QByteArray("MZ") + Marker("6.1.0.0"), false, ""},
        {"empty file", QByteArray(), false, ""},
    };
    const QString folder = testsupport::MakeTempFolder("version");
    int index = 0;
    for (const Case& c : cases)
    {
        const QString path = folder + QString("/file%1").arg(index++);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.contents);
        file.close();
        QString version = "stale";
        EXPECT_EQ(shell::GetFileVersionString(version, path), c.found) << c.label;
        EXPECT_EQ(version, QString(c.version)) << c.label;
    }
}

TEST(FileVersionTest, MarkerBeyondTheScanLimitIsNotSeen)
{
    const QString path = testsupport::MakeTempFolder("version") + "/large";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kElf);
    // Seeking past the end and writing there makes a large file without writing the gap. The
    // marker is whole, so only its position can keep it from being found.
    ASSERT_TRUE(file.seek(shell::kFileVersionScanLimit + 16)); // a sparse gap, not real data
    file.write(Marker("6.1.0.0"));
    file.close();
    QString version;
    EXPECT_FALSE(shell::GetFileVersionString(version, path));
}

TEST(FileVersionTest, MissingFileHasNoVersion)
{
    QString version = "stale";
    EXPECT_FALSE(shell::GetFileVersionString(version, testsupport::TestHome() + "/no/such/file"));
    EXPECT_TRUE(version.isEmpty());
}

} // namespace
