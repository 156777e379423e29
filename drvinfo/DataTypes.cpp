/*
 * Shows the driver's data types on a page and writes them to a report. For the page, OnInitDialog
 * builds the widgets, connects the selection signal and calls Load, which copies the driver's rows
 * into m_types and the type names into a sorted list. A selection change looks the record up by
 * name, asks for its conversion mask, sets the text fields and lets UpdateData copy them into the
 * labels. WriteToFile uses neither m_types nor the widgets: it reads the rows again for each
 * table. Both paths share the lookup tables at the top, which turn type numbers into names and
 * mask bits into labels.
 */
#include "drvinfo/DataTypes.h"

#include "drvinfo/InfoRenderers.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

#include <map>
#include <set>

namespace
{

// What the page knows of one SQL type number; the number itself is the key in SqlTypes().
struct SqlType
{
    const char* name;
    // The SQLGetInfo type to ask for this type's CONVERT mask, or 0 where there is none to ask
    // for. Types may share one: SQL_DATE and SQL_TYPE_DATE both lead to SQL_CONVERT_DATE.
    SQLUSMALLINT conversion;
};

const std::map<int, SqlType>& SqlTypes()
{
    static const std::map<int, SqlType> types = {
        {SQL_CHAR, {"SQL_CHAR", SQL_CONVERT_CHAR}},
        {SQL_NUMERIC, {"SQL_NUMERIC", SQL_CONVERT_NUMERIC}},
        {SQL_DECIMAL, {"SQL_DECIMAL", SQL_CONVERT_DECIMAL}},
        {SQL_INTEGER, {"SQL_INTEGER", SQL_CONVERT_INTEGER}},
        {SQL_SMALLINT, {"SQL_SMALLINT", SQL_CONVERT_SMALLINT}},
        {SQL_FLOAT, {"SQL_FLOAT", SQL_CONVERT_FLOAT}},
        {SQL_REAL, {"SQL_REAL", SQL_CONVERT_REAL}},
        {SQL_DOUBLE, {"SQL_DOUBLE", SQL_CONVERT_DOUBLE}},
        {SQL_DATE, {"SQL_DATE", SQL_CONVERT_DATE}},
        {SQL_TIME, {"SQL_TIME", SQL_CONVERT_TIME}},
        {SQL_TIMESTAMP, {"SQL_TIMESTAMP", SQL_CONVERT_TIMESTAMP}},
        {SQL_VARCHAR, {"SQL_VARCHAR", SQL_CONVERT_VARCHAR}},
        {SQL_TYPE_DATE, {"SQL_TYPE_DATE", SQL_CONVERT_DATE}},
        {SQL_TYPE_TIME, {"SQL_TYPE_TIME", SQL_CONVERT_TIME}},
        {SQL_TYPE_TIMESTAMP, {"SQL_TYPE_TIMESTAMP", SQL_CONVERT_TIMESTAMP}},
        {SQL_INTERVAL_YEAR, {"SQL_INTERVAL_YEAR", 0}},
        {SQL_INTERVAL_MONTH, {"SQL_INTERVAL_MONTH", 0}},
        {SQL_INTERVAL_DAY, {"SQL_INTERVAL_DAY", 0}},
        {SQL_INTERVAL_HOUR, {"SQL_INTERVAL_HOUR", 0}},
        {SQL_INTERVAL_MINUTE, {"SQL_INTERVAL_MINUTE", 0}},
        {SQL_INTERVAL_SECOND, {"SQL_INTERVAL_SECOND", 0}},
        {SQL_INTERVAL_YEAR_TO_MONTH,
         {"SQL_INTERVAL_YEAR_TO_MONTH", SQL_CONVERT_INTERVAL_YEAR_MONTH}},
        {SQL_INTERVAL_DAY_TO_HOUR, {"SQL_INTERVAL_DAY_TO_HOUR", SQL_CONVERT_INTERVAL_DAY_TIME}},
        {SQL_INTERVAL_DAY_TO_MINUTE, {"SQL_INTERVAL_DAY_TO_MINUTE", SQL_CONVERT_INTERVAL_DAY_TIME}},
        {SQL_INTERVAL_DAY_TO_SECOND, {"SQL_INTERVAL_DAY_TO_SECOND", SQL_CONVERT_INTERVAL_DAY_TIME}},
        {SQL_INTERVAL_HOUR_TO_MINUTE, {"SQL_INTERVAL_HOUR_TO_MINUTE", 0}},
        {SQL_INTERVAL_HOUR_TO_SECOND, {"SQL_INTERVAL_HOUR_TO_SECOND", 0}},
        {SQL_INTERVAL_MINUTE_TO_SECOND, {"SQL_INTERVAL_MINUTE_TO_SECOND", 0}},
        {SQL_GUID, {"SQL_GUID", SQL_CONVERT_GUID}},
        {SQL_WLONGVARCHAR, {"SQL_WLONGVARCHAR", SQL_CONVERT_WLONGVARCHAR}},
        {SQL_WVARCHAR, {"SQL_WVARCHAR", SQL_CONVERT_WVARCHAR}},
        {SQL_WCHAR, {"SQL_WCHAR", SQL_CONVERT_WCHAR}},
        {SQL_BIT, {"SQL_BIT", SQL_CONVERT_BIT}},
        {SQL_TINYINT, {"SQL_TINYINT", SQL_CONVERT_TINYINT}},
        {SQL_BIGINT, {"SQL_BIGINT", SQL_CONVERT_BIGINT}},
        {SQL_LONGVARBINARY, {"SQL_LONGVARBINARY", SQL_CONVERT_LONGVARBINARY}},
        {SQL_VARBINARY, {"SQL_VARBINARY", SQL_CONVERT_VARBINARY}},
        {SQL_BINARY, {"SQL_BINARY", SQL_CONVERT_BINARY}},
        {SQL_LONGVARCHAR, {"SQL_LONGVARCHAR", SQL_CONVERT_LONGVARCHAR}},
    };
    return types;
}

// One label for one mask bit. The relation is not one to one, since a bit may stand in several
// rows.
struct ConversionTarget
{
    const char* label;
    std::uint32_t bit;
};

// The order here is the order of the labels in the report; the page's list sorts them itself. Rows
// that share a bit appear together in the result: SQL_CVT_DATE yields both "SQL_DATE (2.x)" and
// "SQL_TYPE_DATE (3.x)", and SQL_CVT_INTERVAL_DAY_TIME yields three interval labels.
const ConversionTarget kConversionTargets[] = {
    {"SQL_CHAR", SQL_CVT_CHAR},
    {"SQL_VARCHAR", SQL_CVT_VARCHAR},
    {"SQL_LONGVARCHAR", SQL_CVT_LONGVARCHAR},
    {"SQL_WCHAR", SQL_CVT_WCHAR},
    {"SQL_WVARCHAR", SQL_CVT_WVARCHAR},
    {"SQL_WLONGVARCHAR", SQL_CVT_WLONGVARCHAR},
    {"SQL_DECIMAL", SQL_CVT_DECIMAL},
    {"SQL_NUMERIC", SQL_CVT_NUMERIC},
    {"SQL_SMALLINT", SQL_CVT_SMALLINT},
    {"SQL_INTEGER", SQL_CVT_INTEGER},
    {"SQL_REAL", SQL_CVT_REAL},
    {"SQL_FLOAT", SQL_CVT_FLOAT},
    {"SQL_DOUBLE", SQL_CVT_DOUBLE},
    {"SQL_BIT", SQL_CVT_BIT},
    {"SQL_TINYINT", SQL_CVT_TINYINT},
    {"SQL_BIGINT", SQL_CVT_BIGINT},
    {"SQL_BINARY", SQL_CVT_BINARY},
    {"SQL_VARBINARY", SQL_CVT_VARBINARY},
    {"SQL_LONGVARBINARY", SQL_CVT_LONGVARBINARY},
    {"SQL_DATE (2.x)", SQL_CVT_DATE},
    {"SQL_TIME (2.x)", SQL_CVT_TIME},
    {"SQL_TIMESTAMP (2.x)", SQL_CVT_TIMESTAMP},
    {"SQL_TYPE_DATE (3.x)", SQL_CVT_DATE},
    {"SQL_TYPE_TIME (3.x)", SQL_CVT_TIME},
    {"SQL_TYPE_TIMESTAMP (3.x)", SQL_CVT_TIMESTAMP},
    {"SQL_INTERVAL_YEAR_TO_MONTH", SQL_CVT_INTERVAL_YEAR_MONTH},
    {"SQL_INTERVAL_DAY_TO_HOUR", SQL_CVT_INTERVAL_DAY_TIME},
    {"SQL_INTERVAL_DAY_TO_MINUTE", SQL_CVT_INTERVAL_DAY_TIME},
    {"SQL_INTERVAL_DAY_TO_SECOND", SQL_CVT_INTERVAL_DAY_TIME},
    {"SQL_GUID", SQL_CVT_GUID},
};

// The type column and the continuation indent of the report's tables.
constexpr int kNameWidth = 43;
// A CONVERT line grows while it stays below this many characters.
constexpr int kConversionLine = 76;
// The report prints this both for a type without an info type and for a mask of 0, two cases the
// page can show with different texts.
const char kNoConversions[] = "<none or the type is new/driver-specific>";

// Flattens the optional columns for the page: a NULL number becomes -1 and a NULL text becomes
// empty, so the page can no longer tell a NULL text from an empty one.
DataTypeRecord RecordOf(const TypeInfoRow& row)
{
    DataTypeRecord record;
    record.strTypeName = row.typeName;
    record.nSqlType = row.dataType;
    record.nPrecision = row.precision.value_or(-1);
    record.strLiteralPrefix = row.literalPrefix.value_or(QString());
    record.strLiteralSuffix = row.literalSuffix.value_or(QString());
    record.strCreateParams = row.createParams.value_or(QString());
    record.nNullable = row.nullable;
    record.nCaseSensitive = row.caseSensitive;
    record.nSearchable = row.searchable;
    // Reduced to -1, 0 or 1, because OnSelChangeDataTypes looks the value up with at(), which
    // throws for another key. A driver's 5 becomes 1, and NULL becomes -1. The auto-increment flag
    // below follows the same rule.
    record.nUnsigned = row.unsignedAttribute ? (*row.unsignedAttribute != 0 ? 1 : 0) : -1;
    record.nMoney = row.money;
    record.nAutoIncrement = row.autoIncrement ? (*row.autoIncrement != 0 ? 1 : 0) : -1;
    record.nMinScale = row.minimumScale.value_or(-1);
    record.nMaxScale = row.maximumScale.value_or(-1);
    return record;
}

// Takes -1 as the mark RecordOf sets for NULL, so a -1 that came from the driver itself reads
// "<n/a>" too.
QString NumberOrNa(int value)
{
    return value == -1 ? QStringLiteral("<n/a>") : QString::number(value);
}

// Each text is padded to 10 characters, the width of the report's Unsigned and Auto Inc columns
// with the gap after them. A change of one text must keep that width, or the columns to its right
// shift.
QString YesNoOrNa(const std::optional<int>& value)
{
    if (!value)
        return QStringLiteral("<n/a>     ");
    return *value != 0 ? QStringLiteral("Yes       ") : QStringLiteral("No        ");
}

} // namespace

