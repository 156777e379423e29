// How a result column of the driver becomes a Field: its ADO type, sizes and
// attributes as the provider for ODBC reports them, the C type the values
// are fetched as, and the conversions of fetched values into VARIANTs
// (dates to automation dates, exact numbers to DECIMAL). Pure functions;
// nothing throws.
#pragma once

#include "platform/ado/AdoEnums.h"
#include "platform/ado/Variant.h"
#include "platform/ado/detail/RowsetData.h"

#include <QString>

#include "platform/ado/detail/OdbcHandles.h"

namespace ADODB::detail
{

struct OdbcColumnDescription
{
    SQLSMALLINT sqlType = 0;
    SQLULEN columnSize = 0;
    SQLSMALLINT decimalDigits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    bool isUnsigned = false;
};

// Columns whose values may be longer than this many bytes are long columns
// (adFldLong).
constexpr SQLULEN kLongColumnBytes = 8000;

// The bytes one value of a text or binary column has in its bound row
// array, not counting the terminator. A longer value (a long column's, or
// one a driver hands beyond its declared size) is read again whole with
// SQLGetData, so the row arrays of a block stay small whatever the columns
// declare.
constexpr SQLLEN kBoundValueBytes = 4096;

// The rows of one block (the ODBC row-array size), the layer's own choice
// and not the recordset's CacheSize, which stays what the caller set. On
// psqlODBC reading a result took half the time at 64 rows a block as at 1,
// and no less beyond; 256 keeps a block of a long column near 1 MB. The
// SQLite driver reads results with text one row per block whatever this
// says (see DriverFetchTraits::getDataInBlocks).
constexpr SQLULEN kRowArrayRows = 256;

struct FetchPlan
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    bool isLong = false; // a long column: values may exceed kLongColumnBytes
};

// Fills type, definedSize, precision, numericScale and attributes of column.
// Text is planned as SQL_C_WCHAR; see NarrowTextIsUtf8.
FetchPlan DescribeColumn(const OdbcColumnDescription& description, RowsetColumn& column);

// What a driver allows when fetching, asked once per statement.
struct DriverFetchTraits
{
    // Text fetched as SQL_C_CHAR arrives as the database's own UTF-8,
    // unconverted: the SQLite driver always, the PostgreSQL Unicode driver
    // while the process's character set is UTF-8 (it converts narrow text
    // to that set). Text is then fetched narrow, which both drivers deliver
    // markedly faster than UTF-16. A driver that offers no wide text
    // (DriverOffersWideText) gets narrow text too, read as UTF-8 (the
    // PostgreSQL ANSI driver's text is, as the layer names UTF-8 as the
    // client character set); for any other driver it stays wide.
    bool narrowTextIsUtf8 = false;
    // The driver offers no wide text (DriverOffersWideText: SQLite's,
    // psqlODBC's ANSI build): every text the layer hands it goes as UTF-8
    // through its narrow calls, parameters because the manager hands a wide
    // one on unconverted, statements and names because the manager's own
    // narrowing garbles what lies beyond the BMP (DriverText.h); the names
    // of result columns are read through the narrow call too, as the
    // manager passes such a character on to the wide call as single bytes.
    bool narrowCalls = false;
    // SQLGetData may read a row of a block positioned with SQLSetPos
    // (SQL_GD_BLOCK), and reads the row positioned on (not so MariaDB's).
    // Without it a value longer than its bound buffer can only be read
    // again on a one-row block.
    bool getDataInBlocks = false;
    // SQLGetData may read a bound column (SQL_GD_BOUND), and a bound value
    // longer than its buffer arrives cut short, not as a failed fetch (not
    // so MariaDB's wide text).
    bool getDataOnBound = false;
    // The driver runs a text of several statements as one unit and loses
    // the results before a failing statement (psqlODBC); such a text is
    // run one statement at a time (StatementSplitter.h).
    bool statementsOneByOne = false;
    // The driver refuses a text of several statements ("only one SQL
    // statement allowed": SQLite's); such a text is run one statement at a
    // time, cut where the sqlite3 shell cuts it (SqliteStatementSplitter.h).
    bool sqliteStatementsOneByOne = false;
    // The database keeps each value in a type of its own, whatever its
    // column declares (SQLite), and the driver converts every value to the
    // declared type, losing those of another (integers cut to 32 bits, text
    // as NULL, any number but 0 as true). Number and boolean columns are
    // then fetched as each value's own text and every value typed from it
    // (StoredValue).
    bool typesEachValue = false;
    // The driver writes stand-ins in place of dates it cannot write
    // (psqlODBC, DateStandIns.h), which are read again as numbers.
    bool writesDateStandIns = false;
    // The driver describes the database's money as a real number, which
    // cannot hold its range (psqlODBC); such a column is read as an exact
    // number, from the driver's text.
    bool moneyAsFloat = false;
    // Numbers fetched as narrow text arrive as the database's own text of
    // them, which the driver otherwise reads into a number that the program
    // then writes out again (psqlODBC while narrow text is UTF-8). Doubles
    // are fetched as that text (IsNumberTextType): where it already is the
    // value's text (IsRealValueText) it is shown as it is, and the value is
    // read from it as the driver would read it. Integers stay numbers: the
    // driver's text of an integer costs it more than the number does.
    bool numbersAsText = false;
};

