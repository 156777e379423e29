// Any values stored in a font's settings section (typed right or wrong, out
// of range, or lines of the settings file that read as anything): the font
// read from them has a terminated face name of whole characters in at most
// 31 bytes, and a font read so is saved and read back unchanged.
#include "FuzzInput.h"

#include "common/LogFontProfile.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
const QString kCompany = QStringLiteral("Velkora");
const QString kProfile = QStringLiteral("Orvane (using ADO) 6.1");
const QString kRead = QStringLiteral("Options\\Editor\\Font");
const QString kWritten = QStringLiteral("Options\\Results\\Grid\\Font");

QTemporaryDir* g_home = nullptr;

bool Same(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           a.lfCharSet == b.lfCharSet && std::strcmp(a.lfFaceName, b.lfFaceName) == 0;
}

QByteArray StringValue(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + escaped.toUtf8() + '"';
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every input writes the settings file, and each write is flushed to
    // its disk: in memory that costs nothing, on a real disk most of the run.
    const QString memory = QStringLiteral("/dev/shm");
    g_home = new QTemporaryDir((QDir(memory).exists() ? memory : QDir::tempPath()) +
                               QStringLiteral("/ovado61-fuzz-XXXXXX"));
    qputenv("XDG_CONFIG_HOME", g_home->path().toUtf8());
    SetRegistryKey(kCompany);
    SetProfileName(kProfile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> fields = fuzz::ByteFields(data, size, 3);
    // Six numbers from the first field's bytes, the face from the second,
    // and the third as lines of their own.
    std::int32_t numbers[6] = {};
    std::memcpy(numbers, fields[0].constData(),
                std::min<std::size_t>(fields[0].size(), sizeof numbers));
    const char* names[6] = {"Height", "Weight", "Italic", "Underline", "PitchAndFamily", "CharSet"};
    QByteArray file = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\" +
                      kCompany.toUtf8() + '\\' + kProfile.toUtf8() + "\\Options\\Editor\\Font]\r\n";
    for (int i = 0; i < 6; ++i)
        file +=
            '"' + QByteArray(names[i]) + "\"=dword:" +
            QByteArray::number(static_cast<std::uint32_t>(numbers[i]), 16).rightJustified(8, '0') +
            "\r\n";
    const QString face = QString::fromUtf8(fields[1]);
    if (!face.contains(u'\n') && !face.contains(u'\r'))
        file += "\"FaceName\"=" + StringValue(face) + "\r\n";
    file += fields[2] + "\r\n";

    // Only the settings file: no damaged copy of an earlier input stays.
    const QDir folder(g_home->path() + QStringLiteral("/Velkora"));
    const QString userFile = CRegistryStore::Default().UserFile();
    if (folder.exists())
    {
        for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        {
            if (folder.filePath(name) != userFile)
                QFile::remove(folder.filePath(name));
        }
    }
    else
        QDir().mkpath(folder.path());
    QSaveFile save(userFile);
    if (!save.open(QIODevice::WriteOnly) || save.write(file) != file.size() || !save.commit())
        return 0;

    LOGFONT font;
    int bold = 0;
    int points = 0;
    if (!ReadStoredLogFont(kRead, &font, true, &bold, &points))
    {
        if (!Same(font, LOGFONT{}) || bold != 0 || points != 0)
            std::abort();
        return 0;
    }
    const qsizetype faceBytes = qsizetype(std::strlen(font.lfFaceName));
    if (faceBytes > LF_FACESIZE - 1 || QString::fromUtf8(font.lfFaceName, faceBytes).toUtf8() !=
                                           QByteArray(font.lfFaceName, faceBytes))
        std::abort();
    {
        CRegistryBatch batch;
        if (!WriteLogFont(&font, kWritten, true, &bold, &points))
            return 0;
    }
    LOGFONT again;
    int boldAgain = 0;
    int pointsAgain = 0;
    if (!ReadStoredLogFont(kWritten, &again, true, &boldAgain, &pointsAgain) ||
        !Same(font, again) || bold != boldAgain || points != pointsAgain)
        std::abort();
    return 0;
}
