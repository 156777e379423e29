/*
 * Forwards each read to the shared cursor with the column's fixed index; no value is kept here, so
 * the answer follows the cursor.
 */
#include "platform/ado/Field.h"

#include <utility>

namespace ADODB
{

Field::Field(detail::CursorPtr cursor, std::size_t index)
    : m_cursor(std::move(cursor)), m_index(index)
{
}

long Field::ActualSize() const
{
    return m_cursor->ActualSize(m_index);
}

_variant_t Field::Value() const
{
    return m_cursor->Value(m_index);
}

QString Field::ValueText() const
{
    QString text;
    m_cursor->ValueText(m_index, text);
    return text;
}

void Field::ValueText(QString& text) const
{
    m_cursor->ValueText(m_index, text);
}

bool Field::ValueUtf8(QByteArrayView& bytes) const
{
    return m_cursor->ValueUtf8(m_index, bytes);
}

} // namespace ADODB
