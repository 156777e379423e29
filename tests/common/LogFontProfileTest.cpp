/*
 * Checks how a LOGFONT and two optional extra numbers, bold and size, are stored in a profile
 * section and read back. Some tests write a whole font with WriteLogFont; others put single values
 * into the section themselves to see what the readers make of missing, zero or oversized ones. The
 * profile names are set once before the first test, and each test gets a section of its own,
 * because nothing here removes stored values. The height decides whether ReadStoredLogFont reports
 * a font at all, while ReadLogFont leaves that field alone.
 */
#include "common/LogFontProfile.h"

#include "platform/registry/Profile.h"

#include <gtest/gtest.h>

namespace
{
class LogFontProfileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetRegistryKey(QStringLiteral("Velkora"));
        SetProfileName(QStringLiteral("Orvane (using ADO) 6.1"));
    }
    // The counter is static because gtest builds a new fixture object for each test; a plain
    // member would start again and give every test the section Font1.
    void SetUp() override { m_section = QStringLiteral("Options\\Test\\Font%1").arg(++s_counter); }
    QString m_section;
    static inline int s_counter = 0;
};

// Every field set here is nonzero, including the four that are not stored, so both a lost field
// and one wrongly carried over show up.
LOGFONT GridFont()
{
    LOGFONT font;
    font.lfHeight = -15;
    font.lfWidth = 7;
    font.lfEscapement = 900;
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    font.lfStrikeOut = 1;
    // Above 127, so a signed byte on the way would bring it back as -18.
    font.lfCharSet = 238;
    font.lfQuality = 5;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    SetLogFontFaceName(font, QStringLiteral("DejaVu Sans Mono"));
    return font;
}
} // namespace

TEST_F(LogFontProfileTest, WrittenFontReadsBackWithoutTheUnstoredFields)
{
    const LOGFONT written = GridFont();
    const int bold = 1;
    // Too large for 16 bits, so a size cut to a short would not read back.
    const int size = 110000;
    ASSERT_TRUE(WriteLogFont(&written, m_section, true, &bold, &size));

    LOGFONT read;
    int readBold = -1;
    int readSize = -1;
    ASSERT_TRUE(ReadStoredLogFont(m_section, &read, true, &readBold, &readSize));
    EXPECT_EQ(read.lfHeight, -15);
    EXPECT_EQ(read.lfWeight, FW_BOLD);
    EXPECT_EQ(read.lfItalic, 1);
    EXPECT_EQ(read.lfUnderline, 1);
    EXPECT_EQ(read.lfCharSet, 238);
    EXPECT_EQ(read.lfPitchAndFamily, FIXED_PITCH | FF_MODERN);
    EXPECT_EQ(GetLogFontFaceName(read), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(readBold, 1);
    EXPECT_EQ(readSize, 110000);
    // Width, escapement, strike-out and quality are neither stored nor read.
    EXPECT_EQ(read.lfWidth, 0);
    EXPECT_EQ(read.lfEscapement, 0);
    EXPECT_EQ(read.lfStrikeOut, 0);
    EXPECT_EQ(read.lfQuality, 0);
}

TEST_F(LogFontProfileTest, ValuesAreStoredUnderTheirNames)
{
    const LOGFONT written = GridFont();
    ASSERT_TRUE(WriteLogFont(&written, m_section, false, nullptr, nullptr));
    // The default 12345 used below equals no expected value, so a missing name cannot pass.
    // PitchAndFamily is 0x31: FIXED_PITCH (1) or FF_MODERN (0x30).
    const struct
    {
        const char* name;
        int value;
    } cases[] = {{"Height", -15},  {"Weight", 700},          {"Italic", 1},
                 {"Underline", 1}, {"PitchAndFamily", 0x31}, {"CharSet", 238}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetProfileInt(m_section, QString::fromLatin1(c.name), 12345), c.value);
    }
    EXPECT_EQ(GetProfileString(m_section, QStringLiteral("FaceName")),
              QStringLiteral("DejaVu Sans Mono"));
    // Without extra values there is no "Bold" or "Size".
    EXPECT_EQ(GetProfileInt(m_section, QStringLiteral("Bold"), 12345), 12345);
    EXPECT_EQ(GetProfileInt(m_section, QStringLiteral("Size"), 12345), 12345);
}

