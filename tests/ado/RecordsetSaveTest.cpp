// Recordset::Save: ADO's XML persistence format read back by a standard XML
// parser (schema, every row, every typed value, NULL values left out), the
// ADTG TableGram walked by its published grammar (header, handler options,
// result descriptor with the row count, column descriptors, one row
// operation per row, the closing token), from SQLite and PostgreSQL, and
// the failures: a fetch error half way and a refusing device leave no file
// and keep an existing one.
#include "tests/ado/ConnectionTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <set>

namespace
{

// Runs Recordset::Save into files and memory buffers and checks the bytes with two small readers,
// so the writer is not judged by its own code. ParseXml turns an XML document into columns and
// rows, and WalkTablegram turns a binary one into counts, names and the first column's values;
// both report damage in an error field that tests check before anything else. The fixture supplies
// a SQLite connection and a temporary folder, while PostgreSQL tests open their own connection.
// Saving consumes the recordset, so a test that saves in two formats runs its query anew for each.
const QString kRowsetNamespace = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kSchemaNamespace = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kTypeNamespace = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
// Elements are matched by the full namespace and not by prefix, so the prefixes the writer picks
// do not matter to the parser. This one marks the data rows, as opposed to the schema elements.
const QString kRowNamespace = QStringLiteral("#RowsetSchema");

// One column of the schema, built from an AttributeType element and the datatype element that
// follows it. Rows refer to a column by attribute, which can differ from the name the query gave
// it.
struct XmlColumn
{
    QString attribute;
    QString name; // rs:name, else the attribute
    QString type; // dt:type
    // Empty when the datatype element carries no rs:dbtype.
    QString dbType;
};

struct XmlRowset
{
    std::vector<XmlColumn> columns;
    // Each row: attribute name -> value; a NULL value has no entry.
    std::vector<std::map<QString, QString>> rows;
    QString error;
};

// Scans start elements in document order without checking how they are nested. Elements it does
// not know, such as the one around the rows, are passed over in silence.
XmlRowset ParseXml(const QByteArray& bytes)
{
    XmlRowset rowset;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
    {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const auto attributes = reader.attributes();
        if (reader.namespaceUri() == kSchemaNamespace && reader.name() == u"AttributeType")
        {
            XmlColumn column;
            column.attribute = attributes.value(QString(), QStringLiteral("name")).toString();
            // Asks whether rs:name is present rather than whether it is empty, so an empty rs:name
            // would be reported as such and not hidden by the fallback.
            column.name =
                attributes.hasAttribute(kRowsetNamespace, QStringLiteral("name"))
                    ? attributes.value(kRowsetNamespace, QStringLiteral("name")).toString()
                    : column.attribute;
            rowset.columns.push_back(column);
        }
        else if (reader.namespaceUri() == kSchemaNamespace && reader.name() == u"datatype")
        {
            // The datatype describes the column added last, so its AttributeType must have started
            // before it.
            rowset.columns.back().type =
                attributes.value(kTypeNamespace, QStringLiteral("type")).toString();
            rowset.columns.back().dbType =
                attributes.value(kRowsetNamespace, QStringLiteral("dbtype")).toString();
        }
        else if (reader.namespaceUri() == kRowNamespace && reader.name() == u"row")
        {
            std::map<QString, QString> row;
            // An empty value still makes an entry, which is how the tests tell an empty text from
            // NULL.
            for (const QXmlStreamAttribute& attribute : attributes)
                row[attribute.name().toString()] = attribute.value().toString();
            rowset.rows.push_back(std::move(row));
        }
    }
    // atEnd() is also true after a parse error, so the loop ends the same way for a complete and a
    // broken document. Only this check tells them apart.
    if (reader.hasError())
        rowset.error =
            reader.errorString() + QStringLiteral(" at line %1").arg(reader.lineNumber());
    return rowset;
}

// Gives empty bytes for a missing file as well as for an empty one, so a test that expects a file
// must compare with content that is not empty.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Exactly 100000 UTF-16 units. The running number makes each piece different, so a lost, doubled
// or swapped block shows in a comparison. All characters used are single units, so the cut cannot
// split a surrogate pair.
QString LongText()
{
    QString text;
    for (int i = 0; text.size() < 100000; ++i)
        text += QStringLiteral("Zeile %1 grüße ☃ ").arg(i);
    text.truncate(100000);
    return text;
}

// A device that takes a given number of bytes and then refuses more.
class RefusingDevice : public QBuffer
{
public:
    explicit RefusingDevice(qint64 limit) : m_limit(limit) {}

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        // A write that would cross the limit is refused whole, with nothing stored: at position
        // 98304 with a limit of 100000, a write of 4096 bytes fails although 1696 would still fit.
        if (pos() + length > m_limit)
        {
            // QIODevice reports failure by -1 and keeps the reason in the error string, which the
            // test expects to find again in the raised error.
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, length);
    }

private:
    qint64 m_limit;
};

class RecordsetSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so tests can use
        // m_connection without checking it.
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(adotest::Sqlite().IsReady()) << adotest::Sqlite().ErrorText().toStdString();
        m_connection = adotest::Open(adotest::Sqlite().ConnectionString());
        ASSERT_TRUE(m_connection);
    }

    ADODB::RecordsetPtr Query(const QString& sql) { return m_connection->Execute(sql); }

    QString PathOf(const QString& name) const { return m_folder.filePath(name); }

    // Members are destroyed in reverse order: the connection is let go first, then the folder is
    // deleted with its files, and the scope ends last.
    ADODB::ThreadScope m_scope;
    QTemporaryDir m_folder;
    ADODB::ConnectionPtr m_connection;
};

TEST_F(RecordsetSaveTest, XmlFromSqliteCarriesEveryRowAndValueAndLeavesNullsOut)
{
    // Each character here is a trap for an XML attribute: markup characters and quotes must be
    // escaped, and a parser turns a raw tab or line break into a space. The text survives only if
    // those are written as character references.
    const QString special = QStringLiteral("a<b & 'c' \"d\"\ttab\nline\r\nend Grüße 東京");
    QString quoted = special;
    // Doubled for the SQL literal only; the comparison below uses the undoubled text.
    quoted.replace(u'\'', QStringLiteral("''"));
    const QString text = LongText();
    const QStringList statements{
        QStringLiteral("CREATE TABLE saved_values(i INTEGER, r DOUBLE, s VARCHAR(40), u TEXT, "
                       "b BLOB)"),
        QStringLiteral("INSERT INTO saved_values VALUES(-42, 0.1, '%1', '%2', X'00017F80FF')")
            .arg(quoted, text),
        QStringLiteral("INSERT INTO saved_values VALUES(NULL, NULL, NULL, NULL, NULL)"),
        QStringLiteral("INSERT INTO saved_values VALUES(7, 1e300, '', '', X'')")};
    for (const QString& statement : statements)
        ASSERT_EQ(adotest::ErrorOf([&] { m_connection->Execute(statement); }).toStdString(), "")
            << statement.left(80).toStdString();

    ADODB::RecordsetPtr recordset;
    ASSERT_EQ(adotest::ErrorOf(
                  [&] {
                      recordset = Query(
                          QStringLiteral("SELECT i, r, s, u, b FROM saved_values ORDER BY rowid"));
                  }),
              QString());
    const QString path = PathOf(QStringLiteral("x.xml"));
    ASSERT_EQ(adotest::ErrorOf([&] { recordset->Save(path, ADODB::adPersistXML); }), QString());
    EXPECT_TRUE(recordset->EndOfFile()) << "Save reads the rows to the end";

    const XmlRowset rowset = ParseXml(ReadFile(path));
    ASSERT_TRUE(rowset.error.isEmpty()) << rowset.error.toStdString();
    ASSERT_EQ(rowset.columns.size(), 5u);
    const QStringList names{"i", "r", "s", "u", "b"};
    for (std::size_t c = 0; c < 5; ++c)
        EXPECT_EQ(rowset.columns[c].name, names[static_cast<int>(c)]);
    EXPECT_EQ(rowset.columns[0].type, QStringLiteral("int"));
    EXPECT_EQ(rowset.columns[1].type, QStringLiteral("float"));
    EXPECT_EQ(rowset.columns[2].type, QStringLiteral("string"));
    EXPECT_EQ(rowset.columns[4].type, QStringLiteral("bin.hex"));

    ASSERT_EQ(rowset.rows.size(), 3u);
    // Whole maps are compared, so an attribute too many fails as well as a wrong value. The blob
    // X'00017F80FF' comes back as lower-case hex, two digits a byte.
    const std::map<QString, QString> first{
        {"i", "-42"}, {"r", "0.1"}, {"s", special}, {"u", text}, {"b", "00017f80ff"}};
    EXPECT_EQ(rowset.rows[0], first);
    // The row element itself must still be there, which the count of three above has checked; only
    // its attributes are gone.
    EXPECT_TRUE(rowset.rows[1].empty()) << "NULL values are left out of the row";
    const std::map<QString, QString> third{
        {"i", "7"}, {"r", "1e+300"}, {"s", ""}, {"u", ""}, {"b", ""}};
    EXPECT_EQ(rowset.rows[2], third) << "empty texts stay, unlike NULL";
}

