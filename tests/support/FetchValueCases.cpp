#include "tests/support/FetchValueCases.h"

#include "tests/support/ClientCsv.h"

#include <algorithm>

namespace testsupport
{

QStringList BoundaryTexts(int boundBytes)
{
    const int bytes = boundBytes;
    QStringList texts;
    for (const int length : {bytes / 2 - 1, bytes / 2, bytes / 2 + 1, bytes - 1, bytes, bytes + 1})
        texts << QString(length, u'a');
    // Two UTF-8 bytes or one UTF-16 unit each.
    for (const int length : {bytes / 2 - 1, bytes / 2, bytes / 2 + 1})
        texts << QString(length, u'ä');
    // Three UTF-8 bytes each, at the buffer after a leading ASCII character.
    texts << QStringLiteral("x") + QString((bytes - 1) / 3, QChar(0x6771));
    // Four UTF-8 bytes and two UTF-16 units each.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (const int count : {bytes / 4 - 1, bytes / 4, bytes / 4 + 1})
        texts << face.repeated(count);
    texts << QStringLiteral("Grüße 東京, \"quoted\"") << QString(100000, u'ß');
    return texts;
}

QStringList ExactNumberLiterals()
{
    return {QStringLiteral("9999999999999999999999999999.9999999999"),
            QStringLiteral("-9999999999999999999999999999.9999999999"),
            QStringLiteral("0.0000000001"),
            QStringLiteral("-0.0000000001"),
            QStringLiteral("0"),
            QStringLiteral("-0.5"),
            QStringLiteral("123456789012345678.9012345678"),
            QStringLiteral("-1234567890123456789.0123456789"),
            QStringLiteral("7922816251426433759.3543950335"),
            QStringLiteral("42"),
            QStringLiteral("NULL")};
}

QStringList TimestampLiterals()
{
    return {QStringLiteral("'2024-05-06 07:08:09.222551'"),
            QStringLiteral("'1999-12-31 23:59:59.999999'"),
            QStringLiteral("'2024-02-29 00:00:00'"),
            QStringLiteral("'2024-02-29 13:14:15.5'"),
            QStringLiteral("'0001-01-01 00:00:00.000001'"),
            QStringLiteral("'9999-12-31 23:59:59.999999'"),
            QStringLiteral("NULL")};
}

std::vector<FetchValueRow> FetchValueRows(int boundBytes)
{
    QStringList texts = BoundaryTexts(boundBytes);
    texts.insert(4, QString());
    texts.insert(5, QStringLiteral(""));
    std::vector<QByteArray> binaries;
    for (int i = 0; i < 3; ++i)
    {
        QByteArray binary(boundBytes - 1 + i, '\0');
        for (qsizetype b = 0; b < binary.size(); b += 3)
            binary[b] = static_cast<char>(b % 251);
        binaries.push_back(binary);
    }
    binaries.push_back(QByteArray());
    binaries.push_back(QByteArray(""));
    binaries.push_back(QStringLiteral("Grüße").toUtf8());
    binaries.push_back(QByteArray(3 * boundBytes, 'z'));
    const QStringList numbers = ExactNumberLiterals();
    const QStringList timestamps = TimestampLiterals();
    const auto count = std::max(
        {texts.size(), static_cast<qsizetype>(binaries.size()), numbers.size(), timestamps.size()});
    std::vector<FetchValueRow> rows;
    for (qsizetype i = 0; i < count; ++i)
        rows.push_back({static_cast<int>(i), texts[i % texts.size()],
                        binaries[static_cast<std::size_t>(i) % binaries.size()],
                        numbers[i % numbers.size()], timestamps[i % timestamps.size()]});
    return rows;
}

QString FetchValuesScript(SqlDialect dialect, const std::vector<FetchValueRow>& rows)
{
    const bool pg = dialect == SqlDialect::PostgreSql;
    QString script = QStringLiteral("DROP TABLE IF EXISTS fetch_values;\n"
                                    "CREATE TABLE fetch_values(k integer, t text, b %1, "
                                    "n numeric(38,10), ts timestamp);\n")
                         .arg(pg ? QStringLiteral("bytea") : QStringLiteral("BLOB"));
    for (const FetchValueRow& row : rows)
        script += QStringLiteral("INSERT INTO fetch_values VALUES(%1, %2, %3, %4, %5);\n")
                      .arg(row.k)
                      .arg(SqlTextLiteral(row.text),
                           pg ? PgBytesLiteral(row.bytes) : SqliteBytesLiteral(row.bytes),
                           row.number, row.timestamp);
    return script;
}

} // namespace testsupport
