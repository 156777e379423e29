// The two file formats of Recordset::Save, written straight from a cursor:
// the columns first, then each row from the current one to the end, one at
// a time, through a small output buffer, so memory stays flat whatever the
// row count.
//
// XML is ADO's persistence format: an "xml" root declaring the s, dt, rs
// and z namespaces, the rowset schema (s:Schema id="RowsetSchema" with one
// s:AttributeType per column holding its s:datatype) and an rs:data element
// with one z:row per row, a value per attribute, NULL values left out. A
// column whose name is not an XML name (or repeats an earlier one) gets the
// attribute name "c<position>" and its own name in rs:name.
//
// ADTG is the Advanced Data TableGram as its public description lays it
// out: header, handler options, result descriptor, one column descriptor
// per column, one unchanged-row operation per row and the closing token.
// Integers are little-endian, text UTF-16LE. The row count of the result
// descriptor is known only at the end, so the writer goes back and fills it
// in: the device must be able to seek.
//
// Called on the thread that moves the cursor. Raise _com_error: the
// cursor's fetch errors as they come, and ADO's write error when the device
// refuses bytes.
#pragma once

#include "platform/ado/detail/FetchCursor.h"

#include <QByteArray>

class QIODevice;

namespace ADODB::detail
{

void WriteXmlPersist(Cursor& cursor, QIODevice& out);
void WriteAdtgPersist(Cursor& cursor, QIODevice& out);

// ADO's errors of Save.
constexpr int kAdoErrOpeningFile = 3002;
constexpr int kAdoErrWriteFile = 3004;

// Raises ADO's write error naming the device's own error text.
[[noreturn]] void RaiseWriteError(const QIODevice& out);

// Writes the bytes collected for the device once enough are there, and the
// rest on Flush; a refused write raises RaiseWriteError.
class PersistBuffer
{
public:
    explicit PersistBuffer(QIODevice& out);
    QByteArray& Bytes() { return m_bytes; }
    // Writes out when the buffer is full.
    void Spill()
    {
        if (m_bytes.size() >= kChunk)
            Flush();
    }
    void Flush();

private:
    static constexpr qsizetype kChunk = 256 * 1024;
    QIODevice& m_out;
    QByteArray m_bytes;
};

} // namespace ADODB::detail
