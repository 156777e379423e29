// Reading and writing the SQL files of query windows, and the status record
// the query window compares to notice changes made outside the program.
//
// A SQL file is plain text. It is read as UTF-8 (a UTF-8 byte-order mark is
// dropped); a file with a UTF-16 byte-order mark is read as UTF-16. In a
// file that is not valid UTF-8 throughout, every valid UTF-8 sequence is
// still read as its character and every other byte as the Latin-1
// character of its value, so no byte turns into a replacement character: a
// file wholly in Latin-1 (no valid sequence of two or more bytes, and no
// UTF-8 byte-order mark) reads byte for byte as Latin-1, and a file that
// mixes the two never has its UTF-8 text re-read as other characters. Such
// a mixed file is told to the caller by the line of its first byte that is
// not UTF-8. A UTF-16 file that is not valid UTF-16 (a surrogate without
// its partner, an odd last byte) is told the same way, by the line of the
// first such unit, each of which reads as the replacement character. Text
// handed out ends its lines with '\n' alone; bCrLf tells whether the file's
// first line end was CR LF, so a save can write the lines back as the file
// had them.
//
// A save writes the encoding the file was read in (SqlFileEncoding): UTF-8
// with or without its byte-order mark, UTF-16 in the file's byte order with
// its mark, or Latin-1 for a file read wholly as Latin-1 (a text that
// Latin-1 cannot hold any more is the caller's to ask about first). A file
// that mixed UTF-8 with other bytes is written as UTF-8.
//
// Writing is whole or not at all: the text goes to a temporary file beside
// the target, which replaces the target only once everything was written;
// a failure leaves the old file as it was. Any thread; nothing throws;
// failures answer false with a text for the user.
#pragma once

#include <QDateTime>
#include <QString>

// Files this large or larger are refused (2 to the 28th, less one).
inline constexpr qint64 kMaxSqlFileSize = 268435455;

// The encoding a file was read in, which a save writes it in again.
enum class SqlFileEncoding
{
    Utf8,    // no byte-order mark (also a file that mixed UTF-8 with other bytes)
    Utf8Bom, // UTF-8 after its byte-order mark
    Utf16LE, // after the mark FF FE
    Utf16BE, // after the mark FE FF
    Latin1,  // a file wholly in Latin-1
};

// What is known of a file at its last load or save.
struct SqlFileStatus
{
    QDateTime m_mtime;    // last modification; invalid when none was read
    qint64 m_size = 0;    // bytes
    QString m_szFullName; // absolute path
};

// Reads the status of an existing file; false when there is none.
bool GetSqlFileStatus(const QString& path, SqlFileStatus& status);

// True when the file on disk differs from the recorded status by its
// modification time or by its size.
bool HasSqlFileChanged(const SqlFileStatus& recorded, const SqlFileStatus& current);

// The messages of a file that cannot be opened.
QString SqlFileNotFoundText(const QString& path);
QString SqlFileTooLargeText(const QString& path);

// Reads a whole file into text (see above). Refuses a missing file and one
// of kMaxSqlFileSize bytes or more with the two texts above.
// *pMixedLine, when given, is the line (from 1) of the first byte that is
// not UTF-8 in a file that also holds valid UTF-8 sequences of two or more
// bytes or starts with a UTF-8 byte-order mark, or of the first unit that
// is not UTF-16 in a UTF-16 file; else 0. *pUtf16, when given, tells
// whether the file was read as UTF-16; *pEncoding, when given, the encoding
// it was read in.
bool ReadSqlFile(const QString& path, QString& text, bool& bCrLf, QString& error,
                 int* pMixedLine = nullptr, bool* pUtf16 = nullptr,
                 SqlFileEncoding* pEncoding = nullptr);

// Decodes a file's bytes as ReadSqlFile does.
QString DecodeSqlText(const QByteArray& bytes, bool& bCrLf, int* pMixedLine = nullptr,
                      bool* pUtf16 = nullptr, SqlFileEncoding* pEncoding = nullptr);

// Whether every character of text can be written in encoding (only
// Latin-1 cannot hold them all).
bool CanEncodeSqlText(const QString& text, SqlFileEncoding encoding);

// The message that a file read as Latin-1 now holds characters Latin-1
// cannot hold, asked before it is saved as UTF-8.
QString SqlFileLatin1ToUtf8Text(const QString& path);

// Every valid UTF-8 sequence of bytes as its character, every other byte as
// the Latin-1 character of its value. *pFirstOther: the offset of the first
// byte that is not UTF-8, or -1; *pMultiByte: whether a valid sequence of
// two or more bytes was met.
QString DecodeUtf8OrLatin1(QByteArrayView bytes, qsizetype* pFirstOther = nullptr,
                           bool* pMultiByte = nullptr);

// The messages about a file that mixes UTF-8 with other bytes, or a UTF-16
// file (bUtf16) that is not valid UTF-16: a window that opens it warns; a
// command-line run refuses to run it.
QString MixedEncodingWarningText(const QString& path, int nLine, bool bUtf16);
QString MixedEncodingRefusalText(const QString& path, int nLine, bool bUtf16);

// Writes text in encoding (with its byte-order mark where it has one), each
// '\n' written as CR LF when bCrLf is set. A Latin-1 text that Latin-1
// cannot hold (CanEncodeSqlText) is written as UTF-8.
bool WriteSqlFile(const QString& path, const QString& text, bool bCrLf, QString& error,
                  SqlFileEncoding encoding = SqlFileEncoding::Utf8);

// Every tab of text replaced by nTabSize blanks.
QString TabsToSpaces(const QString& text, int nTabSize);