// An XML name cannot hold a space or start with a digit, an element cannot have two attributes
// called a, and xmlns is reserved. The column c1 is a valid name that no substitute name may take.
TEST_F(RecordsetSaveTest, ColumnNamesThatAreNoXmlNamesKeepTheirNameInRsName)
{
    const ADODB::RecordsetPtr recordset = Query(QStringLiteral(
        "SELECT 1 AS \"order id\", 2 AS \"2nd\", 3 AS a, 4 AS a, 5 AS c1, 6 AS xmlns"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    recordset->Save(buffer, ADODB::adPersistXML);
    const XmlRowset rowset = ParseXml(buffer.data());
    ASSERT_TRUE(rowset.error.isEmpty()) << rowset.error.toStdString();
    ASSERT_EQ(rowset.columns.size(), 6u);
    const QStringList names{"order id", "2nd", "a", "a", "c1", "xmlns"};
    std::set<QString> attributes;
    for (std::size_t c = 0; c < 6; ++c)
    {
        EXPECT_EQ(rowset.columns[c].name, names[static_cast<int>(c)]);
        attributes.insert(rowset.columns[c].attribute);
    }
    EXPECT_EQ(attributes.size(), 6u) << "every column has an attribute of its own";
    ASSERT_EQ(rowset.rows.size(), 1u);
    // Column c holds the number c + 1, so this ties each attribute to its own column: the second a
    // must give 4, and a swap with the first would give 3.
    for (std::size_t c = 0; c < 6; ++c)
        EXPECT_EQ(rowset.rows[0].at(rowset.columns[c].attribute), QString::number(c + 1));
}

// Every type the layer maps, from rows held in memory, so each VARIANT kind
// reaches the writer exactly as the layer hands it out.
TEST_F(RecordsetSaveTest, XmlWritesEveryMappedTypeInItsSchemaType)
{
    // One column of the test: the type it is declared with, the value it holds, and the schema
    // types and text expected in the file. An empty dbType means that rs:dbtype is to be missing
    // or empty.
    struct Case
    {
        ADODB::DataTypeEnum type;
        _variant_t value;
        const char* dtType;
        const char* dbType;
        QString text;
    };
    DATEPARTS stamp{};
    stamp.year = 1999;
    stamp.month = 12;
    stamp.day = 31;
    stamp.hour = 23;
    stamp.minute = 59;
    stamp.second = 59;
    // The fraction counts nanoseconds, so this is .999999 seconds. The date number given with it
    // below, 36525.99999999, lies about 0.000864 seconds before midnight and would read as
    // 23:59:59.999136. The expected text can therefore come only from these parts.
    stamp.fraction = 999999000;
    stamp.kind = DATEPARTS_TIMESTAMP;
    // A CY counts ten-thousandths.
    CY money{};
    money.int64 = -123456789; // -12345.6789
    // The value is Lo64 divided by ten to the scale, with the sign kept apart: 1234567 with scale
    // 3 gives -1234.567.
    DECIMAL exact{};
    exact.scale = 3;
    exact.Lo64 = 1234567;
    exact.sign = DECIMAL_NEG;
    // Several values sit where a detour would show: 0.1f widened to a double would print as
    // 0.10000000149011612, and the largest unsigned 64-bit number does not fit a signed one. The
    // adDate value has no parts, so its text comes from the day number: 36526.5 is noon on 1
    // January 2000.
    const std::vector<Case> cases{
        {ADODB::adTinyInt, _variant_t(static_cast<CHAR>(-5)), "i1", "", "-5"},
        {ADODB::adUnsignedTinyInt, _variant_t(static_cast<BYTE>(250)), "ui1", "", "250"},
        {ADODB::adSmallInt, _variant_t(static_cast<SHORT>(-300)), "i2", "", "-300"},
        {ADODB::adInteger, _variant_t(static_cast<LONG>(70000)), "int", "", "70000"},
        {ADODB::adBigInt, _variant_t(-9223372036854775807LL), "i8", "", "-9223372036854775807"},
        {ADODB::adUnsignedBigInt, _variant_t(18446744073709551615ULL), "ui8", "",
         "18446744073709551615"},
        {ADODB::adSingle, _variant_t(0.1f), "r4", "", "0.1"},
        {ADODB::adDouble, _variant_t(1.0 / 3.0), "float", "", "0.3333333333333333"},
        {ADODB::adCurrency, _variant_t(money), "i8", "currency", "-12345.6789"},
        {ADODB::adDecimal, _variant_t(exact), "number", "decimal", "-1234.567"},
        {ADODB::adBoolean, _variant_t(true), "boolean", "", "True"},
        {ADODB::adBoolean, _variant_t(false), "boolean", "", "False"},
        {ADODB::adDBTimeStamp, _variant_t(stamp, 36525.99999999), "dateTime", "timestamp",
         "1999-12-31T23:59:59.999999"},
        {ADODB::adDate, _variant_t(36526.5, VT_DATE), "dateTime", "variantdate",
         "2000-01-01T12:00:00"},
        {ADODB::adGUID, _variant_t(QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}")),
         "uuid", "", "{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"},
        {ADODB::adVarChar, _variant_t(QStringLiteral("narrow")), "string", "str", "narrow"},
        // Characters XML cannot hold at all become U+FFFD; a pair of
        // surrogates stays the character it makes.
        {ADODB::adVarWChar, _variant_t(QStringLiteral("bell\u0007 smile 😀")), "string", "",
         QStringLiteral("bell\uFFFD smile 😀")},
        {ADODB::adVarBinary, MakeByteArrayVariant(QByteArray("\x01\xAB", 2)), "bin.hex", "",
         "01ab"}};

    ADODB::detail::RowsetData data;
    std::vector<_variant_t> row;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        ADODB::detail::RowsetColumn column;
        column.name = QStringLiteral("c%1").arg(i);
        column.type = cases[i].type;
        column.attributes = ADODB::adFldIsNullable | ADODB::adFldMayBeNull;
        data.columns.push_back(column);
        row.push_back(cases[i].value);
    }
    data.rows.push_back(row);
    // A second row with NULL in each column, so that leaving NULL out is checked for each type and
    // not just for texts.
    data.rows.push_back(std::vector<_variant_t>(cases.size(), _variant_t::Null()));
    ADODB::Recordset recordset;
    // The rows come from memory, hence no connection. The data is moved away here; the checks
    // below work from cases, which keeps its own values.
    recordset.OpenRowset(nullptr, std::move(data));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(adotest::ErrorOf([&] { recordset.Save(buffer, ADODB::adPersistXML); }), QString());

    const XmlRowset rowset = ParseXml(buffer.data());
    ASSERT_TRUE(rowset.error.isEmpty()) << rowset.error.toStdString();
    ASSERT_EQ(rowset.columns.size(), cases.size());
    ASSERT_EQ(rowset.rows.size(), 2u);
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // Names like c0 are valid and unique XML names, so the attribute is taken to equal the
        // column name. If the writer renamed one, at() would throw.
        const QString name = QStringLiteral("c%1").arg(i);
        EXPECT_EQ(rowset.columns[i].type.toStdString(), cases[i].dtType) << i;
        EXPECT_EQ(rowset.columns[i].dbType.toStdString(), cases[i].dbType) << i;
        EXPECT_EQ(rowset.rows[0].at(name).toStdString(), cases[i].text.toStdString()) << i;
    }
    EXPECT_TRUE(rowset.rows[1].empty());
}

