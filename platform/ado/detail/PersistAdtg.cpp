#include "platform/ado/detail/PersistWriters.h"

#include "platform/ado/Field.h"
#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/OdbcConnection.h"

#include <QIODevice>
#include <QUuid>

#include <cstring>
#include <vector>

namespace ADODB::detail
{

namespace
{

const QString kSource = QStringLiteral("ADODB.Recordset");

// Tokens of the TableGram.
constexpr char kTokenHeader = 0x01;
constexpr char kTokenHandlerOptions = 0x02;
constexpr char kTokenResultDescriptor = 0x03;
constexpr char kTokenColumnDescriptor = 0x06;
constexpr char kTokenResultRow = 0x07;
constexpr char kTokenDone = 0x0F;

// The record-set identifier every handler-options section carries.
constexpr unsigned char kRecordSetGuid[16] = {0xB6, 0x92, 0xF2, 0x3F, 0x04, 0xB2, 0xCF, 0x11,
                                              0x8D, 0x23, 0x00, 0xAA, 0x00, 0x5F, 0xFE, 0x58};

// OLE DB type numbers of the values as written.
constexpr unsigned short kDbTypeBytes = 128;
constexpr unsigned short kDbTypeWStr = 130;
constexpr unsigned short kDbTypeNumeric = 131;

// DBCOLUMNFLAGS_ISFIXEDLENGTH: the same bit as adFldFixed.
constexpr long kColumnFlagFixed = 0x10;

// The widest unscaled value an OLE DB NUMERIC holds (16 bytes).
constexpr int kMaxNumericDigits = 38;

void PutByte(QByteArray& out, int value)
{
    out += static_cast<char>(value & 0xFF);
}

template <typename Integer> void PutLittleEndian(QByteArray& out, Integer value)
{
    using Unsigned = std::make_unsigned_t<Integer>;
    auto bits = static_cast<Unsigned>(value);
    for (std::size_t i = 0; i < sizeof(Integer); ++i)
    {
        out += static_cast<char>(bits & 0xFF);
        bits = static_cast<Unsigned>(bits >> 8);
    }
}

void PutUShort(QByteArray& out, unsigned value)
{
    PutLittleEndian(out, static_cast<quint16>(value));
}

void PutULong(QByteArray& out, quint32 value)
{
    PutLittleEndian(out, value);
}

// A text as a count of UTF-16 units followed by the units.
void PutLengthPrefixedString(QByteArray& out, const QString& text)
{
    PutUShort(out, static_cast<unsigned>(text.size()));
    for (const QChar c : text)
        PutUShort(out, c.unicode());
}

void PutGuid(QByteArray& out, const QUuid& guid)
{
    PutLittleEndian(out, static_cast<quint32>(guid.data1));
    PutLittleEndian(out, static_cast<quint16>(guid.data2));
    PutLittleEndian(out, static_cast<quint16>(guid.data3));
    out.append(reinterpret_cast<const char*>(guid.data4), 8);
}

// Patches a size field (USHORT) at pos with the bytes that follow it.
void FillSectionSize(QByteArray& out, qsizetype sizePos)
{
    const auto size = static_cast<quint16>(out.size() - sizePos - 2);
    out[sizePos] = static_cast<char>(size & 0xFF);
    out[sizePos + 1] = static_cast<char>(size >> 8);
}

// How values of a column are laid down in a row.
enum class AdtgValueKind
{
    i1,
    i2,
    i4,
    i8,
    ui1,
    ui2,
    ui4,
    ui8,
    r4,
    r8,
    currency,
    boolean,
    date,
    dbDate,
    dbTime,
    dbTimestamp,
    numeric,
    bytes,
    text
};

struct AdtgColumn
{
    AdtgValueKind kind = AdtgValueKind::text;
    unsigned short dbType = kDbTypeWStr;
    quint32 maxLength = 0;
    long flags = 0;
};

AdtgColumn Describe(const RowsetColumn& column)
{
    AdtgColumn adtg;
    adtg.dbType = static_cast<unsigned short>(column.type);
    adtg.maxLength = static_cast<quint32>(column.definedSize);
    adtg.flags = column.attributes;
    switch (column.type)
    {
    case adTinyInt:
        adtg.kind = AdtgValueKind::i1;
        break;
    case adSmallInt:
        adtg.kind = AdtgValueKind::i2;
        break;
    case adInteger:
        adtg.kind = AdtgValueKind::i4;
        break;
    case adBigInt:
        adtg.kind = AdtgValueKind::i8;
        break;
    case adUnsignedTinyInt:
        adtg.kind = AdtgValueKind::ui1;
        break;
    case adUnsignedSmallInt:
        adtg.kind = AdtgValueKind::ui2;
        break;
    case adUnsignedInt:
        adtg.kind = AdtgValueKind::ui4;
        break;
    case adUnsignedBigInt:
        adtg.kind = AdtgValueKind::ui8;
        break;
    case adSingle:
        adtg.kind = AdtgValueKind::r4;
        break;
    case adDouble:
        adtg.kind = AdtgValueKind::r8;
        break;
    case adCurrency:
        adtg.kind = AdtgValueKind::currency;
        break;
    case adBoolean:
        adtg.kind = AdtgValueKind::boolean;
        break;
    case adDate:
        adtg.kind = AdtgValueKind::date;
        break;
    case adDBDate:
        adtg.kind = AdtgValueKind::dbDate;
        break;
    case adDBTime:
        adtg.kind = AdtgValueKind::dbTime;
        break;
    case adDBTimeStamp:
        adtg.kind = AdtgValueKind::dbTimestamp;
        break;
    case adNumeric:
    case adDecimal:
    case adVarNumeric:
        // A NUMERIC holds 38 digits; wider columns travel as their text.
        if (column.precision <= kMaxNumericDigits)
        {
            adtg.kind = AdtgValueKind::numeric;
            adtg.dbType = kDbTypeNumeric;
            adtg.maxLength = 19;
        }
        else
        {
            adtg.kind = AdtgValueKind::text;
            adtg.dbType = kDbTypeWStr;
            adtg.flags &= ~kColumnFlagFixed;
        }
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        adtg.kind = AdtgValueKind::bytes;
        adtg.dbType = kDbTypeBytes;
        adtg.flags &= ~kColumnFlagFixed;
        break;
    default:
        // Text of every kind, GUIDs and types without a layout of their own
        // travel as UTF-16 text with a length.
        adtg.kind = AdtgValueKind::text;
        adtg.dbType = kDbTypeWStr;
        adtg.flags &= ~kColumnFlagFixed;
        break;
    }
    return adtg;
}

[[noreturn]] void RaiseUnwritable(const RowsetColumn& column, const QString& why)
{
    RaiseAdoError(
        kAdoErrInvalidArgument,
        QStringLiteral("The value of column '%1' cannot be saved: %2").arg(column.name, why),
        kSource);
}

DATEPARTS DatePartsOf(const VARIANT& value, const RowsetColumn& column)
{
    if (value.dateParts.kind != DATEPARTS_NONE)
        return value.dateParts;
    int year, month, day, hour, minute, second, millisecond;
    if (!PartsFromDate(value.date, year, month, day, hour, minute, second, millisecond))
        RaiseUnwritable(column, QStringLiteral("the date is out of range"));
    DATEPARTS parts{};
    parts.year = static_cast<SHORT>(year);
    parts.month = static_cast<USHORT>(month);
    parts.day = static_cast<USHORT>(day);
    parts.hour = static_cast<USHORT>(hour);
    parts.minute = static_cast<USHORT>(minute);
    parts.second = static_cast<USHORT>(second);
    parts.fraction = static_cast<ULONG>(millisecond) * 1000000u;
    return parts;
}

// An exact number from its decimal text: precision, scale, sign and the
// unscaled value, 16 bytes little-endian.
void PutNumeric(QByteArray& out, const QString& text, const RowsetColumn& column)
{
    unsigned __int128 number = 0;
    int digits = 0;
    int scale = 0;
    bool negative = false;
    bool point = false;
    qsizetype pos = 0;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+'))
        negative = text[pos++] == u'-';
    for (; pos < text.size(); ++pos)
    {
        const QChar c = text[pos];
        if (c == u'.' && !point)
        {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            RaiseUnwritable(column, QStringLiteral("'%1' is not a number").arg(text));
        if (number != 0 || c != u'0')
            ++digits;
        if (digits > kMaxNumericDigits)
            RaiseUnwritable(column, QStringLiteral("%1 has more than 38 digits").arg(text));
        number = number * 10 + static_cast<unsigned>(c.unicode() - u'0');
        if (point)
            ++scale;
    }
    PutByte(out, column.precision);
    PutByte(out, scale);
    PutByte(out, negative && number != 0 ? 0 : 1);
    for (int i = 0; i < 16; ++i)
    {
        PutByte(out, static_cast<int>(number & 0xFF));
        number >>= 8;
    }
}

void PutText(QByteArray& out, const QString& text)
{
    PutULong(out, static_cast<quint32>(text.size() * 2));
    for (const QChar c : text)
        PutUShort(out, c.unicode());
}

// The text of a value for a column written as text or number text.
QString TextOf(const VARIANT& value, const RowsetColumn& column)
{
    QString text;
    if (!TryValueToText(value, text))
        RaiseUnwritable(column, QStringLiteral("the value has no text form"));
    return text;
}

void PutValue(QByteArray& out, const AdtgColumn& adtg, const RowsetColumn& column,
              const VARIANT& value)
{
    switch (adtg.kind)
    {
    case AdtgValueKind::i1:
        PutByte(out, value.vt == VT_I1 ? value.cVal : TextOf(value, column).toInt());
        return;
    case AdtgValueKind::ui1:
        PutByte(out, value.vt == VT_UI1 ? value.bVal : TextOf(value, column).toUInt());
        return;
    case AdtgValueKind::i2:
    case AdtgValueKind::ui2:
        PutUShort(out, value.vt == VT_I2 || value.vt == VT_UI2
                           ? value.uiVal
                           : static_cast<unsigned>(TextOf(value, column).toInt()));
        return;
    case AdtgValueKind::i4:
    case AdtgValueKind::ui4:
        PutULong(out, value.vt == VT_I4 || value.vt == VT_UI4 || value.vt == VT_INT
                          ? value.ulVal
                          : static_cast<quint32>(TextOf(value, column).toLongLong()));
        return;
    case AdtgValueKind::i8:
    case AdtgValueKind::ui8:
        PutLittleEndian(out, value.vt == VT_I8 || value.vt == VT_UI8
                                 ? value.ullVal
                                 : static_cast<quint64>(TextOf(value, column).toLongLong()));
        return;
    case AdtgValueKind::r4:
    {
        const float real = value.vt == VT_R4 ? value.fltVal : TextOf(value, column).toFloat();
        quint32 bits;
        std::memcpy(&bits, &real, sizeof bits);
        PutULong(out, bits);
        return;
    }
    case AdtgValueKind::r8:
    case AdtgValueKind::date:
    {
        const double real = value.vt == VT_R8 || value.vt == VT_DATE
                                ? value.dblVal
                                : TextOf(value, column).toDouble();
        quint64 bits;
        std::memcpy(&bits, &real, sizeof bits);
        PutLittleEndian(out, bits);
        return;
    }
    case AdtgValueKind::currency:
        PutLittleEndian(out, value.vt == VT_CY ? value.cyVal.int64
                                               : static_cast<LONGLONG>(
                                                     TextOf(value, column).toDouble() * 10000.0));
        return;
    case AdtgValueKind::boolean:
    {
        // A value of another type (a SQLite boolean column's 2 or -1) is
        // true when it is a number other than zero.
        const bool truth = value.vt == VT_BOOL ? value.boolVal != VARIANT_FALSE
                                               : TextOf(value, column).toDouble() != 0;
        PutUShort(out, truth ? 0xFFFF : 0);
        return;
    }
    case AdtgValueKind::dbDate:
    case AdtgValueKind::dbTime:
    case AdtgValueKind::dbTimestamp:
    {
        if (value.vt != VT_DATE)
        {
            PutText(out, TextOf(value, column));
            return;
        }
        const DATEPARTS parts = DatePartsOf(value, column);
        if (adtg.kind != AdtgValueKind::dbTime)
        {
            PutUShort(out, static_cast<unsigned>(parts.year));
            PutUShort(out, parts.month);
            PutUShort(out, parts.day);
        }
        if (adtg.kind != AdtgValueKind::dbDate)
        {
            PutUShort(out, parts.hour);
            PutUShort(out, parts.minute);
            PutUShort(out, parts.second);
        }
        if (adtg.kind == AdtgValueKind::dbTimestamp)
            PutULong(out, parts.fraction);
        return;
    }
    case AdtgValueKind::numeric:
        PutNumeric(out, TextOf(value, column), column);
        return;
    case AdtgValueKind::bytes:
    {
        const QByteArray bytes = VariantBytes(value);
        PutULong(out, static_cast<quint32>(bytes.size()));
        out += bytes;
        return;
    }
    case AdtgValueKind::text:
        PutText(out, TextOf(value, column));
        return;
    }
}

} // namespace

void WriteAdtgPersist(Cursor& cursor, QIODevice& out)
{
    if (out.isSequential())
        RaiseAdoError(kAdoErrInvalidArgument,
                      QStringLiteral("A TableGram can only be saved where it can be rewound."),
                      kSource);
    const std::vector<RowsetColumn>& columns = cursor.Columns();
    if (columns.size() > 0xFFFF)
        RaiseAdoError(kAdoErrInvalidArgument,
                      QStringLiteral("A TableGram holds at most 65535 columns."), kSource);
    const auto columnCount = static_cast<unsigned>(columns.size());
    const qint64 start = out.pos();
    PersistBuffer buffer(out);
    QByteArray& bytes = buffer.Bytes();

    PutByte(bytes, kTokenHeader);
    PutByte(bytes, 7);
    bytes += "TG!";
    PutByte(bytes, 1); // version 1.0
    PutByte(bytes, 0);
    PutByte(bytes, 0); // little-endian
    PutByte(bytes, 1); // text as UTF-16

    PutByte(bytes, kTokenHandlerOptions);
    qsizetype sizePos = bytes.size();
    PutUShort(bytes, 0);
    bytes.append(reinterpret_cast<const char*>(kRecordSetGuid), sizeof kRecordSetGuid);
    PutByte(bytes, 0x03); // every row
    PutLengthPrefixedString(bytes, QString());
    PutLengthPrefixedString(bytes, QString());
    PutLengthPrefixedString(bytes, QString());
    PutUShort(bytes, 0x0001); // synchronous
    FillSectionSize(bytes, sizePos);

    PutByte(bytes, kTokenResultDescriptor);
    sizePos = bytes.size();
    PutUShort(bytes, 0);
    PutGuid(bytes, QUuid::createUuid());
    PutByte(bytes, 0);             // reserved
    PutByte(bytes, 0);             // snapshot cursor
    PutByte(bytes, 0);             // not normalised
    PutUShort(bytes, columnCount); // visible columns
    PutUShort(bytes, columnCount); // all columns
    PutUShort(bytes, 0);           // computed columns
    PutUShort(bytes, 0);           // base tables
    PutUShort(bytes, 0);           // order-by columns
    const qint64 rowCountPos = start + bytes.size();
    PutULong(bytes, 0);
    FillSectionSize(bytes, sizePos);

    std::vector<AdtgColumn> layout;
    layout.reserve(columns.size());
    for (unsigned i = 0; i < columnCount; ++i)
    {
        const RowsetColumn& column = columns[i];
        const AdtgColumn adtg = Describe(column);
        PutByte(bytes, kTokenColumnDescriptor);
        sizePos = bytes.size();
        PutUShort(bytes, 0);
        PutByte(bytes, 0x01); // the friendly column name is present
        PutByte(bytes, 0x00);
        PutByte(bytes, 0x00);
        PutUShort(bytes, i + 1);
        PutLengthPrefixedString(bytes, column.name.left(16000));
        PutUShort(bytes, adtg.dbType);
        PutULong(bytes, adtg.maxLength);
        PutULong(bytes, column.precision);
        PutULong(bytes, static_cast<quint32>(static_cast<qint32>(column.numericScale)));
        PutULong(bytes, static_cast<quint32>(adtg.flags));
        PutUShort(bytes, 0xFFFF); // visible
        FillSectionSize(bytes, sizePos);
        layout.push_back(adtg);
    }

    // Each row: its token, a bitmap with a set bit for every NULL column
    // (column 1 in the lowest bit of the first byte), then the values that
    // are not NULL in column order.
    const qsizetype bitmapBytes = (columnCount + 7) / 8;
    quint32 rows = 0;
    std::vector<_variant_t> values(columnCount);
    while (!cursor.AtEnd())
    {
        PutByte(bytes, kTokenResultRow);
        const qsizetype bitmapPos = bytes.size();
        bytes.append(bitmapBytes, '\0');
        for (unsigned i = 0; i < columnCount; ++i)
        {
            values[i] = cursor.Value(i);
            if (values[i].vt == VT_NULL || values[i].vt == VT_EMPTY)
                bytes[bitmapPos + i / 8] =
                    static_cast<char>(bytes[bitmapPos + i / 8] | (1 << (i % 8)));
            else
                PutValue(bytes, layout[i], columns[i], values[i]);
        }
        ++rows;
        buffer.Spill();
        cursor.MoveNext();
    }
    PutByte(bytes, kTokenDone);
    buffer.Flush();

    const qint64 end = out.pos();
    QByteArray count;
    PutULong(count, rows);
    if (!out.seek(rowCountPos) || out.write(count) != count.size() || !out.seek(end))
        RaiseWriteError(out);
}

} // namespace ADODB::detail