// Reads nothing from the driver yet: Load needs the list widgets, which OnInitDialog creates.
CDataTypes::CDataTypes(DriverInfoSource* pDatabase)
    : CODBCInfoPage(pDatabase, QStringLiteral("Data Types"))
{
}

// A number missing from the table comes back as its decimal text, so -150 gives "-150" and the
// page and report still have something to show.
QString CDataTypes::SqlTypeName(int sqlType)
{
    const auto found = SqlTypes().find(sqlType);
    return found != SqlTypes().end() ? QString::fromLatin1(found->second.name)
                                     : QString::number(sqlType);
}

// The 0 has two sources, an unlisted type and a listed one without a mask. A caller that must tell
// them apart has to look in SqlTypes() as well.
SQLUSMALLINT CDataTypes::ConversionInfoType(int sqlType)
{
    const auto found = SqlTypes().find(sqlType);
    return found != SqlTypes().end() ? found->second.conversion : 0;
}

// Walks the table, not the bits, so a bit without a row adds no label and the order is fixed. A
// mask of SQL_CVT_CHAR and SQL_CVT_DATE gives "SQL_CHAR", "SQL_DATE (2.x)" and "SQL_TYPE_DATE
// (3.x)".
QStringList CDataTypes::ConversionLabels(std::uint32_t mask)
{
    QStringList labels;
    for (const ConversionTarget& target : kConversionTargets)
        if ((mask & target.bit) != 0)
            labels << QString::fromLatin1(target.label);
    return labels;
}

