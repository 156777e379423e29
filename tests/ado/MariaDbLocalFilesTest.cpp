// What the MariaDB local-file guard does with outside text: the error text
// it hands the client library, which the library reads as a printf-style
// format, reads back as the text itself whatever '%' directives the text
// holds (a file name of the server's choosing), cut to the library's
// buffer at a whole character; and the file a statement names keeps such
// directives as part of its name.
#include "platform/ado/detail/MariaDbLocalFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The text a printf-style function prints for format without arguments; ok
// is false when the format holds a directive that would read an argument
// (or write one, as %n does).
std::string Printed(const std::string& format, bool& ok)
{
    ok = true;
    std::string printed;
    for (std::size_t i = 0; i < format.size(); ++i)
    {
        if (format[i] != '%')
            printed += format[i];
        else if (i + 1 < format.size() && format[i + 1] == '%')
            printed += format[++i];
        else
            ok = false;
    }
    return printed;
}

// The text ends with a whole UTF-8 character.
bool EndsWhole(const std::string& text)
{
    std::size_t start = text.size();
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return start == text.size();
    const auto lead = static_cast<unsigned char>(text[start - 1]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return text.size() - (start - 1) == length;
}
} // namespace

TEST(MariaDbLocalFilesTest, TheErrorFormatPrintsTheTextItselfCutAtAWholeCharacter)
{
    std::string forty;
    for (int i = 0; i < 40; ++i)
        forty += "%s";
    const struct
    {
        const char* name;
        std::string text;
        std::size_t capacity;
        std::string printed; // what the library shows
    } cases[] = {
        {"no directive", "'/tmp/a.csv'\nNo such file or directory", 512,
         "'/tmp/a.csv'\nNo such file or directory"},
        {"forty %s", "'/tmp/" + forty + "'", 512, "'/tmp/" + forty + "'"},
        {"%p %n and %%", "'%p.%p.%n%%x'", 512, "'%p.%p.%n%%x'"},
        {"cut between a doubled %", "ab%c", 4, "ab"},
        {"cut after a doubled %", "ab%c", 5, "ab%"},
        {"cut inside a character", "a\xC3\xA9", 3, "a"},
        {"cut inside a four-byte character", "ab\xF0\x9F\x98\x80", 5, "ab"},
        {"cut after a character", "a\xC3\xA9", 4, "a\xC3\xA9"},
        {"a text longer than the buffer", forty + forty + forty + forty + forty + forty + forty,
         512, std::string(forty + forty + forty + forty + forty + forty + forty).substr(0, 340)},
        {"no room", "%s", 1, ""},
        {"no buffer", "%s", 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string format = ADODB::detail::ClientErrorFormat(c.text, c.capacity);
        EXPECT_LT(format.size(), std::max<std::size_t>(c.capacity, 1));
        bool ok = false;
        const std::string printed = Printed(format, ok);
        EXPECT_TRUE(ok) << "a directive reached the format: " << format;
        EXPECT_EQ(printed, c.printed);
        EXPECT_TRUE(EndsWhole(printed));
    }
    // A run of stray continuation bytes is no character to keep whole: the
    // text is cut where the buffer ends, not at its last lead byte.
    const std::string stray = "a" + std::string(10, '\x80');
    EXPECT_EQ(ADODB::detail::ClientErrorFormat(stray, 8), stray.substr(0, 7));
}

TEST(MariaDbLocalFilesTest, AFileNameHoldingDirectivesIsNamedAsWritten)
{
    const struct
    {
        const char* statement;
        const char* named;
    } cases[] = {
        {"LOAD DATA LOCAL INFILE '/tmp/%s%s%n%p%%.csv' INTO TABLE t", "/tmp/%s%s%n%p%%.csv"},
        {"load data local infile \"/tmp/100%.csv\" into table t", "/tmp/100%.csv"},
        // The server keeps the backslash of \% and \_ (the escapes of a
        // pattern) and drops it before any other character.
        {"LOAD DATA LOCAL INFILE '/tmp/it''s \\%s\\_\\q.csv' INTO TABLE t",
         "/tmp/it's \\%s\\_q.csv"},
        {"SELECT '%s%n%p'", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ADODB::detail::NamedLocalFile(c.statement), c.named) << c.statement;
}
