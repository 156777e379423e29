// Value conversions the grid and text workers share: the records-affected
// count handed to a worker, and the text of a binary field. Any thread;
// nothing here throws beyond what reading the field throws.
#pragma once

#include "platform/ado/Ado.h"

#include <QString>

// The count as a number, or -1 when the value holds none.
long RecordsAffectedOf(const _variant_t& value);

// Bytes shown as UTF-8 text; "<Binary/Raw>" for bytes holding a zero byte
// or a value that is not a byte array.
QString FieldBytesToText(const ADODB::Field& field);