void CDataTypes::Load()
{
    // Without a window the list pointers may still be null, so this test has to come before they
    // are used.
    if (!HasWindow() || !m_pDatabase->IsOpen())
        return;
    // Emptied before the list widget: clearing the widget can fire currentRowChanged, and the
    // handler then finds no types and stops at "<n/a>" instead of searching old records.
    m_types.clear();
    m_listTypes->clear();
    std::set<QString> seen;
    m_pDatabase->ReadTypeInfo(
        [&](const TypeInfoRow& row)
        {
            // insert reports false for a name already met, so a later row of the same name is
            // dropped. The comparison is case-sensitive: "int" and "INT" remain two types.
            if (!seen.insert(row.typeName).second)
                return;
            // m_types keeps the driver's order while the list widget sorts by name, so a row
            // number of the list is no index into m_types.
            m_types.push_back(RecordOf(row));
            m_listTypes->addItem(row.typeName);
        });
    if (m_listTypes->count() > 0)
    {
        // Row 0 is the first name in sorted order, not the driver's first row. The direct call
        // after it fills the details even when the row was already current and no signal is sent.
        m_listTypes->setCurrentRow(0);
        OnSelChangeDataTypes();
    }
}

// Runs from the list's signal and directly from Load. The text fields are set first and shown
// together by the UpdateData at the end; the conversion list is filled on the way.
void CDataTypes::OnSelChangeDataTypes()
{
    if (m_types.empty())
        m_strSqlType = QStringLiteral("<n/a>");
    else
    {
        // The name is the link between the sorted list and m_types; it finds one record at most,
        // because Load dropped the repeats. Without a current item the search is for an empty
        // name.
        const QListWidgetItem* selected = m_listTypes->currentItem();
        const QString name = selected ? selected->text() : QString();
        const auto found =
            std::find_if(m_types.begin(), m_types.end(),
                         [&](const DataTypeRecord& r) { return r.strTypeName == name; });
        if (found == m_types.end())
            m_strSqlType = QStringLiteral("<n/a>?");
        else
        {
            const DataTypeRecord& type = *found;
            m_strSqlType = SqlTypeName(type.nSqlType);
            // The driver is asked for the mask only when the type has an info type; 0 must not be
            // passed on as one.
            if (const SQLUSMALLINT infoType = ConversionInfoType(type.nSqlType); infoType != 0)
                FillConversionList(GetInfoDWord(m_pDatabase, infoType));
            else
            {
                m_listConversions->clear();
                m_listConversions->addItem(SqlTypes().count(type.nSqlType) != 0
                                               ? QStringLiteral("<none>")
                                               : QStringLiteral("<new/driver-specific type>"));
            }
            m_strPrecision = NumberOrNa(type.nPrecision);
            // A quote as both prefix and suffix shows as ',' and a type without either as
            // "<n/a>,<n/a>".
            m_strLiteralPrefixSuffix =
                (type.strLiteralPrefix.isEmpty() ? QStringLiteral("<n/a>")
                                                 : type.strLiteralPrefix) +
                u',' +
                (type.strLiteralSuffix.isEmpty() ? QStringLiteral("<n/a>") : type.strLiteralSuffix);
            m_strCreateParams =
                type.strCreateParams.isEmpty() ? QStringLiteral("<none>") : type.strCreateParams;
            static const std::map<int, const char*> nullable = {
                {0, "No"}, {1, "Yes"}, {2, "Unknown"}};
            if (const auto text = nullable.find(type.nNullable); text != nullable.end())
                m_strNullable = QString::fromLatin1(text->second);
            m_strCaseSensitive =
                type.nCaseSensitive != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
            static const std::map<int, const char*> searchable = {
                {0, "No"}, {1, "Only with LIKE"}, {2, "with all except LIKE"}, {3, "Yes"}};
            if (const auto text = searchable.find(type.nSearchable); text != searchable.end())
                m_strSearchable = QString::fromLatin1(text->second);
            // at() cannot miss here, since RecordOf lets only -1, 0 and 1 into the two fields
            // looked up in this map.
            static const std::map<int, const char*> flag = {{-1, "<n/a>"}, {0, "No"}, {1, "Yes"}};
            m_strUnsigned = QString::fromLatin1(flag.at(type.nUnsigned));
            m_strMoney = type.nMoney != 0 ? QStringLiteral("Yes") : QStringLiteral("No");
            m_strAutoIncrement = QString::fromLatin1(flag.at(type.nAutoIncrement));
            m_strMinScale = NumberOrNa(type.nMinScale);
            m_strMaxScale = NumberOrNa(type.nMaxScale);
        }
    }
    UpdateData();
}

