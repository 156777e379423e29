#include "editor/SqlFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace
{
// Every c of text replaced by with, in one pass (the string class's own
// replacement by a longer text moves the rest of a large text once per
// match).
QString ReplaceChar(const QString& text, QChar c, QStringView with)
{
    const qsizetype count = text.count(c);
    if (count == 0)
        return text;
    QString result;
    result.reserve(text.size() + count * (with.size() - 1));
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(c); at >= 0; at = text.indexOf(c, from))
    {
        result.append(QStringView(text).mid(from, at - from));
        result.append(with);
        from = at + 1;
    }
    result.append(QStringView(text).mid(from));
    return result;
}
} // namespace

bool GetSqlFileStatus(const QString& path, SqlFileStatus& status)
{
    status = SqlFileStatus();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    status.m_mtime = info.lastModified();
    status.m_size = info.size();
    status.m_szFullName = info.absoluteFilePath();
    return true;
}

bool HasSqlFileChanged(const SqlFileStatus& recorded, const SqlFileStatus& current)
{
    return recorded.m_mtime != current.m_mtime || recorded.m_size != current.m_size;
}

QString SqlFileNotFoundText(const QString& path)
{
    return QStringLiteral("'%1'\nCannot open file. File not found.").arg(path);
}

QString SqlFileTooLargeText(const QString& path)
{
    return QStringLiteral("'%1'\nThe file size is too large to open.").arg(path);
}

QString DecodeSqlText(const QByteArray& bytes, bool& bCrLf)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
    {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE);
        text = decoder(bytes.mid(2));
    }
    else
    {
        const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(body);
        if (decoder.hasError())
            text = QString::fromLatin1(body);
    }
    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    bCrLf = firstEnd > 0 && text.at(firstEnd - 1) == QLatin1Char('\r');
    // One pass in place: replacing CR LF by LF through the string class
    // moves the rest of a large text once per line.
    QChar* out = text.data();
    const QChar* const end = text.constData() + text.size();
    for (const QChar* in = text.constData(); in != end; ++in)
    {
        if (*in != QLatin1Char('\r'))
            *out++ = *in;
        else
        {
            *out++ = QLatin1Char('\n');
            if (in + 1 != end && in[1] == QLatin1Char('\n'))
                ++in;
        }
    }
    text.truncate(out - text.constData());
    return text;
}

bool ReadSqlFile(const QString& path, QString& text, bool& bCrLf, QString& error)
{
    text.clear();
    bCrLf = false;
    error.clear();
    SqlFileStatus status;
    if (!GetSqlFileStatus(path, status))
    {
        error = SqlFileNotFoundText(path);
        return false;
    }
    if (status.m_size >= kMaxSqlFileSize)
    {
        error = SqlFileTooLargeText(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
    {
        error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return false;
    }
    text = DecodeSqlText(bytes, bCrLf);
    return true;
}

bool WriteSqlFile(const QString& path, const QString& text, bool bCrLf, QString& error)
{
    error.clear();
    const QByteArray bytes =
        (bCrLf ? ReplaceChar(text, QLatin1Char('\n'), u"\r\n") : text).toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
    {
        error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

QString TabsToSpaces(const QString& text, int nTabSize)
{
    return ReplaceChar(text, QLatin1Char('\t'), QString(std::max(nTabSize, 0), QLatin1Char(' ')));
}
