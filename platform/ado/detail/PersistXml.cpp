#include "platform/ado/detail/PersistWriters.h"

#include "platform/ado/Field.h"
#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/OdbcConnection.h"

#include <QIODevice>

#include <charconv>
#include <limits>
#include <set>
#include <vector>

namespace ADODB::detail
{

namespace
{

const QString kSource = QStringLiteral("ADODB.Recordset");

// How a column is described in the schema and how its values are written.
enum class XmlValueKind
{
    text,
    integer,
    real4,
    real8,
    exact,
    boolean,
    date,
    time,
    dateTime,
    binary
};

struct XmlColumn
{
    QByteArray attribute; // the z:row attribute name
    XmlValueKind kind = XmlValueKind::text;
};

// An XML name without a colon: a letter or '_' first, then letters,
// digits, '.', '-' or '_'. Names beginning with "xml" are reserved (an
// attribute "xmlns" would even declare a namespace instead of holding data).
bool IsXmlName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    const QChar first = name.front();
    if (!first.isLetter() && first != u'_')
        return false;
    for (const QChar c : name)
    {
        if (!c.isLetterOrNumber() && c != u'.' && c != u'-' && c != u'_')
            return false;
    }
    return true;
}

// Escapes text for a single-quoted attribute. Tabs and line ends become
// character references so a parser's attribute normalisation keeps them;
// characters XML cannot carry at all (other control characters, unpaired
// surrogates, U+FFFE and U+FFFF) become U+FFFD.
void AppendAttributeText(QByteArray& out, const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode()))
        {
            clean += text[i];
            clean += text[++i];
            continue;
        }
        switch (c)
        {
        case u'&':
            clean += u"&amp;";
            break;
        case u'<':
            clean += u"&lt;";
            break;
        case u'>':
            clean += u"&gt;";
            break;
        case u'\'':
            clean += u"&apos;";
            break;
        case u'"':
            clean += u"&quot;";
            break;
        case u'\t':
            clean += u"&#x9;";
            break;
        case u'\n':
            clean += u"&#xA;";
            break;
        case u'\r':
            clean += u"&#xD;";
            break;
        default:
            if (c < 0x20 || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
                clean += QChar(0xFFFD);
            else
                clean += QChar(c);
        }
    }
    out += clean.toUtf8();
}