TEST_F(LogFontProfileTest, MissingValuesTakeTheirDefaults)
{
    // A nonzero height alone is enough for a stored font.
    WriteProfileInt(m_section, QStringLiteral("Height"), -12);
    LOGFONT read;
    int bold = -1;
    int size = -1;
    ASSERT_TRUE(ReadStoredLogFont(m_section, &read, true, &bold, &size));
    EXPECT_EQ(read.lfHeight, -12);
    EXPECT_EQ(read.lfWeight, 0);
    EXPECT_EQ(read.lfItalic, 0);
    // The character set does not fall back to zero as weight and italic do.
    EXPECT_EQ(read.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(GetLogFontFaceName(read), QStringLiteral("System"));
    EXPECT_EQ(bold, 0);
    EXPECT_EQ(size, 0);
}

TEST_F(LogFontProfileTest, WithoutHeightNoFontIsStored)
{
    for (bool zeroHeight : {false, true})
    {
        SCOPED_TRACE(zeroHeight);
        // Called again by hand to move on to an unused section, so the second pass does not see
        // the first one's values.
        SetUp();
        WriteProfileInt(m_section, QStringLiteral("Weight"), 700);
        WriteProfileString(m_section, QStringLiteral("FaceName"), QStringLiteral("Serif"));
        if (zeroHeight)
            WriteProfileInt(m_section, QStringLiteral("Height"), 0);
        // Starts from a filled font and a nonzero size, so the zeros below prove that a failed
        // read clears its outputs.
        LOGFONT read = GridFont();
        int size = 99;
        // The bold pointer may be null while the extra values are on; the size is still set.
        EXPECT_FALSE(ReadStoredLogFont(m_section, &read, true, nullptr, &size));
        EXPECT_EQ(read.lfWeight, 0);
        EXPECT_EQ(read.lfFaceName[0], '\0');
        EXPECT_EQ(size, 0);
    }
}

TEST_F(LogFontProfileTest, ByteFieldsTakeTheLowByte)
{
    WriteProfileInt(m_section, QStringLiteral("Height"), 20);
    WriteProfileInt(m_section, QStringLiteral("Italic"), 0x1FF);
    // The low byte of 0x100 is 0. The value is present, so the result is 0 and not
    // DEFAULT_CHARSET.
    WriteProfileInt(m_section, QStringLiteral("CharSet"), 0x100);
    LOGFONT read;
    ASSERT_TRUE(ReadStoredLogFont(m_section, &read, false, nullptr, nullptr));
    EXPECT_EQ(read.lfItalic, 0xFF);
    EXPECT_EQ(read.lfCharSet, 0);
}

TEST_F(LogFontProfileTest, LongFaceNamesAreCutTo31Characters)
{
    const QString face40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn");
    ASSERT_EQ(face40.size(), 40);
    WriteProfileInt(m_section, QStringLiteral("Height"), -13);
    WriteProfileString(m_section, QStringLiteral("FaceName"), face40);
    LOGFONT read;
    ASSERT_TRUE(ReadStoredLogFont(m_section, &read, false, nullptr, nullptr));
    EXPECT_EQ(GetLogFontFaceName(read), face40.left(31));
    // The face name array has 32 elements, so index 31 is the last and must hold the terminator.
    EXPECT_EQ(read.lfFaceName[31], '\0');
}

TEST_F(LogFontProfileTest, ReadLogFontLeavesTheHeightToTheCaller)
{
    const LOGFONT written = GridFont();
    ASSERT_TRUE(WriteLogFont(&written, m_section, false, nullptr, nullptr));
    LOGFONT read;
    // Differs from the stored -15 and from 0, so it shows that the height is neither read nor
    // cleared.
    read.lfHeight = -99;
    ReadLogFont(m_section, &read, false, nullptr, nullptr);
    EXPECT_EQ(read.lfHeight, -99);
    EXPECT_EQ(read.lfWeight, FW_BOLD);
}
