/*
 * Loads and saves a font record as separate values in a profile section. ReadStoredLogFont clears
 * the caller's outputs, takes the height and leaves the other values to ReadLogFont. WriteLogFont
 * puts its writes into one registry batch and reports success only when the values and the batch's
 * commit both succeed.
 */
#include "common/LogFontProfile.h"

#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <cstdint>

namespace
{
// Keeps the lowest eight bits, so a stored 257 becomes 1 and 256 becomes 0.
std::uint8_t LowByte(int value)
{
    return static_cast<std::uint8_t>(value & 0xFF);
}
} // namespace

// lfHeight is left untouched, so a caller that uses this directly must set it itself.
void ReadLogFont(const QString& section, LOGFONT* logFont, bool extra, int* bold, int* size)
{
    if (!logFont)
        return;
    logFont->lfWeight = GetProfileInt(section, QStringLiteral("Weight"), 0);
    logFont->lfItalic = LowByte(GetProfileInt(section, QStringLiteral("Italic"), 0));
    logFont->lfUnderline = LowByte(GetProfileInt(section, QStringLiteral("Underline"), 0));
    logFont->lfPitchAndFamily =
        LowByte(GetProfileInt(section, QStringLiteral("PitchAndFamily"), 0));
    logFont->lfCharSet =
        LowByte(GetProfileInt(section, QStringLiteral("CharSet"), DEFAULT_CHARSET));
    SetLogFontFaceName(
        *logFont, GetProfileString(section, QStringLiteral("FaceName"), QStringLiteral("System")));
    if (!extra)
        return;
    if (bold)
        *bold = GetProfileInt(section, QStringLiteral("Bold"), 0);
    if (size)
        *size = GetProfileInt(section, QStringLiteral("Size"), 0);
}

bool WriteLogFont(const LOGFONT* logFont, const QString& section, bool extra, const int* bold,
                  const int* size)
{
    if (!logFont)
        return false;
    // One write for the font, which the window does not wait for.
    CRegistryBatch oneWrite(CRegistryBatch::Saving::WithTheTurn);
    // The && chain stops at the first value that fails, so later ones keep whatever the section
    // held before.
    bool saved =
        WriteProfileInt(section, QStringLiteral("Height"), logFont->lfHeight) &&
        WriteProfileInt(section, QStringLiteral("Weight"), logFont->lfWeight) &&
        WriteProfileInt(section, QStringLiteral("Italic"), logFont->lfItalic) &&
        WriteProfileInt(section, QStringLiteral("Underline"), logFont->lfUnderline) &&
        WriteProfileInt(section, QStringLiteral("PitchAndFamily"), logFont->lfPitchAndFamily) &&
        WriteProfileInt(section, QStringLiteral("CharSet"), logFont->lfCharSet) &&
        WriteProfileString(section, QStringLiteral("FaceName"), GetLogFontFaceName(*logFont));
    // A null pointer is written as 0, which replaces an earlier stored value.
    if (saved && extra)
        saved = WriteProfileInt(section, QStringLiteral("Bold"), bold ? *bold : 0) &&
                WriteProfileInt(section, QStringLiteral("Size"), size ? *size : 0);
    // Commit stands on the left so that it runs even when a value failed; the other way round, &&
    // would skip it.
    return oneWrite.Commit() == ERROR_SUCCESS && saved;
}

bool ReadStoredLogFont(const QString& section, LOGFONT* logFont, bool extra, int* bold, int* size)
{
    if (!logFont)
        return false;
    *logFont = LOGFONT{};
    // Both outputs are cleared whatever extra says and before the height is known, so they hold 0
    // when no font is stored.
    if (bold)
        *bold = 0;
    if (size)
        *size = 0;
    logFont->lfHeight = GetProfileInt(section, QStringLiteral("Height"), 0);
    // Only 0 means that no font is stored; a negative height, which in a LOGFONT asks for a
    // character height, is accepted.
    if (logFont->lfHeight == 0)
        return false;
    ReadLogFont(section, logFont, extra, bold, size);
    return true;
}
