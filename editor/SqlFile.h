// Reading and writing the SQL files of query windows, and the status record
// the query window compares to notice changes made outside the program.
//
// A SQL file is plain text. It is read as UTF-8 (a UTF-8 byte-order mark is
// dropped); a file with a UTF-16 byte-order mark is read as UTF-16, and a
// file that is not valid UTF-8 is read byte for byte as Latin-1, so no byte
// turns into a replacement character. Text handed out ends its lines with
// '\n' alone; bCrLf tells whether the file's first line end was CR LF, so a
// save can write the lines back as the file had them.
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
bool ReadSqlFile(const QString& path, QString& text, bool& bCrLf, QString& error);

// Decodes a file's bytes as ReadSqlFile does.
QString DecodeSqlText(const QByteArray& bytes, bool& bCrLf);

// Writes text as UTF-8 without a byte-order mark, each '\n' written as
// CR LF when bCrLf is set.
bool WriteSqlFile(const QString& path, const QString& text, bool bCrLf, QString& error);

// Every tab of text replaced by nTabSize blanks.
QString TabsToSpaces(const QString& text, int nTabSize);
