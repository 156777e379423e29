/*
 * Turns the bytes of SQL files into text with plain line feeds and back again. ReadSqlFile checks
 * the file's status and size, reads it and hands the bytes to DecodeSqlText, which chooses the
 * encoding by the byte-order mark, or else by whether the bytes are valid UTF-8. The encoding and
 * the line-end flag go back to the caller, who passes them to WriteSqlFile to keep the file's
 * form. No state is held between calls. The other functions compare file status, build messages
 * for the user or replace tabs.
 */
#include "editor/SqlFile.h"

#include "common/ErrorText.h"
#include "common/RegularFiles.h"
#include "platform/file/WholeFile.h"

#include <QFile>
#include <QFileInfo>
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
    // The exact final size, so the appends need no further allocation: 10 characters with 2 line
    // feeds that become CR LF give 10 + 2 * 1 = 12. With an empty replacement the count is
    // subtracted instead.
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
    // Cleared first, so that a failed call leaves an invalid time and a size of 0 rather than an
    // earlier file's values.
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
    // Any difference counts, not just a later time, so a file put back from an older copy is
    // noticed too. The path is not compared.
    return recorded.m_mtime != current.m_mtime || recorded.m_size != current.m_size;
}

QString SqlFileNotFoundText(const QString& path)
{
    // A name that is there but no file is told for what it is: "not found"
    // would send the user looking for a file that exists.
    QString kind = NotRegularFileKind(path);
    if (kind.isEmpty() && QFileInfo(path).isDir())
        kind = QStringLiteral("a folder");
    // Both values go into one arg call, which fills the places in a single pass; with chained
    // calls a path that itself contains %2 would be filled in by mistake.
    if (!kind.isEmpty())
        return QStringLiteral("'%1'\nCannot open file. The file is %2, not a regular file.")
            .arg(path, kind);
    return QStringLiteral("'%1'\nCannot open file. File not found.").arg(path);
}

QString SqlFileTooLargeText(const QString& path)
{
    return QStringLiteral("'%1'\nThe file size is too large to open.").arg(path);
}

namespace
{
// The length of the valid UTF-8 sequence at p (at most left bytes), or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
int Utf8SequenceLength(const unsigned char* p, qsizetype left)
{
    // The first byte is read unchecked, so left must be at least 1. It sets the length, and for
    // some values it also narrows the range of the second byte.
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2;
    else if (b == 0xE0)
    {
        length = 3;
        // E0 9F BF would be U+07FF, which fits in two bytes, so the second byte must be A0 or
        // more.
        low = 0xA0;
    }
    else if (b == 0xED)
    {
        length = 3;
        // ED A0 80 would be U+D800, the first surrogate.
        high = 0x9F;
    }
    else if (b >= 0xE1 && b <= 0xEF)
        length = 3;
    else if (b == 0xF0)
    {
        length = 4;
        // F0 8F BF BF would be U+FFFF, which fits in three bytes.
        low = 0x90;
    }
    else if (b == 0xF4)
    {
        length = 4;
        // F4 90 80 80 would be U+110000, just past the last code point.
        high = 0x8F;
    }
    else if (b >= 0xF1 && b <= 0xF3)
        length = 4;
    // A length of 0 is left for stray continuation bytes and for C0, C1 and F5 upwards. The test
    // against left must come before p[1] is read, as a sequence may be cut off at the end of the
    // data.
    if (length == 0 || length > left || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return length;
}

// The line (from 1) that holds the byte at offset, counting line ends as
// the editor does: CR LF, LF and a lone CR.
int LineOfOffset(QByteArrayView bytes, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
            ++line;
        else if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))
            ++line;
    }
    return line;
}

// The line (from 1) that holds the character at offset of decoded text,
// counting line ends as LineOfOffset does.
int LineOfTextOffset(QStringView text, qsizetype offset)
{
    int line = 1;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i)
    {
        if (text[i] == u'\n')
            ++line;
        else if (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
            ++line;
    }
    return line;
}

// UTF-16 of the given byte order: every unit of a character (a pair of
// surrogates, or any other unit) as itself, and each unit that is no
// character (a surrogate without its partner) and an odd last byte as the
// replacement character. *pFirstOther: the text offset of the first such,
// or -1.
QString DecodeUtf16(QByteArrayView bytes, bool bBigEndian, qsizetype* pFirstOther)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    // An odd last byte gets a place of its own: 5 bytes make 2 units and a text of 3 characters.
    QString text(units + bytes.size() % 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < units; ++i)
    {
        const unsigned char first = data[2 * i];
        const unsigned char second = data[2 * i + 1];
        out[i] = QChar(bBigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first));
    }
    qsizetype firstOther = -1;
    for (qsizetype i = 0; i < units; ++i)
    {
        // The search for a partner stops at units, because the place for an odd last byte is not
        // filled yet. A complete pair is stepped over as a whole, so its low half is not taken for
        // a lone one.
        if (out[i].isHighSurrogate() && i + 1 < units && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
        {
            if (firstOther < 0)
                firstOther = i;
            out[i] = QChar::ReplacementCharacter;
        }
    }
    if (bytes.size() % 2 != 0)
    {
        if (firstOther < 0)
            firstOther = units;
        out[units] = QChar::ReplacementCharacter;
    }
    *pFirstOther = firstOther;
    return text;
}
} // namespace