// Replaces the list's content for a mask the driver has returned. A mask of 0 means it converts
// the type to nothing, which gets a line of its own so the list does not look unfilled.
void CDataTypes::FillConversionList(std::uint32_t mask)
{
    m_listConversions->clear();
    if (mask == 0)
        m_listConversions->addItem(QStringLiteral("<none>"));
    else
        m_listConversions->addItems(ConversionLabels(mask));
}

// Needs an open connection but no window, so the report can be written for a page that was never
// shown.
void CDataTypes::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    file.WriteString(QStringLiteral("Data Types\n----------\n"));
    // One table: its header and a line for each type name's first row.
    const auto table = [&](const char* header, const char* underline,
                           const std::function<QString(const TypeInfoRow&)>& columns)
    {
        file.WriteString(QString::fromLatin1(header) + u'\n' + QString::fromLatin1(underline) +
                         u'\n');
        // Local to one call of the lambda, so every table starts with no names seen and drops
        // repeats for itself.
        std::set<QString> written;
        m_pDatabase->ReadTypeInfo(
            [&](const TypeInfoRow& row)
            {
                // Only the name column is written here. The text from columns must bring its own
                // line end, as nothing is added after it.
                if (written.insert(row.typeName).second)
                    file.WriteString(FillTo(row.typeName, kNameWidth) + columns(row));
            });
    };

    table("Native Type                                SQL Type                      Precision   "
          "Min Scale  Max Scale",
          "-----------------------------------------  ----------------------------  ---------   "
          "---------  ---------",
          [](const TypeInfoRow& row)
          {
              // The widths match the header: 30 for the type name, 12 for the precision and 11 for
              // the minimum scale, gaps included. "%-11d " holds any 32-bit number, as even
              // -2147483648 has 11 characters, and "<n/a>" is padded to the same 12.
              QString line = FillTo(SqlTypeName(row.dataType), 30);
              line += row.precision ? QString::asprintf("%-11d ", *row.precision)
                                    : QStringLiteral("<n/a>       ");
              line += row.minimumScale ? QString::asprintf("%-5d      ", *row.minimumScale)
                                       : QStringLiteral("<n/a>      ");
              line += row.maximumScale ? QString::asprintf("%-5d\n", *row.maximumScale)
                                       : QStringLiteral("<n/a>      \n");
              return line;
          });
    file.WriteString(QStringLiteral("\n"));

    table("Native Type                                Nullable  Unsigned  Auto Inc  Money  Case "
          "Sensitive",
          "-----------------------------------------  --------  --------  --------  -----  "
          "--------------",
          [](const TypeInfoRow& row)
          {
              // A code other than 0 and 1 counts as unknown here. All three texts are 10
              // characters wide, as are those from YesNoOrNa for the next two columns.
              QString line = row.nullable == 0   ? QStringLiteral("No        ")
                             : row.nullable == 1 ? QStringLiteral("Yes       ")
                                                 : QStringLiteral("Unknown   ");
              line += YesNoOrNa(row.unsignedAttribute);
              line += YesNoOrNa(row.autoIncrement);
              line += row.money != 0 ? QStringLiteral("Yes    ") : QStringLiteral("No     ");
              line += row.caseSensitive != 0 ? QStringLiteral("Yes\n") : QStringLiteral("No\n");
              return line;
          });
    file.WriteString(QStringLiteral("\n"));

    table("Native Type                                Lit. Prefix,Suffix  Create Params            "
          "         Searchable",
          "-----------------------------------------  ------------------  "
          "--------------------------------  ----------",
          [](const TypeInfoRow& row)
          {
              // Here NULL and empty stay apart, unlike on the page: a NULL prefix prints "<n/a>",
              // an empty one prints nothing before the comma.
              QString line = FillTo(row.literalPrefix.value_or(QStringLiteral("<n/a>")) + u',' +
                                        row.literalSuffix.value_or(QStringLiteral("<n/a>")),
                                    20);
              line += row.createParams ? FillTo(*row.createParams, 34)
                                       : QStringLiteral("<none>                            ");
              static const std::map<int, const char*> searchable = {
                  {0, "No"}, {1, "Only with LIKE"}, {2, "with all except LIKE"}, {3, "Yes"}};
              const auto text = searchable.find(row.searchable);
              // A code outside the map leaves the column blank, but the line end is still written
              // so that the next type starts on its own line.
              line += (text != searchable.end() ? QString::fromLatin1(text->second) : QString()) +
                      u'\n';
              return line;
          });
    file.WriteString(QStringLiteral("\n"));

    table("Native Type                                CONVERT Conversions",
          "-----------------------------------------  -------------------",
          [this](const TypeInfoRow& row)
          {
              // The mask is asked for from inside the row callback, so the source has to accept
              // this call while ReadTypeInfo is still handing out rows.
              const SQLUSMALLINT infoType = ConversionInfoType(row.dataType);
              const std::uint32_t mask = infoType != 0 ? GetInfoDWord(m_pDatabase, infoType) : 0;
              if (mask == 0)
                  return QString::fromLatin1(kNoConversions) + QStringLiteral("\n\n");
              // The line so far holds the filled type name.
              QString written;
              // The name is put in front so that the length test counts from the left margin; it
              // is cut off again before the text is returned.
              QString line = FillTo(row.typeName, kNameWidth);
              bool first = true;
              for (const QString& label : ConversionLabels(mask))
              {
                  // The comma is not counted. With a name filled to 43, SQL_CHAR makes 51 and
                  // ",SQL_VARCHAR" 63; SQL_LONGVARCHAR would need 63 + 15 = 78, so it starts a new
                  // line.
                  if (line.size() + label.size() < kConversionLine)
                  {
                      if (!first)
                          line += u',';
                      line += label;
                  }
                  else
                  {
                      // A wrap takes the place of the comma. The new line is indented by the name
                      // column, so its labels stand under those above.
                      written += line + u'\n';
                      line = QString(kNameWidth, u' ') + label;
                  }
                  first = false;
              }
              // The last line is still pending when the loop ends. The second line end leaves a
              // blank line between types, needed because one entry can take several lines.
              written += line + QStringLiteral("\n\n");
              // The caller writes the name itself.
              return written.mid(FillTo(row.typeName, kNameWidth).size());
          });
}

