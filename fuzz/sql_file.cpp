// Any bytes given as a SQL file: decoding hands out lines ended by '\n'
// alone, loses no byte of a file that is not UTF-8 (each byte one
// character), and what is saved from the text (UTF-8, line ends as the file
// had them) reads back as the same text with the same line ends.
#include "editor/SqlFile.h"

#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace
{
// Text that UTF-8 can carry unchanged: no half of a surrogate pair alone.
bool HasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    bool bCrLf = false;
    const QString text = DecodeSqlText(bytes, bCrLf);
    if (text.contains(u'\r') || (bCrLf && !text.contains(u'\n')))
        std::abort();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    const QByteArray body = !utf16 && bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    [[maybe_unused]] const QString probe = utf8(body);
    if (!utf16 && utf8.hasError())
    {
        // Each valid UTF-8 sequence is read as its character and each other
        // byte as one character: never more characters than bytes (CR LF
        // pairs aside), and no replacement character the bytes do not spell.
        if (text.size() > body.size() - body.count("\r\n") ||
            (text.contains(QChar(0xFFFD)) && !body.contains("\xEF\xBF\xBD")))
            std::abort();
    }
    // A text that begins with a byte-order mark of its own, or that holds
    // what UTF-8 cannot carry, is not expected to come back whole.
    if (text.startsWith(QChar(0xFEFF)) || HasLoneSurrogate(text))
        return 0;
    const QString path = folder.path() + QStringLiteral("/fuzz.sql");
    QString error;
    if (!WriteSqlFile(path, text, bCrLf, error))
        std::abort();
    QString again;
    bool bCrLfAgain = false;
    if (!ReadSqlFile(path, again, bCrLfAgain, error) || again != text ||
        (text.contains(u'\n') && bCrLfAgain != bCrLf))
        std::abort();
    return 0;
}
