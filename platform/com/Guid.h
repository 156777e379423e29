// GUIDs as COM knows them: the 16-byte identifier of classes, interfaces and
// error sources, its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// and the generator of fresh ones. Plain values: any thread may use them;
// nothing here throws.
#pragma once

#include "platform/com/ComTypes.h"

#include <QString>
#include <QUuid>

#include <cstring>

struct GUID
{
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    BYTE Data4[8] = {};
};

using CLSID = GUID;
using IID = GUID;

inline constexpr GUID GUID_NULL{};

inline bool IsEqualGUID(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool operator==(const GUID& a, const GUID& b)
{
    return IsEqualGUID(a, b);
}

// Makes a fresh random (version 4) GUID from the system's random source.
inline HRESULT CoCreateGuid(GUID* guid)
{
    if (guid == nullptr)
        return E_INVALIDARG;
    const QUuid uuid = QUuid::createUuid();
    guid->Data1 = uuid.data1;
    guid->Data2 = uuid.data2;
    guid->Data3 = uuid.data3;
    std::memcpy(guid->Data4, uuid.data4, sizeof guid->Data4);
    return S_OK;
}

// The registry text form: braces, upper-case hexadecimal, fields in the
// standard order.
inline QString GuidToString(const GUID& guid)
{
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                             guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
                             guid.Data4[7]);
}

// Reads the registry text form (braces required, either case of hex digits).
// Answers false and leaves the output alone for any other text.
inline bool GuidFromString(const QString& text, GUID* guid)
{
    if (guid == nullptr || text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return false;
    for (int i = 1; i < 37; ++i)
    {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        const char16_t c = text[i].unicode();
        const bool hex =
            (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (dash ? c != u'-' : !hex)
            return false;
    }
    const QUuid uuid = QUuid::fromString(text);
    guid->Data1 = uuid.data1;
    guid->Data2 = uuid.data2;
    guid->Data3 = uuid.data3;
    std::memcpy(guid->Data4, uuid.data4, sizeof guid->Data4);
    return true;
}
