// Binary values in a VARIANT: a byte array travels as VT_ARRAY | VT_UI1, as
// ADO hands out binary fields. The bytes are held in the value's text member
// one byte per character (0..255), so the VARIANT stays a value type that
// copies cheaply and needs no clearing. Pure functions; nothing throws.
#pragma once

#include "platform/ado/Variant.h"

#include <QByteArray>

constexpr VARTYPE VT_UI1_ARRAY = VT_ARRAY | VT_UI1;

inline _variant_t MakeByteArrayVariant(const QByteArray& bytes)
{
    _variant_t value;
    value.vt = VT_UI1_ARRAY;
    value.bstrVal = QString::fromLatin1(bytes);
    return value;
}

inline _variant_t MakeByteArrayVariant(const unsigned char* data, qsizetype length)
{
    return MakeByteArrayVariant(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), length));
}

inline bool IsByteArrayVariant(const VARIANT& value)
{
    return value.vt == VT_UI1_ARRAY;
}

// The bytes of a VT_ARRAY | VT_UI1 value; empty for any other value.
inline QByteArray VariantBytes(const VARIANT& value)
{
    return IsByteArrayVariant(value) ? value.bstrVal.toLatin1() : QByteArray();
}