// Asks the connection's driver. Call with the connection's lock held.
DriverFetchTraits ReadDriverFetchTraits(SQLHDBC dbc);
// The narrow-text rule from the driver file's name (SQL_DRIVER_NAME) and
// whether the process's character set is UTF-8.
bool NarrowTextIsUtf8(const QString& driverFile, bool codesetIsUtf8);
// Whether the loaded driver library (SQL_DRIVER_NAME) has the wide entry
// points through which the driver manager hands it wide text.
bool DriverOffersWideText(const QString& driverFile);
// Whether the driver file (SQL_DRIVER_NAME) is one whose batches are run
// one statement at a time.
bool RunsStatementsOneByOne(const QString& driverFile);
// Whether the driver file (SQL_DRIVER_NAME) is libsqliteodbc's SQLite 3
// driver.
bool IsSqlite3Driver(const QString& driverFile);
// Whether the driver file (SQL_DRIVER_NAME) is psqlODBC's, which writes
// date stand-ins.
bool WritesDateStandIns(const QString& driverFile);
// Whether the driver file (SQL_DRIVER_NAME) is MariaDB Connector/ODBC's,
// whose values that may be long are read with SQLGetData alone.
bool IsMariaDbDriver(const QString& driverFile);
// Whether the driver file (SQL_DRIVER_NAME) hands numbers over as the
// database's own text when they are fetched as narrow text that
// arrives unconverted (DriverFetchTraits::numbersAsText). psqlODBC writes
// the C library's decimal point (LC_NUMERIC) into that text: with any
// other than '.' the text is not the database's, and numbers are fetched
// as numbers.
bool HandsNumbersAsText(const QString& driverFile, bool narrowTextIsUtf8, const char* decimalPoint);

// Dates, times and timestamps: fetched as the driver's text, which holds
// what the ODBC structures lose (psqlODBC garbles years past 9999 in them,
// and a time structure has no fraction of a second), and shown as that
// text.
bool IsDateType(DataTypeEnum type);
// The value of such a column from the driver's text: a VT_DATE keeping the
// exact parts when the text is "YYYY-MM-DD", "HH:MM:SS[.f]" or
// "YYYY-MM-DD HH:MM:SS[.f]" (the fraction up to nine digits) as the type
// wants, written as the parts' text writes them back (a timestamp column
// of SQLite may hold "YYYY-MM-DD" alone); otherwise the text itself (a time
// zone, "BC", "infinity", a number SQLite stored). Either way the value's
// text is the driver's text, so a bound date's text needs no VARIANT.
_variant_t DateValueFromText(DataTypeEnum type, QString text);