TEST_F(RecordsetSaveTest, EmptyResultGivesTheSchemaAndNoRows)
{
    const ADODB::RecordsetPtr recordset =
        Query(QStringLiteral("SELECT id, name FROM t WHERE id < 0"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    recordset->Save(buffer, ADODB::adPersistXML);
    const XmlRowset rowset = ParseXml(buffer.data());
    ASSERT_TRUE(rowset.error.isEmpty()) << rowset.error.toStdString();
    EXPECT_EQ(rowset.columns.size(), 2u);
    EXPECT_TRUE(rowset.rows.empty());
    // Checked in the raw bytes because ParseXml ignores this element: a document without any data
    // section would look just as empty to it.
    EXPECT_TRUE(buffer.data().contains("<rs:data>\n</rs:data>"));
}

TEST_F(RecordsetSaveTest, XmlFromPostgresKeepsEveryTypeExact)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr pg = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(pg);
    // The first number has 36 significant digits, more than a double (17) or a DECIMAL (at most
    // 29) can hold, so it stays exact only if it never passes through either. The second is the
    // smallest step of scale 10 and must not turn into exponent form.
    const ADODB::RecordsetPtr recordset = pg->Execute(QStringLiteral(
        "SELECT 12345678901234567890123456.1234567890::numeric(38,10) AS n, "
        "-0.0000000001::numeric(38,10) AS small, "
        "DATE '2024-02-29' AS d, TIME '13:45:12.5' AS tm, "
        "TIMESTAMP '2024-02-29 13:45:12.123456' AS ts, 9223372036854775807::bigint AS big, "
        "32767::smallint AS si, 1.5::real AS re, 0.1::float8 AS dbl, '\\x00ff10'::bytea AS by, "
        "'Grüße ☃'::text AS tx, "
        "NULL::integer AS nothing"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(adotest::ErrorOf([&] { recordset->Save(buffer, ADODB::adPersistXML); }), QString());
    const XmlRowset rowset = ParseXml(buffer.data());
    ASSERT_TRUE(rowset.error.isEmpty()) << rowset.error.toStdString();
    ASSERT_EQ(rowset.columns.size(), 12u);

    const std::map<QString, std::pair<QString, QString>> types{
        {"n", {"number", "numeric"}}, {"d", {"date", ""}},
        {"tm", {"time", ""}},         {"ts", {"dateTime", "timestamp"}},
        {"big", {"i8", ""}},          {"si", {"i2", ""}},
        {"re", {"r4", ""}},           {"dbl", {"float", ""}},
        {"by", {"bin.hex", ""}},      {"nothing", {"int", ""}}};
    for (const XmlColumn& column : rowset.columns)
    {
        // The columns small and tx are not in the table, so their types go unchecked here; their
        // values are checked below.
        const auto expected = types.find(column.name);
        if (expected == types.end())
            continue;
        EXPECT_EQ(column.type, expected->second.first) << column.name.toStdString();
        EXPECT_EQ(column.dbType, expected->second.second) << column.name.toStdString();
    }

    ASSERT_EQ(rowset.rows.size(), 1u);
    // The column called nothing is missing on purpose: the maps are compared whole, so writing
    // anything for its NULL would fail. The numeric keeps all ten decimals, its final zero
    // included.
    const std::map<QString, QString> row{{"n", "12345678901234567890123456.1234567890"},
                                         {"small", "-0.0000000001"},
                                         {"d", "2024-02-29"},
                                         {"tm", "13:45:12.5"},
                                         {"ts", "2024-02-29T13:45:12.123456"},
                                         {"big", "9223372036854775807"},
                                         {"si", "32767"},
                                         {"re", "1.5"},
                                         {"dbl", "0.1"},
                                         {"by", "00ff10"},
                                         {"tx", "Grüße ☃"}};
    EXPECT_EQ(rowset.rows[0], row);
}

// Walks a TableGram by its grammar: little-endian integers, sections with
// a token and a USHORT size, rows with a token, a NULL bitmap and the
// values in the column layouts the writer documents.
struct Tablegram
{
    // What the walk has gathered. After an error the fields read so far keep their values, and the
    // counts still at -1 show that the result descriptor was not reached.
    QByteArray header;
    QByteArray recordSetGuid;
    int visibleColumns = -1;
    int totalColumns = -1;
    quint32 rowCount = 0;
    QStringList columnNames;
    std::vector<int> columnTypes;
    int rowOperations = 0;
    // One entry per row, with NULL written as the word. A first column of a type the walk only
    // steps over gives empty strings.
    QStringList firstColumnValues; // as text: integers, or UTF-16 text
    // True only when the closing token is the very last byte.
    bool done = false;
    QString error;
};

// One position moves through the bytes, shared by the small readers below. Each section's size is
// used to jump to its end, so fields the test does not look at need not be understood. Any
// mismatch is thrown as a text and ends up in error.
Tablegram WalkTablegram(const QByteArray& bytes)
{
    Tablegram gram;
    qsizetype pos = 0;
    // Each byte read passes through this check. Jumps that add to pos are not checked at once, but
    // the next read after an overlong jump is, and reports the truncation.
    const auto need = [&](qsizetype count)
    {
        if (pos + count > bytes.size())
            throw QStringLiteral("truncated at %1").arg(pos);
    };
    const auto u8 = [&]
    {
        need(1);
        return static_cast<unsigned char>(bytes[pos++]);
    };
    const auto u16 = [&]
    {
        // The low byte goes into a local first because C++ does not fix which operand of | is
        // evaluated first, and both reads move pos.
        const unsigned low = u8();
        return low | (static_cast<unsigned>(u8()) << 8);
    };
    const auto u32 = [&]
    {
        const quint32 low = u16();
        return low | (static_cast<quint32>(u16()) << 16);
    };
    // The length is in UTF-16 units and not bytes, so callers that hold a byte count must halve
    // it.
    const auto text = [&](quint32 units)
    {
        QString value;
        for (quint32 i = 0; i < units; ++i)
            value += QChar(static_cast<char16_t>(u16()));
        return value;
    };
    try
    {
        need(9);
        gram.header = bytes.left(9);
        pos = 9;
        if (u8() != 0x02)
            throw QStringLiteral("no handler options");
        const unsigned optionsSize = u16();
        // Copied without moving pos; the options size, which counts from here, then carries the
        // walk past the whole section.
        gram.recordSetGuid = bytes.mid(pos, 16);
        pos += optionsSize;
        if (u8() != 0x03)
            throw QStringLiteral("no result descriptor");
        const unsigned resultSize = u16();
        // Taken before any field is read, since the size counts from here. The row count lies 29
        // bytes in (16 + 3 + 2 + 2 + 6), and the jump to resultEnd skips whatever follows it.
        const qsizetype resultEnd = pos + resultSize;
        pos += 16 + 3;
        gram.visibleColumns = static_cast<int>(u16());
        gram.totalColumns = static_cast<int>(u16());
        pos += 6;
        gram.rowCount = u32();
        pos = resultEnd;
        // Looks at the token without consuming it, so the first token that is no column descriptor
        // is left for the row loop.
        while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) == 0x06)
        {
            ++pos;
            const unsigned size = u16();
            const qsizetype end = pos + size;
            pos += 3 + 2;
            gram.columnNames.append(text(u16()));
            gram.columnTypes.push_back(static_cast<int>(u16()));
            // Goes to the end given by the section's size, past the rest of the descriptor after
            // the type.
            pos = end;
        }
        const int columns = static_cast<int>(gram.columnNames.size());
        // Consumes the token even when it is not a row, which is why pos steps back by one after
        // the loop.
        while (u8() == 0x07)
        {
            ++gram.rowOperations;
            const qsizetype bitmap = pos;
            // One bit per column, rounded up to whole bytes: 2 columns take 1 byte, 11 columns
            // take 2.
            pos += (columns + 7) / 8;
            for (int c = 0; c < columns; ++c)
            {
                // Bits count from the low end of each byte: column 10 is bit 2 of the second byte.
                // A set bit means NULL.
                const bool null = (bytes[bitmap + c / 8] >> (c % 8)) & 1;
                if (null)
                {
                    if (c == 0)
                        gram.firstColumnValues.append(QStringLiteral("NULL"));
                    // A NULL takes no bytes after the bitmap, so reading a value here would shift
                    // everything behind it.
                    continue;
                }
                QString value;
                // Each case must move pos by exactly the size of its value. Values have no markers
                // between them, so one wrong size puts the walk out of step, and it ends in a
                // false token or a truncation.
                switch (gram.columnTypes[static_cast<std::size_t>(c)])
                {
                case 3: // DBTYPE_I4
                    value = QString::number(static_cast<qint32>(u32()));
                    break;
                case 20: // DBTYPE_I8
                    value = QString::number(u32() | (static_cast<quint64>(u32()) << 32));
                    break;
                case 130: // DBTYPE_WSTR
                    // The stored length counts bytes, two for each unit.
                    value = text(u32() / 2);
                    break;
                case 128: // DBTYPE_BYTES
                    // The length is read first and moves pos past itself; C++17 evaluates the
                    // right side of an assignment before the left, so the bytes are skipped from
                    // there.
                    pos += u32();
                    break;
                case 2:  // DBTYPE_I2
                case 11: // DBTYPE_BOOL
                case 18: // DBTYPE_UI2
                    value = QString::number(u16());
                    break;
                case 4:  // DBTYPE_R4
                case 19: // DBTYPE_UI4
                    pos += 4;
                    break;
                case 5:  // DBTYPE_R8
                case 6:  // DBTYPE_CY
                case 7:  // DBTYPE_DATE
                case 21: // DBTYPE_UI8
                    pos += 8;
                    break;
                case 16: // DBTYPE_I1
                case 17: // DBTYPE_UI1
                    pos += 1;
                    break;
                case 131: // DBTYPE_NUMERIC: precision, scale, sign, 16 value bytes
                    pos += 19;
                    break;
                case 133: // DBTYPE_DBDATE
                case 134: // DBTYPE_DBTIME
                    pos += 6;
                    break;
                case 135: // DBTYPE_DBTIMESTAMP
                    pos += 16;
                    break;
                default:
                    // Without a known size there is no way to find the next value, so the walk
                    // gives up rather than guess.
                    throw QStringLiteral("a column type the test does not walk");
                }
                if (c == 0)
                    gram.firstColumnValues.append(value);
            }
        }
        // Gives back the token that ended the row loop, so that it can be tested as the closing
        // one.
        --pos;
        // The token is read before pos is compared, as && goes from left to right, so pos must
        // then stand at the end of the bytes.
        gram.done = u8() == 0x0F && pos == bytes.size();
    }
    catch (const QString& error)
    {
        gram.error = error;
    }
    return gram;
}

TEST_F(RecordsetSaveTest, AdtgHeaderCountsAndRowsFollowThePublishedGrammar)
{
    // Enough rows of long text that the file is written in several blocks
    // before the row count is filled in.
    const ADODB::RecordsetPtr recordset = Query(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500) "
        "SELECT CASE WHEN i % 10 = 0 THEN NULL ELSE i END AS num, "
        "printf('%.200c row %d', 'x', i) AS txt FROM n"));
    const QString path = PathOf(QStringLiteral("rows.adtg"));
    ASSERT_EQ(adotest::ErrorOf([&] { recordset->Save(path); }), QString())
        << "ADTG is the default format";
    const QByteArray bytes = ReadFile(path);
    // Each text has at least 206 UTF-16 units, the 200 x and " row 1", so 412 bytes; 2500 of them
    // make 1030000 before anything else is counted.
    ASSERT_GT(bytes.size(), 1000000) << "the test wants a file written in several blocks";

    const Tablegram gram = WalkTablegram(bytes);
    ASSERT_TRUE(gram.error.isEmpty()) << gram.error.toStdString();
    EXPECT_EQ(gram.header, QByteArray("\x01\x07TG!\x01\x00\x00\x01", 9));
    EXPECT_EQ(gram.recordSetGuid,
              QByteArray("\xB6\x92\xF2\x3F\x04\xB2\xCF\x11\x8D\x23\x00\xAA\x00\x5F\xFE\x58", 16));
    EXPECT_EQ(gram.visibleColumns, 2);
    EXPECT_EQ(gram.totalColumns, 2);
    EXPECT_EQ(gram.columnNames, QStringList({"num", "txt"}));
    // This number comes from the descriptor near the start, the next from counting the rows
    // themselves. Their agreement shows that the count was filled in at the right place.
    EXPECT_EQ(gram.rowCount, 2500u);
    EXPECT_EQ(gram.rowOperations, 2500);
    EXPECT_TRUE(gram.done) << "the TableGram ends with its closing token and nothing after it";
    ASSERT_EQ(gram.firstColumnValues.size(), 2500);
    EXPECT_EQ(gram.firstColumnValues[0], QStringLiteral("1"));
    // Index 9 is i = 10, the first multiple of ten. The last row, 2500, is NULL too, so 2499 is
    // the last number that can be checked.
    EXPECT_EQ(gram.firstColumnValues[9], QStringLiteral("NULL"));
    EXPECT_EQ(gram.firstColumnValues[2498], QStringLiteral("2499"));
}