QString DecodeUtf8OrLatin1(QByteArrayView bytes, qsizetype* pFirstOther, bool* pMultiByte)
{
    QString text;
    // No UTF-8 sequence gives more UTF-16 units than it has bytes, so this is enough.
    text.reserve(bytes.size());
    qsizetype firstOther = -1;
    bool bMultiByte = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype runStart = 0; // the valid bytes not yet decoded start here
    // Valid bytes are gathered into a run and decoded together when a foreign byte or the end is
    // reached. For 61 E9 62 C3 A9, the run 61 is decoded, E9 is added as U+00E9, and the last run
    // gives b and U+00E9 again; the first other byte is at 1.
    for (qsizetype i = 0; i < n;)
    {
        const int length = Utf8SequenceLength(data + i, n - i);
        if (length > 0)
        {
            bMultiByte = bMultiByte || length > 1;
            i += length;
            continue;
        }
        if (firstOther < 0)
            firstOther = i;
        text += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        text += QChar(data[i]);
        // Just one byte is given up, and the next is tried as the start of a sequence: after a
        // broken E2 41 the 41 is still read as A.
        runStart = ++i;
    }
    text += QString::fromUtf8(bytes.sliced(runStart));
    if (pFirstOther)
        *pFirstOther = firstOther;
    if (pMultiByte)
        *pMultiByte = bMultiByte;
    return text;
}

QString MixedEncodingWarningText(const QString& path, int nLine, bool bUtf16)
{
    if (bUtf16)
        return QStringLiteral(
                   "'%1'\nLine %2 holds bytes that are not UTF-16, which the file's byte-order "
                   "mark says it is. The UTF-16 text was read as itself and each other unit, "
                   "or an odd last byte, as the replacement character (U+FFFD); check the line "
                   "before running it. Saving writes the file in UTF-16, with the "
                   "replacement characters.")
            .arg(path, QString::number(nLine));
    return QStringLiteral("'%1'\nLine %2 holds bytes that are not UTF-8 beside text that is. "
                          "The UTF-8 text was read as itself and each other byte as the Latin-1 "
                          "character of its value; check the line before running it. Saving "
                          "writes the file in UTF-8.")
        .arg(path, QString::number(nLine));
}

QString MixedEncodingRefusalText(const QString& path, int nLine, bool bUtf16)
{
    if (bUtf16)
        return QStringLiteral(
                   "'%1'\nLine %2 holds bytes that are not UTF-16, which the file's byte-order "
                   "mark says it is, so which characters they stand for is not known; nothing "
                   "of the file was run. Save the file in one encoding (UTF-8) and run it "
                   "again.")
            .arg(path, QString::number(nLine));
    return QStringLiteral("'%1'\nLine %2 holds bytes that are not UTF-8 beside text that is, so "
                          "which characters they stand for is not known; nothing of the file was "
                          "run. Save the file in one encoding (UTF-8) and run it again.")
        .arg(path, QString::number(nLine));
}

