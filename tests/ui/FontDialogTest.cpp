/*
 * Checks the conversion between LOGFONT records and QFont, then runs CFontDialog without a user.
 * The conversion tests fill a record, turn it into a QFont and compare sizes, weights and names,
 * in part after a trip back to LOGFONT. The dialog tests install an answer beforehand, since
 * DoModal returns only once its dialog has been answered, and then look at what the dialog object
 * and the caller's record hold.
 */
#include "platform/ui/FontDialog.h"

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

TEST(LogFont, FaceNamesAreCutToWholeCharactersWithin31Bytes)
{
    const struct
    {
        QString face;
        QString stored;
    } cases[] = {
        {QStringLiteral("Courier New"), QStringLiteral("Courier New")},
        {QString(40, QLatin1Char('a')), QString(31, QLatin1Char('a'))},
        {QString(31, QLatin1Char('b')), QString(31, QLatin1Char('b'))},
        // Two bytes each: fifteen fit, the sixteenth would end past the limit.
        {QString(16, QChar(0x00E9)), QString(15, QChar(0x00E9))},
        // A four-byte character that would straddle the limit is left out whole.
        {QString(29, QLatin1Char('c')) + QString::fromUcs4(U"\U0001F600"),
         QString(29, QLatin1Char('c'))},
        {QString(), QString()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.face.toStdString());
        LOGFONT font;
        // Filling the field with a letter shows that SetLogFontFaceName writes the terminator
        // itself. For the empty name, leftover letters would otherwise be read back as a face.
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), 'z');
        SetLogFontFaceName(font, c.face);
        EXPECT_EQ(GetLogFontFaceName(font), c.stored);
        // The last byte has to be zero for short names too: "Courier New" takes 11 bytes, so
        // ending the string right after it would leave a 'z' here.
        EXPECT_EQ(font.lfFaceName[LF_FACESIZE - 1], '\0');
    }
}

TEST(LogFont, ConvertsToQFontAndBack)
{
    const double dpi = LogFontPixelsPerInch();
    const struct
    {
        std::int32_t height;
        std::int32_t weight;
        std::uint8_t italic;
        std::uint8_t underline;
        std::uint8_t strikeOut;
        const char* face;
    } cases[] = {{-13, FW_NORMAL, 0, 0, 0, "DejaVu Sans Mono"},
                 {-16, FW_BOLD, 1, 0, 1, "DejaVu Serif"},
                 {-24, FW_LIGHT, 0, 1, 0, "DejaVu Sans"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        LOGFONT in;
        in.lfHeight = c.height;
        in.lfWeight = c.weight;
        in.lfItalic = c.italic;
        in.lfUnderline = c.underline;
        in.lfStrikeOut = c.strikeOut;
        SetLogFontFaceName(in, QString::fromLatin1(c.face));
        const QFont font = LogFontToQFont(in);
        // A negative height is the character height in pixels, and a point is 1/72 inch. At 96
        // pixels per inch, -13 gives 13 * 72 / 96 = 9.75 points, so the size has to stay
        // fractional for the same height to come back below.
        EXPECT_NEAR(font.pointSizeF(), -c.height * 72.0 / dpi, 0.01);
        // QFont::family gives the name asked for rather than the font matched, so this holds even
        // where the face is not installed.
        EXPECT_EQ(font.family(), QString::fromLatin1(c.face));
        EXPECT_EQ(font.bold(), c.weight >= FW_SEMIBOLD);
        EXPECT_EQ(font.italic(), c.italic != 0);

        const LOGFONT out = QFontToLogFont(font);
        EXPECT_EQ(out.lfHeight, c.height);
        EXPECT_EQ(out.lfWeight, c.weight);
        EXPECT_EQ(out.lfItalic, c.italic);
        EXPECT_EQ(out.lfUnderline, c.underline);
        EXPECT_EQ(out.lfStrikeOut, c.strikeOut);
        EXPECT_EQ(out.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(GetLogFontFaceName(out), QString::fromLatin1(c.face));
    }
}

TEST(LogFont, PositiveHeightIsTheCellHeight)
{
    LOGFONT cell;
    cell.lfHeight = 20;
    SetLogFontFaceName(cell, QStringLiteral("DejaVu Sans"));
    const QFont font = LogFontToQFont(cell);
    const int lineHeight = QFontMetrics(font).height();
    // QFontMetrics::height is ascent plus descent, which is what a cell height measures. One pixel
    // of slack allows for rounding in the font's metrics.
    EXPECT_NEAR(lineHeight, 20, 1);
    // A character height of 20 makes a taller line.
    LOGFONT character = cell;
    character.lfHeight = -20;
    EXPECT_GT(QFontMetrics(LogFontToQFont(character)).height(), lineHeight);
}

TEST(LogFont, PitchAndFamilyChooseTheStyleHintAndComeBackFromTheFont)
{
    LOGFONT fixed;
    fixed.lfHeight = -13;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    EXPECT_EQ(LogFontToQFont(fixed).styleHint(), QFont::TypeWriter);
    LOGFONT roman = fixed;
    roman.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    EXPECT_EQ(LogFontToQFont(roman).styleHint(), QFont::Serif);

    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may resolve to one that is not fixed pitch, and then there is
    // nothing to compare. The mask keeps the two pitch bits and drops the family bits above them.
    if (QFontInfo(mono).fixedPitch())
    {
        EXPECT_EQ(QFontToLogFont(mono).lfPitchAndFamily & 0x03, FIXED_PITCH);
    }
}

TEST(FontDialog, InitialFontIsOfferedAndOkReturnsTheDialogsFont)
{
    LOGFONT initial;
    initial.lfHeight = -16;
    initial.lfWeight = FW_NORMAL;
    SetLogFontFaceName(initial, QStringLiteral("DejaVu Serif"));
    CFontDialog dialog(&initial);
    EXPECT_TRUE(dialog.m_cf.Flags & CF_INITTOLOGFONTSTRUCT);

    QString offered;
    // Stands in for the user: the function is called while DoModal runs, notes the font offered,
    // makes it italic and answers OK. GetDialog gives the live dialog only during this time and is
    // null again afterwards.
    ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* fontDialog = qobject_cast<QFontDialog*>(request.dialog);
            offered = fontDialog->currentFont().family();
            EXPECT_EQ(dialog.GetDialog(), fontDialog);
            QFont chosen = fontDialog->currentFont();
            chosen.setItalic(true);
            fontDialog->setCurrentFont(chosen);
            return IDOK;
        });
    const int result = dialog.DoModal();
    // Put back before the first ASSERT, which would leave the test at once and keep a function
    // installed that refers to locals already gone.
    ui::SetModalAnswerer(std::move(previous));
    ASSERT_EQ(result, IDOK);
    EXPECT_EQ(offered, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(dialog.GetFaceName(), QStringLiteral("DejaVu Serif"));
    EXPECT_TRUE(dialog.IsItalic());
    EXPECT_EQ(dialog.GetDialog(), nullptr);
    // The base keeps the result in its own record, not the caller's.
    EXPECT_EQ(initial.lfItalic, 0);
    EXPECT_EQ(dialog.m_lf.lfItalic, 1);
}

TEST(FontDialog, CancelKeepsTheRecord)
{
    testsupport::ScopedModalScript script({IDCANCEL});
    CFontDialog dialog;
    // Set on the dialog's own record after construction, so the check after DoModal shows that
    // cancelling writes nothing over the height.
    dialog.m_lf.lfHeight = -11;
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_lf.lfHeight, -11);
    EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("FontDialog"));
}
