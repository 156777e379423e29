#include "platform/shell/FileVersion.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace shell
{
namespace
{
// Assembled at run time so that the scanner's own binary does not carry the
// marker prefix as a text of its own.
QByteArray MarkerPrefix()
{
    QByteArray prefix("OV_FILEVERSION");
    prefix += '=';
    return prefix;
}

// A version is one to four dot-separated numbers ending at a NUL byte.
// Answers the length of the version text at data, or 0 when there is none
// (or when it runs past the end of the buffer).
qsizetype VersionLength(const char* data, qsizetype available)
{
    qsizetype length = 0;
    int parts = 1;
    bool digitSeen = false;
    while (length < available && length < 64)
    {
        const char c = data[length];
        if (c == '\0')
            return digitSeen ? length : 0;
        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if (c == '.' && digitSeen && parts < 4)
        {
            digitSeen = false;
            ++parts;
        }
        else
            return 0;
        ++length;
    }
    return 0;
}
} // namespace

bool GetFileVersionString(QString& version, const QString& path)
{
    version.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray magic = file.read(4);
    if (magic != QByteArray("\x7f"
                            "ELF",
                            4))
        return false;

    const QByteArray prefix = MarkerPrefix();
    constexpr qint64 kChunk = 1024 * 1024;
    // Each chunk keeps the tail of the previous one, so a marker that
    // straddles a chunk boundary is still found whole.
    const qsizetype keep = prefix.size() + 64;
    QByteArray window = magic;
    qint64 scanned = magic.size();
    while (scanned < kFileVersionScanLimit)
    {
        const QByteArray chunk = file.read(qMin(kChunk, kFileVersionScanLimit - scanned));
        const bool atEnd = chunk.isEmpty();
        scanned += chunk.size();
        window += chunk;
        qsizetype from = 0;
        for (;;)
        {
            const qsizetype at = window.indexOf(prefix, from);
            if (at < 0)
                break;
            const qsizetype start = at + prefix.size();
            const qsizetype length =
                VersionLength(window.constData() + start, window.size() - start);
            if (length > 0)
            {
                version = QString::fromLatin1(window.constData() + start, length);
                return true;
            }
            if (!atEnd && window.size() - start < 65)
                break; // possibly cut by the chunk end: look again with more data
            from = at + 1;
        }
        if (atEnd)
            break;
        if (window.size() > keep)
            window = window.right(keep);
    }
    return false;
}

} // namespace shell
