// The system's own message texts for Win32 error codes and HRESULTs, in
// place of asking the Windows message table (system table only, inserts
// ignored, language neutral). Any thread; nothing throws.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/com/detail/SystemMessageTable.h"

#include <QString>

#include <span>

// The system's text for a code, ending in CR LF as the message table ends
// its texts, or an empty text when the system has none. A value below
// 0x10000 is a Win32 error code; an HRESULT of FACILITY_WIN32 carries one in
// its low 16 bits.
inline QString FormatSystemMessage(HRESULT code)
{
    const auto bits = static_cast<std::uint32_t>(code);
    const auto facilityBits = bits & 0xFFFF0000u;
    const bool win32 = facilityBits == 0 || facilityBits == 0x80070000u;
    const std::span<const com_detail::SystemMessage> table =
        win32 ? std::span<const com_detail::SystemMessage>(com_detail::kWin32Messages)
              : std::span<const com_detail::SystemMessage>(com_detail::kHresultMessages);
    const std::uint32_t key = win32 ? (bits & 0xFFFFu) : bits;
    for (const auto& message : table)
        if (message.code == key)
            return QString::fromUtf8(message.text) + QStringLiteral("\r\n");
    return {};
}