// Lays out three columns, the type list, the details and the conversion list, then loads the data.
// The order matters: lists, labels and the signal must be in place before Load uses them.
void CDataTypes::OnInitDialog()
{
    CWaitCursor wait;
    auto* grid = new QGridLayout(this);
    auto* typesLabel = new QLabel(QStringLiteral("&Data Types:"), this);
    auto* conversionsLabel = new QLabel(QStringLiteral("&CONVERT conversions:"), this);
    grid->addWidget(typesLabel, 0, 0);
    grid->addWidget(conversionsLabel, 0, 2);
    m_listTypes = new QListWidget(this);
    m_listConversions = new QListWidget(this);
    // Each label's key reaches its list (a label without one shows the '&').
    typesLabel->setBuddy(m_listTypes);
    conversionsLabel->setBuddy(m_listConversions);
    // Switched on before the lists are filled, so that each added item goes to its sorted place.
    m_listTypes->setSortingEnabled(true);
    m_listConversions->setSortingEnabled(true);
    grid->addWidget(m_listTypes, 1, 0);
    grid->addWidget(m_listConversions, 1, 2);
    auto* form = new QFormLayout;
    // The details take the middle column and span both rows, beside the captions and the lists.
    grid->addLayout(form, 0, 1, 2, 1);
    // Keeps the address of the member, not its text, so UpdateData later reads whatever the field
    // holds then. The fields passed in must live as long as m_texts.
    const auto text = [&](const char* label, const QString& field)
    { m_texts.emplace_back(AddValue(form, QString::fromLatin1(label)), &field); };
    text("SQL Type:", m_strSqlType);
    text("Precision:", m_strPrecision);
    text("Literal Prefix,Suffix:", m_strLiteralPrefixSuffix);
    text("Create Parameters:", m_strCreateParams);
    text("Nullable:", m_strNullable);
    text("Case Sensitive:", m_strCaseSensitive);
    text("Searchable:", m_strSearchable);
    text("Unsigned:", m_strUnsigned);
    text("Money:", m_strMoney);
    text("Auto Increment:", m_strAutoIncrement);
    text("Minimum Scale:", m_strMinScale);
    text("Maximum Scale:", m_strMaxScale);
    // Connected before Load, so the selection Load makes already reaches the handler.
    QObject::connect(m_listTypes, &QListWidget::currentRowChanged, this,
                     [this] { OnSelChangeDataTypes(); });
    // A database error while loading is reported and the page stays, with the rows added up to
    // then. Other exceptions pass through to the caller.
    try
    {
        Load();
    }
    catch (const ADODB::CDBException& e)
    {
        const QString message = e.m_strError.trimmed().isEmpty()
                                    ? QStringLiteral("An unknown error has occurred.")
                                    : e.m_strError;
        ReportFailure(message);
    }
}

// Copies the fields into their labels. Before OnInitDialog has filled m_texts this does nothing.
void CDataTypes::UpdateData()
{
    for (const auto& [label, field] : m_texts)
        label->setText(*field);
}