// An automation date from calendar parts; fraction in nanoseconds.
DATE OleDateFromParts(int year, int month, int day, int hour, int minute, int second,
                      SQLUINTEGER fraction);
// An exact number's text as DECIMAL; false when it has more than 28 digits
// or is not a plain decimal number (the caller keeps the text then).
bool DecimalFromText(const QString& text, DECIMAL& value);
// The text an exact number's value shows, from the driver's text in place:
// the DECIMAL's text, or the driver's text where DecimalFromText keeps it.
void DecimalTextFromDriverText(QString& text);
// Whether the driver's text of an exact number is its value's text as it
// stands (DecimalTextFromDriverText leaves it): an optional '-' not on a
// zero, whole digits without a leading zero, and fraction digits after a
// point.
bool IsDecimalValueText(QByteArrayView text);

// A value of a database that types each value (DriverFetchTraits::
// typesEachValue), read from the text its driver gives for it, which is
// what sqlite3_column_text gives (a blob excepted).
enum class StoredKind
{
    integer, // as SQLite writes an integer: "-12", never "+12", "012" or " 12"
    real,    // as SQLite writes a real ("%!.15g"): "1.5", "100.0", "1.0e+20", "Inf"
    blob,    // as the driver writes a blob: X'...' with upper-case hex digit pairs
    text,    // anything else
};
struct StoredText
{
    StoredKind kind = StoredKind::text;
    long long integer = 0;
    double real = 0;
};
StoredText ReadStoredText(QByteArrayView text);

// Whether a column of this type is fetched as each value's text where the
// driver types each value: integers of every width, reals and booleans.
bool IsStoredNumberType(DataTypeEnum type);
// The same for the binary types: the driver hands a text in a BLOB column
// over as the same bytes when read as bytes, and as the text itself when
// read as text (a blob as X'...'), so a BLOB column is read as text to tell
// them apart but for a text spelt exactly as the blob's literal.
bool IsStoredBlobType(DataTypeEnum type);

// The VARIANT of such a value in a column of the given type: an integer
// that fits the column's integer type is of that type, any other integer
// VT_I8; a real VT_R8; a blob a byte array; any other value its text. In a
// boolean column only 0 and 1 are booleans and every other value is its
// text, as booleans are shown by the program as 1 or 0.
_variant_t StoredValue(DataTypeEnum columnType, const StoredText& stored, QByteArrayView text);
// Whether StoredValue gives a number whose text is the stored text itself
// (ValueText can then copy it): an integer outside a boolean column.
bool StoredTextIsValueText(DataTypeEnum columnType, const StoredText& stored);

// Columns fetched as the database's own text of their numbers where the
// driver allows it (DriverFetchTraits::numbersAsText): doubles.
bool IsNumberTextType(DataTypeEnum type);
// The VARIANT of such a value from its text, as the driver reads the text
// into a double (the text may be "NaN", "Infinity", "-Infinity"); a text
// that is no number stays text.
_variant_t NumberTextValue(QByteArrayView text);
// Whether the text is exactly the text ValueText writes for the double it
// reads as, known from the text alone: "NaN", "Infinity", "-Infinity",
// "0", "-0", or a normal number of at most 15 significant digits (any
// decimal of so few digits is the shortest that reads back to its double)
// spelt as ValueText spells doubles, and not one that could lie halfway
// between two doubles (which needs whole digits at least two places left
// of the point beyond 2^53). Longer texts may be longer than the shortest
// and are made again from their doubles.
bool IsRealValueText(QByteArrayView text);
// For a value of a column typed by each value (StoredValue), not a boolean
// column: the length of its text's start that is the value's text when
// that is known from the text alone, else -1. An integer as SQLite writes
// it is its own text; a real written in plain form ("%!.15g" gives at most
// 15 significant digits, none of them on a halfway point) is its text
// without the ".0" sqlite3 puts after whole digits.
qsizetype StoredNumberValueTextLength(QByteArrayView text);

} // namespace ADODB::detail