void AppendNumber(QByteArray& out, long long value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

// The shortest text that reads back as the same value.
template <typename Real> void AppendReal(QByteArray& out, Real value)
{
    if (value != value)
    {
        out += "NaN";
        return;
    }
    if (value == std::numeric_limits<Real>::infinity() ||
        value == -std::numeric_limits<Real>::infinity())
    {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendDigits(QByteArray& out, int value, int width)
{
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (auto length = result.ptr - buffer; length < width; ++length)
        out += '0';
    out.append(buffer, result.ptr - buffer);
}

// The parts of a date value: the driver's own when it gave them, else those
// of the automation date (to the millisecond).
bool PartsOf(const VARIANT& value, DATEPARTS& parts)
{
    if (value.dateParts.kind != DATEPARTS_NONE)
    {
        parts = value.dateParts;
        return true;
    }
    int year, month, day, hour, minute, second, millisecond;
    if (!PartsFromDate(value.date, year, month, day, hour, minute, second, millisecond))
        return false;
    parts.year = static_cast<SHORT>(year);
    parts.month = static_cast<USHORT>(month);
    parts.day = static_cast<USHORT>(day);
    parts.hour = static_cast<USHORT>(hour);
    parts.minute = static_cast<USHORT>(minute);
    parts.second = static_cast<USHORT>(second);
    parts.fraction = static_cast<ULONG>(millisecond) * 1000000u;
    parts.kind = DATEPARTS_TIMESTAMP;
    return true;
}

void AppendDate(QByteArray& out, const DATEPARTS& parts)
{
    AppendDigits(out, parts.year, 4);
    out += '-';
    AppendDigits(out, parts.month, 2);
    out += '-';
    AppendDigits(out, parts.day, 2);
}

void AppendTime(QByteArray& out, const DATEPARTS& parts)
{
    AppendDigits(out, parts.hour, 2);
    out += ':';
    AppendDigits(out, parts.minute, 2);
    out += ':';
    AppendDigits(out, parts.second, 2);
    if (parts.fraction != 0)
    {
        QByteArray digits = QByteArray::number(parts.fraction).rightJustified(9, '0');
        while (digits.endsWith('0'))
            digits.chop(1);
        out += '.';
        out += digits;
    }
}

XmlValueKind KindOf(DataTypeEnum type)
{
    switch (type)
    {
    case adTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
    case adUnsignedTinyInt:
    case adUnsignedSmallInt:
    case adUnsignedInt:
    case adUnsignedBigInt:
        return XmlValueKind::integer;
    case adSingle:
        return XmlValueKind::real4;
    case adDouble:
        return XmlValueKind::real8;
    case adCurrency:
    case adDecimal:
    case adNumeric:
    case adVarNumeric:
        return XmlValueKind::exact;
    case adBoolean:
        return XmlValueKind::boolean;
    case adDBDate:
        return XmlValueKind::date;
    case adDBTime:
        return XmlValueKind::time;
    case adDate:
    case adDBTimeStamp:
        return XmlValueKind::dateTime;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        return XmlValueKind::binary;
    default:
        return XmlValueKind::text;
    }
}

// The dt:type of the column and, where several ADO types share it, the
// rs:dbtype that tells them apart.
void DataTypeOf(DataTypeEnum type, const char*& dtType, const char*& dbType)
{
    dbType = nullptr;
    switch (type)
    {
    case adTinyInt:
        dtType = "i1";
        return;
    case adSmallInt:
        dtType = "i2";
        return;
    case adInteger:
        dtType = "int";
        return;
    case adBigInt:
        dtType = "i8";
        return;
    case adUnsignedTinyInt:
        dtType = "ui1";
        return;
    case adUnsignedSmallInt:
        dtType = "ui2";
        return;
    case adUnsignedInt:
        dtType = "ui4";
        return;
    case adUnsignedBigInt:
        dtType = "ui8";
        return;
    case adSingle:
        dtType = "r4";
        return;
    case adDouble:
        dtType = "float";
        return;
    case adCurrency:
        dtType = "i8";
        dbType = "currency";
        return;
    case adDecimal:
        dtType = "number";
        dbType = "decimal";
        return;
    case adNumeric:
        dtType = "number";
        dbType = "numeric";
        return;
    case adVarNumeric:
        dtType = "number";
        dbType = "varnumeric";
        return;
    case adBoolean:
        dtType = "boolean";
        return;
    case adDBDate:
        dtType = "date";
        return;
    case adDBTime:
        dtType = "time";
        return;
    case adDate:
        dtType = "dateTime";
        dbType = "variantdate";
        return;
    case adDBTimeStamp:
        dtType = "dateTime";
        dbType = "timestamp";
        return;
    case adGUID:
        dtType = "uuid";
        return;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        dtType = "bin.hex";
        return;
    case adChar:
    case adVarChar:
    case adLongVarChar:
        dtType = "string";
        dbType = "str";
        return;
    default:
        dtType = "string";
        return;
    }
}

bool HasPrecision(DataTypeEnum type)
{
    switch (KindOf(type))
    {
    case XmlValueKind::integer:
    case XmlValueKind::real4:
    case XmlValueKind::real8:
    case XmlValueKind::exact:
        return true;
    default:
        return type == adDBTimeStamp;
    }
}

std::vector<XmlColumn> WriteSchema(QByteArray& out, const std::vector<RowsetColumn>& columns)
{
    out += "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'\n"
           "\txmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'\n"
           "\txmlns:rs='urn:schemas-microsoft-com:rowset'\n"
           "\txmlns:z='#RowsetSchema'>\n"
           "<s:Schema id='RowsetSchema'>\n"
           "\t<s:ElementType name='row' content='eltOnly'>\n";
    std::vector<XmlColumn> described;
    std::set<QString> used;
    for (const RowsetColumn& column : columns)
        if (IsXmlName(column.name))
            used.insert(column.name);
    std::set<QString> taken;
    for (std::size_t i = 0; i < columns.size(); ++i)
    {
        const RowsetColumn& column = columns[i];
        XmlColumn xml;
        xml.kind = KindOf(column.type);
        QString attribute = column.name;
        const bool ownName = IsXmlName(attribute) && taken.count(attribute) == 0;
        if (!ownName)
        {
            attribute = QStringLiteral("c%1").arg(i);
            while (used.count(attribute) != 0 || taken.count(attribute) != 0)
                attribute += u'_';
        }
        taken.insert(attribute);
        xml.attribute = attribute.toUtf8();

        out += "\t\t<s:AttributeType name='";
        out += xml.attribute;
        out += '\'';
        if (!ownName)
        {
            out += " rs:name='";
            AppendAttributeText(out, column.name);
            out += '\'';
        }
        out += " rs:number='";
        AppendNumber(out, static_cast<long long>(i) + 1);
        out += '\'';
        if ((column.attributes & adFldIsNullable) != 0)
            out += " rs:nullable='true'";
        if ((column.attributes & adFldMayDefer) != 0)
            out += " rs:maydefer='true'";
        if ((column.attributes & adFldUnknownUpdatable) != 0)
            out += " rs:writeunknown='true'";
        out += ">\n\t\t\t<s:datatype dt:type='";
        const char* dtType = nullptr;
        const char* dbType = nullptr;
        DataTypeOf(column.type, dtType, dbType);
        out += dtType;
        out += '\'';
        if (dbType)
        {
            out += " rs:dbtype='";
            out += dbType;
            out += '\'';
        }
        out += " dt:maxLength='";
        AppendNumber(out, column.definedSize);
        out += '\'';
        if (HasPrecision(column.type))
        {
            out += " rs:precision='";
            AppendNumber(out, column.precision);
            out += '\'';
        }
        if ((column.type == adNumeric || column.type == adDecimal || column.type == adVarNumeric ||
             column.type == adDBTimeStamp) &&
            column.numericScale >= 0)
        {
            out += " rs:scale='";
            AppendNumber(out, column.numericScale);
            out += '\'';
        }
        if ((column.attributes & adFldFixed) != 0)
            out += " rs:fixedlength='true'";
        if ((column.attributes & adFldLong) != 0)
            out += " rs:long='true'";
        if ((column.attributes & adFldMayBeNull) == 0)
            out += " rs:maybenull='false'";
        out += "/>\n\t\t</s:AttributeType>\n";
        described.push_back(std::move(xml));
    }
    out += "\t\t<s:extends type='rs:rowbase'/>\n"
           "\t</s:ElementType>\n"
           "</s:Schema>\n"
           "<rs:data>\n";
    return described;
}

// The value as its column kind writes it; false when it has no written
// form (NULL and empty values of kinds without one).
bool AppendValue(QByteArray& out, const XmlColumn& column, const VARIANT& value)
{
    if (value.vt == VT_NULL || value.vt == VT_EMPTY)
        return false;
    switch (column.kind)
    {
    case XmlValueKind::boolean:
        if (value.vt == VT_BOOL)
        {
            out += value.boolVal != VARIANT_FALSE ? "True" : "False";
            return true;
        }
        break;
    case XmlValueKind::real4:
        if (value.vt == VT_R4)
        {
            AppendReal(out, value.fltVal);
            return true;
        }
        break;
    case XmlValueKind::real8:
        if (value.vt == VT_R8)
        {
            AppendReal(out, value.dblVal);
            return true;
        }
        break;
    case XmlValueKind::date:
    case XmlValueKind::time:
    case XmlValueKind::dateTime:
        if (value.vt == VT_DATE)
        {
            DATEPARTS parts{};
            if (!PartsOf(value, parts))
                break;
            if (column.kind != XmlValueKind::time)
                AppendDate(out, parts);
            if (column.kind == XmlValueKind::dateTime)
                out += 'T';
            if (column.kind != XmlValueKind::date)
                AppendTime(out, parts);
            return true;
        }
        break;
    case XmlValueKind::binary:
        if (IsByteArrayVariant(value))
        {
            out += VariantBytes(value).toHex();
            return true;
        }
        break;
    default:
        break;
    }
    // Integers, exact numbers (as many digits as the driver gave), text and
    // any value the column kind did not expect.
    QString text;
    if (!TryValueToText(value, text))
        return false;
    AppendAttributeText(out, text);
    return true;
}

} // namespace

PersistBuffer::PersistBuffer(QIODevice& out) : m_out(out)
{
    m_bytes.reserve(kChunk + kChunk / 4);
}

void PersistBuffer::Flush()
{
    if (m_bytes.isEmpty())
        return;
    if (m_out.write(m_bytes) != m_bytes.size())
        RaiseWriteError(m_out);
    m_bytes.clear();
}

void RaiseWriteError(const QIODevice& out)
{
    RaiseAdoError(kAdoErrWriteFile,
                  QStringLiteral("Write to file failed. %1").arg(out.errorString()), kSource);
}

void WriteXmlPersist(Cursor& cursor, QIODevice& out)
{
    PersistBuffer buffer(out);
    QByteArray& bytes = buffer.Bytes();
    const std::vector<XmlColumn> columns = WriteSchema(bytes, cursor.Columns());
    while (!cursor.AtEnd())
    {
        bytes += "\t<z:row";
        for (std::size_t i = 0; i < columns.size(); ++i)
        {
            const _variant_t value = cursor.Value(i);
            const qsizetype mark = bytes.size();
            bytes += ' ';
            bytes += columns[i].attribute;
            bytes += "='";
            if (!AppendValue(bytes, columns[i], value))
            {
                bytes.truncate(mark);
                continue;
            }
            bytes += '\'';
        }
        bytes += "/>\n";
        buffer.Spill();
        cursor.MoveNext();
    }
    bytes += "</rs:data>\n</xml>\n";
    buffer.Flush();
}

} // namespace ADODB::detail
