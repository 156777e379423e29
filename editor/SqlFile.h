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
// Writing is whole or not at all: the text goes to a temporary file beside
// the target, which replaces the target only once everything was written;
// a failure leaves the old file as it was. Any thread; nothing throws;
// failures answer false with a text for the user.
#pragma once

#include <QDateTime>
#include <QString>

// Files this large or larger are refused (2 to the 28th, less one).
inline constexpr qint64 kMaxSqlFileSize = 268435455;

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
// whether the file was read as UTF-16.
bool ReadSqlFile(const QString& path, QString& text, bool& bCrLf, QString& error,
                 int* pMixedLine = nullptr, bool* pUtf16 = nullptr);

// Decodes a file's bytes as ReadSqlFile does.
QString DecodeSqlText(const QByteArray& bytes, bool& bCrLf, int* pMixedLine = nullptr,
                      bool* pUtf16 = nullptr);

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

// Writes text as UTF-8 without a byte-order mark, each '\n' written as
// CR LF when bCrLf is set.
bool WriteSqlFile(const QString& path, const QString& text, bool bCrLf, QString& error);

// Every tab of text replaced by nTabSize blanks.
QString TabsToSpaces(const QString& text, int nTabSize);
