#include "platform/ado/Variant.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace
{

// Decodes the well-formed start of UTF-8 into out: ASCII (sixteen or eight
// bytes at a time where they come in a row) and the two- and three-byte sequences of
// the Basic Multilingual Plane, each of which has one decoding. Stops at
// the first other byte (a four-byte sequence, a malformed one) and answers
// the bytes read and units written.
std::pair<qsizetype, qsizetype> DecodeCommonUtf8(const unsigned char* in, qsizetype size,
                                                 char16_t* out)
{
    qsizetype i = 0;
    qsizetype o = 0;
    while (i < size)
    {
#ifdef __SSE2__
        if (i + 16 <= size)
        {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(chunk) == 0)
            {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o),
                                 _mm_unpacklo_epi8(chunk, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8),
                                 _mm_unpackhi_epi8(chunk, zero));
                i += 16;
                o += 16;
                continue;
            }
        }
#endif
        if (i + 8 <= size)
        {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            if ((word & 0x8080808080808080ULL) == 0)
            {
                for (int k = 0; k < 8; ++k)
                    out[o + k] = in[i + k];
                i += 8;
                o += 8;
                continue;
            }
        }
        const unsigned lead = in[i];
        if (lead < 0x80)
        {
            out[o++] = static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size && (in[i + 1] & 0xC0) == 0x80)
        {
            out[o++] = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if (lead >= 0xE0 && lead <= 0xEF && i + 2 < size)
        {
            // No overlong form (E0 80-9F) and no surrogate (ED A0-BF).
            const unsigned second = in[i + 1];
            const unsigned lowest = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned highest = lead == 0xED ? 0x9F : 0xBF;
            if (second >= lowest && second <= highest && (in[i + 2] & 0xC0) == 0x80)
            {
                out[o++] = static_cast<char16_t>(((lead & 0x0F) << 12) | ((second & 0x3F) << 6) |
                                                 (in[i + 2] & 0x3F));
                i += 3;
                continue;
            }
        }
        break;
    }
    return {i, o};
}

} // namespace

void Utf8ValueText(QByteArrayView bytes, QString& text)
{
    // UTF-8 never needs more UTF-16 units than it has bytes. A string of
    // the right length that is not shared is written over as it is.
    const qsizetype size = bytes.size();
    if (text.size() != size || !text.isDetached())
        text.resize(size);
    if (size == 0)
        return;
    QChar* const begin = text.data();
    const auto [read, written] =
        DecodeCommonUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), size,
                         reinterpret_cast<char16_t*>(begin));
    if (read == size)
    {
        if (written != size)
            text.truncate(written);
        return;
    }
    // The rest starts on a character's first byte, so decoding it alone
    // gives what decoding the whole would: Qt's decoder deals with what
    // remains (characters beyond the BMP, malformed bytes). One decoder a
    // thread: making one costs more than decoding a short value.
    thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                        QStringDecoder::Flag::Stateless |
                                            QStringDecoder::Flag::ConvertInitialBom);
    const QChar* const end = decoder.appendToBuffer(begin + written, bytes.sliced(read));
    text.truncate(end - begin);
}

QString Utf8ValueText(QByteArrayView bytes)
{
    QString text;
    Utf8ValueText(bytes, text);
    return text;
}
