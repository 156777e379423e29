#include "platform/ado/Variant.h"

#include <QStringDecoder>

_variant_t::_variant_t(SHORT value, VARTYPE vtSrc)
{
    if (vtSrc == VT_BOOL)
    {
        vt = VT_BOOL;
        boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    }
    else
    {
        vt = VT_I2;
        iVal = value;
    }
}

_variant_t::_variant_t(LONG value, VARTYPE vtSrc)
{
    switch (vtSrc)
    {
    case VT_BOOL:
        vt = VT_BOOL;
        boolVal = value != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_ERROR:
        vt = VT_ERROR;
        scode = value;
        break;
    case VT_INT:
        vt = VT_INT;
        intVal = value;
        break;
    default:
        vt = VT_I4;
        lVal = value;
        break;
    }
}

_variant_t::_variant_t(FLOAT value)
{
    vt = VT_R4;
    fltVal = value;
}

_variant_t::_variant_t(DOUBLE value, VARTYPE vtSrc)
{
    if (vtSrc == VT_DATE)
    {
        vt = VT_DATE;
        date = value;
    }
    else
    {
        vt = VT_R8;
        dblVal = value;
    }
}

_variant_t::_variant_t(const CY& value)
{
    vt = VT_CY;
    cyVal = value;
}

_variant_t::_variant_t(const DECIMAL& value)
{
    vt = VT_DECIMAL;
    decVal = value;
}

_variant_t::_variant_t(const DATEPARTS& parts, DATE approximation)
{
    vt = VT_DATE;
    date = approximation;
    dateParts = parts;
}

_variant_t::_variant_t(const QString& value)
{
    vt = VT_BSTR;
    bstrVal = value;
}

_variant_t::_variant_t(const char* utf8) : _variant_t(QString::fromUtf8(utf8)) {}

_variant_t::_variant_t(bool value)
{
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

_variant_t::_variant_t(BYTE value)
{
    vt = VT_UI1;
    bVal = value;
}

_variant_t::_variant_t(CHAR value)
{
    vt = VT_I1;
    cVal = value;
}

_variant_t::_variant_t(USHORT value)
{
    vt = VT_UI2;
    uiVal = value;
}

_variant_t::_variant_t(ULONG value, VARTYPE vtSrc)
{
    if (vtSrc == VT_UINT)
    {
        vt = VT_UINT;
        uintVal = value;
    }
    else
    {
        vt = VT_UI4;
        ulVal = value;
    }
}

_variant_t::_variant_t(long value) : _variant_t(static_cast<long long>(value)) {}

_variant_t::_variant_t(long long value)
{
    vt = VT_I8;
    llVal = value;
}

_variant_t::_variant_t(unsigned long value) : _variant_t(static_cast<unsigned long long>(value)) {}

_variant_t::_variant_t(unsigned long long value)
{
    vt = VT_UI8;
    ullVal = value;
}

void _variant_t::Clear()
{
    *this = _variant_t();
}

_variant_t _variant_t::Null()
{
    _variant_t value;
    value.vt = VT_NULL;
    return value;
}

QString Utf8ValueText(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
