/*
 * Walks rows already in memory through the Cursor interface, with one index as its only moving
 * state. Text and size reads go through Value, so they raise the same error when no row is
 * current.
 */
#include "platform/ado/detail/FetchCursor.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/VariantBytes.h"
#include "platform/ado/detail/OdbcConnection.h"

namespace ADODB::detail
{
namespace
{

class RowsetCursor : public Cursor
{
public:
    explicit RowsetCursor(RowsetData data) : m_data(std::move(data)) {}

    const std::vector<RowsetColumn>& Columns() const override { return m_data.columns; }
    bool HasRow() const override { return m_row < m_data.rows.size(); }
    bool AtEnd() const override { return !HasRow(); }
    bool WasEmpty() const override { return m_data.rows.empty(); }
    void MoveNext() override
    {
        if (!HasRow())
            RaiseNoCurrentRecord();
        // Stepping off the last row is allowed and leaves the index equal to the row count; only a
        // further move raises.
        ++m_row;
    }
    _variant_t Value(std::size_t column) override
    {
        if (!HasRow())
            RaiseNoCurrentRecord();
        const std::vector<_variant_t>& row = m_data.rows[m_row];
        // A row shorter than the column list reads as NULL in its missing columns instead of
        // raising.
        return column < row.size() ? row[column] : _variant_t::Null();
    }
    void ValueText(std::size_t column, QString& text) override
    {
        if (!TryValueToText(Value(column), text))
            text.resize(0);
    }
    long ActualSize(std::size_t column) override
    {
        const _variant_t value = Value(column);
        if (value.vt == VT_NULL || value.vt == VT_EMPTY)
            return 0;
        if (value.vt == VT_BSTR || IsByteArrayVariant(value))
            return static_cast<long>(value.bstrVal.size());
        // A column beyond the row's end came back as NULL and returned 0 above, so this index
        // stays valid while no row is wider than the column list.
        return m_data.columns[column].definedSize;
    }

private:
    RowsetData m_data;
    std::size_t m_row = 0;
};

} // namespace

CursorPtr MakeRowsetCursor(RowsetData data)
{
    return std::make_shared<RowsetCursor>(std::move(data));
}

void RaiseNoCurrentRecord()
{
    RaiseAdoError(kAdoErrNoCurrentRecord,
                  QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                 "deleted. Requested operation requires a current record."),
                  QStringLiteral("ADODB.Recordset"));
}

} // namespace ADODB::detail