TEST_F(RecordsetSaveTest, AdtgFromPostgresLaysEveryTypeOutByItsColumn)
{
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr pg = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(pg);
    // Eleven columns need a second bitmap byte, and the NULL in each third tx is recorded there.
    // Those rows are also shorter than the others, so the walk has to follow the bitmap to stay in
    // step.
    const ADODB::RecordsetPtr recordset = pg->Execute(QStringLiteral(
        "SELECT i AS id, (i * 1.5)::numeric(38,10) AS n, i::smallint AS si, i::real AS re, "
        "i::float8 AS dbl, i::bigint AS big, DATE '2024-01-01' + i AS d, "
        "TIME '10:00' + i * INTERVAL '1 second' AS tm, "
        "TIMESTAMP '2024-01-01 10:00:00.25' + i * INTERVAL '1 minute' AS ts, "
        "decode(lpad(to_hex(i), 8, '0'), 'hex') AS by, "
        "CASE WHEN i % 3 = 0 THEN NULL ELSE 'text ' || i END AS tx "
        "FROM generate_series(1, 1000) AS i"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(adotest::ErrorOf([&] { recordset->Save(buffer, ADODB::adPersistADTG); }), QString());
    const Tablegram gram = WalkTablegram(buffer.data());
    ASSERT_TRUE(gram.error.isEmpty()) << gram.error.toStdString();
    EXPECT_EQ(gram.columnNames,
              QStringList({"id", "n", "si", "re", "dbl", "big", "d", "tm", "ts", "by", "tx"}));
    EXPECT_EQ(gram.columnTypes[1], 131) << "numeric(38,10) travels as a NUMERIC";
    EXPECT_EQ(gram.rowCount, 1000u);
    EXPECT_EQ(gram.rowOperations, 1000);
    EXPECT_TRUE(gram.done);
    ASSERT_EQ(gram.firstColumnValues.size(), 1000);
    // Reaching the right id in the last row shows that the sizes of all eleven column layouts
    // added up in the 999 rows before it.
    EXPECT_EQ(gram.firstColumnValues[999], QStringLiteral("1000"));
}

TEST_F(RecordsetSaveTest, AdtgOfASqliteBooleanColumnHoldsEveryNonZeroNumberAsTrue)
{
    // SQLite keeps any value in a BOOLEAN column; a TableGram's boolean
    // holds only true or false.
    Query(QStringLiteral("CREATE TABLE saved_flags(k INTEGER, f BOOLEAN)"));
    Query(QStringLiteral(
        "INSERT INTO saved_flags VALUES(1, 0), (2, 1), (3, 2), (4, -1), (5, NULL), (6, 0.5)"));
    const ADODB::RecordsetPtr recordset =
        Query(QStringLiteral("SELECT f FROM saved_flags ORDER BY k"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_EQ(adotest::ErrorOf([&] { recordset->Save(buffer, ADODB::adPersistADTG); }), QString());
    const Tablegram gram = WalkTablegram(buffer.data());
    ASSERT_TRUE(gram.error.isEmpty()) << gram.error.toStdString();
    ASSERT_EQ(gram.columnTypes, std::vector<int>{11});
    // True is stored as 0xFFFF in two bytes, which the walk reads as the unsigned 65535. The 2 and
    // -1 come out the same, and 0.5 must count as true instead of being cut to 0 first.
    EXPECT_EQ(gram.firstColumnValues,
              QStringList({"0", "65535", "65535", "65535", "NULL", "65535"}));
}

TEST_F(RecordsetSaveTest, AdtgOfAnEmptyResultCountsNoRows)
{
    const ADODB::RecordsetPtr recordset =
        Query(QStringLiteral("SELECT id, name FROM t WHERE id < 0"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    recordset->Save(buffer, ADODB::adPersistADTG);
    const Tablegram gram = WalkTablegram(buffer.data());
    ASSERT_TRUE(gram.error.isEmpty()) << gram.error.toStdString();
    EXPECT_EQ(gram.rowCount, 0u);
    EXPECT_EQ(gram.rowOperations, 0);
    EXPECT_EQ(gram.columnNames, QStringList({"id", "name"}));
    // Both counts start at zero in Tablegram, so they would look right even if the walk had
    // stopped early. This check and the names show that it went through to the end.
    EXPECT_TRUE(gram.done);
}

TEST_F(RecordsetSaveTest, FetchFailureHalfWayKeepsTheOldFileAndLeavesNoOther)
{
    // PostgreSQL hands the rows over through a cursor a block at a time and
    // meets the division by zero only when the fetch reaches row 30000.
    OV_REQUIRE_PG_CLUSTER();
    const ADODB::ConnectionPtr pg = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(pg);
    // The divisor depends on i, so the server cannot work the division out while planning; it
    // fails only when row 30000 is computed.
    const QString failing = QStringLiteral(
        "SELECT CASE WHEN i = 30000 THEN 1 / (i - 30000) ELSE i END AS v, 'text' AS s "
        "FROM generate_series(1, 40000) AS i");
    for (const ADODB::PersistFormatEnum format : {ADODB::adPersistXML, ADODB::adPersistADTG})
    {
        const QString path = PathOf(QStringLiteral("kept.file"));
        // Written anew for each format, so the second round does not depend on what the first left
        // behind.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("the earlier export");
        old.close();

        ADODB::RecordsetPtr recordset;
        ASSERT_EQ(adotest::ErrorOf([&] { recordset = pg->Execute(failing); }), QString())
            << "the failure is to come while the rows are read";
        const QString error = adotest::ErrorOf([&] { recordset->Save(path, format); });
        EXPECT_TRUE(error.contains(QStringLiteral("division by zero"))) << error.toStdString();
        EXPECT_EQ(ReadFile(path), QByteArray("the earlier export")) << "format " << format;
        // The listing would also show a partly written file under another name.
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList({"kept.file"}))
            << "format " << format;
    }
}

TEST_F(RecordsetSaveTest, RefusingDeviceRaisesTheWriteError)
{
    for (const ADODB::PersistFormatEnum format : {ADODB::adPersistXML, ADODB::adPersistADTG})
    {
        const ADODB::RecordsetPtr recordset = Query(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "SELECT i, printf('%.100c', 'y') AS s FROM n"));
        // 5000 rows of 100 characters come to at least 500000 bytes in either format, so the limit
        // is met while rows are being written and not only at the end.
        RefusingDevice device(100000);
        device.open(QIODevice::WriteOnly);
        // Starts as success, so a Save that returns without raising anything fails the comparison
        // after the catch.
        HRESULT raised = S_OK;
        try
        {
            recordset->Save(device, format);
        }
        catch (const _com_error& error)
        {
            raised = error.Error();
            EXPECT_TRUE(error.Description().contains(QStringLiteral("No space left on device")))
                << error.Description().toStdString();
        }
        EXPECT_EQ(raised, MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, 3004))
            << "format " << format;
    }
}

TEST_F(RecordsetSaveTest, SaveOfAClosedRecordsetRaisesTheClosedError)
{
    // Left unopened. The buffer is open for writing, so its staying empty shows that the error
    // came before any output.
    ADODB::Recordset recordset;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(adotest::ErrorOf([&] { recordset.Save(buffer, ADODB::adPersistXML); }).isEmpty());
    EXPECT_TRUE(buffer.data().isEmpty());
}

} // namespace
