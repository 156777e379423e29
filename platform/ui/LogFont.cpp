/*
 * Converts fonts between the LOGFONT record and QFont in both directions. Each direction maps
 * family and pitch bits to or from a style hint, scales heights between pixels and points with the
 * same DPI, and passes the face name through the UTF-8 helpers. A positive height does not survive
 * a round trip: it comes back as the negative character height found for it.
 */
#include "platform/ui/LogFont.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPointsPerInch = 72.0;

QFont::StyleHint StyleHintOf(std::uint8_t pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0)
    {
    case FF_ROMAN:
        return QFont::Serif;
    case FF_SWISS:
        return QFont::SansSerif;
    case FF_MODERN:
        return QFont::TypeWriter;
    case FF_SCRIPT:
        return QFont::Cursive;
    case FF_DECORATIVE:
        return QFont::Decorative;
    default:
        // Without a known family the pitch bits decide, so a fixed-pitch record still asks for a
        // typewriter face.
        return (pitchAndFamily & 0x03) == FIXED_PITCH ? QFont::TypeWriter : QFont::AnyStyle;
    }
}

std::uint8_t FamilyOf(const QFont& font, bool fixedPitch)
{
    switch (font.styleHint())
    {
    case QFont::Serif:
        return FF_ROMAN;
    case QFont::SansSerif:
        return FF_SWISS;
    case QFont::TypeWriter:
        return FF_MODERN;
    case QFont::Cursive:
        return FF_SCRIPT;
    case QFont::Decorative:
        return FF_DECORATIVE;
    default:
        return fixedPitch ? FF_MODERN : FF_DONTCARE;
    }
}
} // namespace

QString GetLogFontFaceName(const LOGFONT& logFont)
{
    // When no terminator is found, end is the end of the array, so a completely filled name is
    // read without running past it.
    const auto* end = std::find(logFont.lfFaceName, logFont.lfFaceName + LF_FACESIZE, '\0');
    return QString::fromUtf8(logFont.lfFaceName, end - logFont.lfFaceName);
}

void SetLogFontFaceName(LOGFONT& logFont, const QString& face)
{
    QByteArray bytes;
    for (const QChar* it = face.constBegin(); it != face.constEnd();)
    {
        // One whole character at a time, a surrogate pair included.
        const qsizetype length = (it->isHighSurrogate() && it + 1 != face.constEnd()) ? 2 : 1;
        const QByteArray character = QString(it, length).toUtf8();
        // Stops at the first character that does not fit: after 29 bytes a three-byte one would
        // make 32, over the 31 allowed.
        if (bytes.size() + character.size() > LF_FACESIZE - 1)
            break;
        bytes += character;
        it += length;
    }
    // The zero fill supplies the terminator and clears the rest of a longer earlier name.
    std::memset(logFont.lfFaceName, 0, sizeof(logFont.lfFaceName));
    std::memcpy(logFont.lfFaceName, bytes.constData(), static_cast<size_t>(bytes.size()));
}

double LogFontPixelsPerInch()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

QFont LogFontToQFont(const LOGFONT& logFont)
{
    QFont font;
    const QString face = GetLogFontFaceName(logFont);
    if (!face.isEmpty())
        font.setFamily(face);
    font.setStyleHint(StyleHintOf(logFont.lfPitchAndFamily));
    if ((logFont.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        font.setFixedPitch(true);

    const double dpi = LogFontPixelsPerInch();
    // A height of 0 takes neither branch and keeps the default size of QFont. At 96 DPI, -16 gives
    // 16 * 72 / 96 = 12 points.
    if (logFont.lfHeight < 0)
    {
        font.setPointSizeF(-logFont.lfHeight * kPointsPerInch / dpi);
    }
    else if (logFont.lfHeight > 0)
    {
        // A cell height: find the character size whose line is that tall.
        QFont probe = font;
        probe.setPixelSize(logFont.lfHeight);
        const double cell = QFontMetricsF(probe).height();
        // Scales by the measured ratio of line to character height: if 20 pixels measure 25 tall,
        // the result is 20 * 20 / 25 = 16.
        const double pixels = cell > 0
                                  ? logFont.lfHeight * static_cast<double>(logFont.lfHeight) / cell
                                  : logFont.lfHeight;
        font.setPointSizeF(std::max(1.0, pixels * kPointsPerInch / dpi));
    }

    if (logFont.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp(logFont.lfWeight, 1, 1000)));
    else
        font.setWeight(QFont::Normal);
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

LOGFONT QFontToLogFont(const QFont& font)
{
    LOGFONT logFont;
    // pixelSize() is -1 for a font sized in points, which then needs the DPI conversion.
    if (font.pixelSize() > 0)
        logFont.lfHeight = -font.pixelSize();
    else
        logFont.lfHeight = -static_cast<std::int32_t>(
            std::lround(font.pointSizeF() * LogFontPixelsPerInch() / kPointsPerInch));
    logFont.lfWeight = static_cast<std::int32_t>(font.weight());
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    logFont.lfCharSet = DEFAULT_CHARSET;
    // QFontInfo describes the font actually matched, so the pitch can differ from the one
    // requested.
    const bool fixedPitch = QFontInfo(font).fixedPitch();
    logFont.lfPitchAndFamily = static_cast<std::uint8_t>(
        (fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | FamilyOf(font, fixedPitch));
    SetLogFontFaceName(logFont, font.family());
    return logFont;
}
