// What the driver-information pages read of a data source: SQLGetInfo
// values, the SQLGetFunctions table and the SQLGetTypeInfo rows, and the
// connect string the driver completed. The viewer reads a real connection
// through COdbcInfoSource; tests hand the pages a source of their own.
//
// Every answer comes from a cleared buffer whose return code is not looked
// at, so an info type the driver rejects reads as an empty text or 0. The
// type-information rows are the one read that fails: it raises
// ADODB::CDBException. Used on the viewer's thread only.
#pragma once

#include "platform/ado/DriverCall.h"
#include "platform/ado/OdbcDatabase.h"

#include <QString>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One row of SQLGetTypeInfo(SQL_ALL_TYPES), by the ODBC 2 column names; an
// empty optional is a NULL.
struct TypeInfoRow
{
    QString typeName;
    int dataType = 0;
    std::optional<std::int32_t> precision;
    std::optional<QString> literalPrefix;
    std::optional<QString> literalSuffix;
    std::optional<QString> createParams;
    int nullable = 0;
    int caseSensitive = 0;
    int searchable = 0;
    std::optional<int> unsignedAttribute;
    int money = 0;
    std::optional<int> autoIncrement;
    QString localTypeName;
    std::optional<int> minimumScale;
    std::optional<int> maximumScale;
};

// The words of SQL_API_ODBC3_ALL_FUNCTIONS.
using FunctionTable = std::array<std::uint16_t, SQL_API_ODBC3_ALL_FUNCTIONS_SIZE>;

// The text the not-capable failure carries.
inline constexpr char kNotCapableText[] =
    "Driver is not capable of performing requested operation.";

class DriverInfoSource
{
public:
    virtual ~DriverInfoSource() = default;

    // Whether there is a connection at all; with none the pages read nothing.
    virtual bool IsOpen() const = 0;
    // A text value, cut to maxChars.
    virtual QString InfoText(SQLUSMALLINT infoType, int maxChars) = 0;
    virtual std::uint16_t InfoWord(SQLUSMALLINT infoType) = 0;
    virtual std::uint32_t InfoDWord(SQLUSMALLINT infoType) = 0;
    virtual FunctionTable Functions() = 0;
    // Calls row for each type in the driver's order; raises CDBException
    // (kNotCapableText when the driver has no SQLGetTypeInfo). Rows read
    // before a failure have been delivered.
    virtual void ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row) = 0;
    virtual QString ConnectString() const = 0;
};

// The source over an open CDatabase's connection.
class COdbcInfoSource final : public DriverInfoSource
{
public:
    explicit COdbcInfoSource(ADODB::CDatabase& database) : m_database(database) {}

    bool IsOpen() const override { return m_database.IsOpen(); }
    QString InfoText(SQLUSMALLINT infoType, int maxChars) override;
    std::uint16_t InfoWord(SQLUSMALLINT infoType) override;
    std::uint32_t InfoDWord(SQLUSMALLINT infoType) override;
    FunctionTable Functions() override;
    void ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row) override;
    QString ConnectString() const override { return m_database.GetConnect(); }

private:
    ADODB::CDatabase& m_database;
};

// The source over the viewer's own connection as the window's thread may
// use it: that thread makes no driver call. Each answer is read once, on a
// thread of its own, while the caller waits with its events going (after a
// moment a progress window offers Cancel) for at most the bound, and kept
// for the next asker. A read that misses the bound or whose wait is
// cancelled is given up: from then on the source reads nothing (IsOpen is
// false) and the connection goes once that read has left the driver. The
// database is shared with the reads; this object closes it (off the
// caller's thread) when it goes. Used on the viewer's thread only.
class COwnCallInfoSource final : public DriverInfoSource
{
public:
    COwnCallInfoSource(std::shared_ptr<ADODB::CDatabase> database, int milliseconds);
    ~COwnCallInfoSource() override;
    COwnCallInfoSource(const COwnCallInfoSource&) = delete;
    COwnCallInfoSource& operator=(const COwnCallInfoSource&) = delete;

    bool IsOpen() const override;
    QString InfoText(SQLUSMALLINT infoType, int maxChars) override;
    std::uint16_t InfoWord(SQLUSMALLINT infoType) override;
    std::uint32_t InfoDWord(SQLUSMALLINT infoType) override;
    FunctionTable Functions() override;
    void ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row) override;
    QString ConnectString() const override;

    // A read was given up; whether by the user's cancel rather than the
    // bound.
    bool GivenUp() const { return m_givenUp.call != nullptr; }
    bool Canceled() const { return m_givenUp.canceled; }
    int BoundMilliseconds() const { return m_nMilliseconds; }

private:
    // Runs read with the connection's source off this thread; false when
    // it was given up (or had been). What read throws is thrown here.
    bool Read(const std::function<void(DriverInfoSource&)>& read);

    std::shared_ptr<ADODB::CDatabase> m_database;
    int m_nMilliseconds;
    ADODB::DriverCallAnswer m_givenUp;
    std::map<std::pair<SQLUSMALLINT, int>, QString> m_texts;
    std::map<SQLUSMALLINT, std::uint16_t> m_words;
    std::map<SQLUSMALLINT, std::uint32_t> m_dwords;
    std::optional<FunctionTable> m_functions;
    std::optional<std::vector<TypeInfoRow>> m_typeRows;
    std::exception_ptr m_typeError;
};
