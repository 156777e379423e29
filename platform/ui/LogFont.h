// The logical-font record the program keeps its fonts in (editor, results
// text, grid, object explorer) and stores in the registry, with the
// conversions to and from QFont. Sizes follow the record's rules: a negative
// lfHeight is the character height in pixels, a positive one the cell
// height, 0 the default size; pixels are those of the screen's logical DPI
// (96 when there is no screen). The face name is UTF-8, at most
// LF_FACESIZE - 1 bytes and always terminated.
//
// Plain values; the conversions need a QGuiApplication for the DPI and font
// metrics and so belong to the UI thread. Nothing throws.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>

constexpr int LF_FACESIZE = 32;

// Weights.
constexpr int FW_DONTCARE = 0;
constexpr int FW_THIN = 100;
constexpr int FW_LIGHT = 300;
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;

// Character sets.
constexpr std::uint8_t ANSI_CHARSET = 0;
constexpr std::uint8_t DEFAULT_CHARSET = 1;

// Pitch (low two bits) and family (high nibble) of lfPitchAndFamily.
constexpr std::uint8_t DEFAULT_PITCH = 0;
constexpr std::uint8_t FIXED_PITCH = 1;
constexpr std::uint8_t VARIABLE_PITCH = 2;
constexpr std::uint8_t FF_DONTCARE = 0x00;
constexpr std::uint8_t FF_ROMAN = 0x10;
constexpr std::uint8_t FF_SWISS = 0x20;
constexpr std::uint8_t FF_MODERN = 0x30;
constexpr std::uint8_t FF_SCRIPT = 0x40;
constexpr std::uint8_t FF_DECORATIVE = 0x50;

struct LOGFONT
{
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = 0;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};
using LPLOGFONT = LOGFONT*;

// The face name as text, and set from text: cut to the longest run of whole
// characters that fits in LF_FACESIZE - 1 bytes.
QString GetLogFontFaceName(const LOGFONT& logFont);
void SetLogFontFaceName(LOGFONT& logFont, const QString& face);

// The screen's logical pixels per inch, vertically.
double LogFontPixelsPerInch();

QFont LogFontToQFont(const LOGFONT& logFont);
LOGFONT QFontToLogFont(const QFont& font);