QString DecodeSqlText(const QByteArray& bytes, bool& bCrLf, int* pMixedLine, bool* pUtf16,
                      SqlFileEncoding* pEncoding)
{
    if (pMixedLine)
        *pMixedLine = 0;
    const bool bUtf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (pUtf16)
        *pUtf16 = bUtf16;
    SqlFileEncoding encoding = !bUtf16                        ? SqlFileEncoding::Utf8
                               : bytes.startsWith("\xFE\xFF") ? SqlFileEncoding::Utf16BE
                                                              : SqlFileEncoding::Utf16LE;
    QString text;
    if (bUtf16)
    {
        qsizetype firstOther = -1;
        text =
            DecodeUtf16(QByteArrayView(bytes).sliced(2), bytes.startsWith("\xFE\xFF"), &firstOther);
        // The line must be found before the line ends are changed below, since the offset counts
        // the CRs that are dropped there.
        if (firstOther >= 0 && pMixedLine)
            *pMixedLine = LineOfTextOffset(text, firstOther);
    }
    else
    {
        // A UTF-8 byte-order mark says what the file is as surely as a
        // sequence of UTF-8 does: a byte that is not UTF-8 after it makes
        // the file mixed, never one wholly in Latin-1.
        const bool bUtf8Mark = bytes.startsWith("\xEF\xBB\xBF");
        if (bUtf8Mark)
            encoding = SqlFileEncoding::Utf8Bom;
        const QByteArray body = bUtf8Mark ? bytes.mid(3) : bytes;
        // Stateless makes a sequence cut off at the end of the file an error, instead of something
        // kept for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder(body);
        // Valid UTF-8 skips the slower byte-by-byte decoding. The error flag is meaningful only
        // after the conversion above has run.
        if (decoder.hasError())
        {
            qsizetype firstOther = -1;
            bool bMultiByte = false;
            text = DecodeUtf8OrLatin1(body, &firstOther, &bMultiByte);
            // A lone E9 among ASCII makes the file Latin-1 and no line is reported; with C3 A9
            // elsewhere, or a mark at the start, the file is mixed, its line is reported and it
            // keeps its UTF-8 encoding.
            if ((bMultiByte || bUtf8Mark) && firstOther >= 0 && pMixedLine)
                *pMixedLine = LineOfOffset(body, firstOther);
            if (!bMultiByte && !bUtf8Mark)
                encoding = SqlFileEncoding::Latin1;
        }
    }
    if (pEncoding)
        *pEncoding = encoding;
    const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
    // Must be read while the CRs are still there. The first LF decides for the whole file, so a
    // save writes uniform line ends even where the file had both kinds; a text without LF gives
    // false.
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

bool ReadSqlFile(const QString& path, QString& text, bool& bCrLf, QString& error, int* pMixedLine,
                 bool* pUtf16, SqlFileEncoding* pEncoding)
{
    // The results are reset before the first check, so a caller sees defined values after a
    // failure as well.
    if (pEncoding)
        *pEncoding = SqlFileEncoding::Utf8;
    if (pMixedLine)
        *pMixedLine = 0;
    if (pUtf16)
        *pUtf16 = false;
    text.clear();
    bCrLf = false;
    error.clear();
    SqlFileStatus status;
    if (!GetSqlFileStatus(path, status))
    {
        error = SqlFileNotFoundText(path);
        return false;
    }
    // Checked before reading, so that a huge file is not loaded first. A file of exactly the limit
    // is refused.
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
    // readAll returns what it got even when it fails midway. Without this test the beginning of a
    // file would pass for the whole, and a later save could overwrite the rest.
    if (file.error() != QFileDevice::NoError)
    {
        error = QStringLiteral("'%1'\n%2").arg(path, file.errorString());
        return false;
    }
    text = DecodeSqlText(bytes, bCrLf, pMixedLine, pUtf16, pEncoding);
    return true;
}

bool CanEncodeSqlText(const QString& text, SqlFileEncoding encoding)
{
    if (encoding != SqlFileEncoding::Latin1)
        return true;
    // Latin-1 covers U+0000 to U+00FF. Both halves of a surrogate pair lie above that, so testing
    // single units is enough.
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

QString SqlFileLatin1ToUtf8Text(const QString& path)
{
    return QStringLiteral("'%1'\nThe file was read as Latin-1, and the text now holds characters "
                          "that Latin-1 cannot hold. It will be saved as UTF-8.")
        .arg(path);
}

bool WriteSqlFile(const QString& path, const QString& text, bool bCrLf, QString& error,
                  SqlFileEncoding encoding)
{
    error.clear();
    // Expects lines that end in LF alone, as DecodeSqlText leaves them; a CR LF already in the
    // text would become CR CR LF.
    const QString lines = bCrLf ? ReplaceChar(text, QLatin1Char('\n'), u"\r\n") : text;
    QByteArray bytes;
    // Falls back to UTF-8 only for Latin-1, the one encoding CanEncodeSqlText can refuse, because
    // toLatin1 would lose the characters it cannot hold.
    switch (CanEncodeSqlText(lines, encoding) ? encoding : SqlFileEncoding::Utf8)
    {
    case SqlFileEncoding::Utf8:
        bytes = lines.toUtf8();
        break;
    case SqlFileEncoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + lines.toUtf8();
        break;
    case SqlFileEncoding::Utf16LE:
    case SqlFileEncoding::Utf16BE:
    {
        const bool bBigEndian = encoding == SqlFileEncoding::Utf16BE;
        // Two bytes for the mark and two for each unit, all filled below. The letter A is written
        // as 41 00 in little-endian order and as 00 41 in big-endian order.
        bytes.resize(2 + 2 * lines.size());
        char* out = bytes.data();
        *out++ = bBigEndian ? '\xFE' : '\xFF';
        *out++ = bBigEndian ? '\xFF' : '\xFE';
        for (const QChar c : lines)
        {
            const char16_t unit = c.unicode();
            *out++ = char(bBigEndian ? unit >> 8 : unit & 0xFF);
            *out++ = char(bBigEndian ? unit & 0xFF : unit >> 8);
        }
        break;
    }
    case SqlFileEncoding::Latin1:
        bytes = lines.toLatin1();
        break;
    }
    // WriteWhole answers 0 for success and otherwise an error number, which is turned into the
    // user's text.
    if (const int failure = CWholeFile::WriteWhole(path, bytes))
    {
        error = QStringLiteral("'%1'\n").arg(path) +
                GetFileExceptionText(FileExceptionCauseFromErrno(failure));
        return false;
    }
    return true;
}

QString TabsToSpaces(const QString& text, int nTabSize)
{
    // Each tab becomes the same number of blanks whatever its column, so it does not align to tab
    // stops: with a size of 4, a tab after one letter still gives 4 blanks, not 3. A size of 0 or
    // less removes the tabs.
    return ReplaceChar(text, QLatin1Char('\t'), QString(std::max(nTabSize, 0), QLatin1Char(' ')));
}
