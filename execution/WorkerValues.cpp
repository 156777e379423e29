#include "execution/WorkerValues.h"

#include "common/ComHelpers.h"

long RecordsAffectedOf(const _variant_t& value)
{
    // The count as the provider gives it, without a detour through its text.
    if (value.vt == VT_I4)
        return value.lVal;
    bool ok = false;
    const long count = ADODB::ValueToText(value).toLong(&ok);
    return ok ? count : -1;
}

QString FieldBytesToText(const ADODB::Field& field)
{
    const _variant_t value = field.Value();
    if (!IsByteArrayVariant(value))
        return QStringLiteral("<Binary/Raw>");
    const QByteArray bytes = VariantBytes(value);
    if (bytes.contains('\0'))
        return QStringLiteral("<Binary/Raw>");
    return Utf8ValueText(bytes);
}
