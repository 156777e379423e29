// A query window following the quoting statements of SQL it ran: real
// "SET QUOTED_IDENTIFIER|ANSI_DEFAULTS ON|OFF" statements change its quote
// characters; the same words in comments, literals, quoted names or inside
// other words do not.
#include "app/MainApp.h"
#include "platform/registry/Profile.h"
#include "querywindow/ChildFrame.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

namespace
{
// The two states of m_bUseQuotedIdentifiers, spelled out so that a table row reads as batch, state
// before, state after.
enum class Quoting
{
    On,
    Off
};

// Gives each test a profile without stored options and two helpers: one puts a window into a known
// quoting state, the other reads that state back.
class SessionSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        // Neither an entry nor a value is given, which in MFC's WriteProfileString removes the
        // whole section; options left by earlier tests then cannot sway a new window.
        WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
    }

    // A window whose provider reports the given quote literals, with quoting
    // in the given state.
    static void Prepare(CChildFrame& window, const QString& prefix, const QString& suffix,
                        Quoting start)
    {
        // The literals go in before SetQuoteCharacters, which takes the quote characters from them
        // when quoting starts on. The rows that start On and change nothing depend on this: they
        // expect the literals as the current prefix and suffix.
        WindowStateOf(window).m_strLiteralQuote = prefix;
        WindowStateOf(window).m_strLiteralQuoteSuffix = suffix;
        window.SetQuoteCharacters(start == Quoting::On ? 1 : 0);
    }

    static Quoting StateOf(const CChildFrame& window)
    {
        // The flag is an integer; any nonzero value counts as On.
        return WindowStateOf(window).m_bUseQuotedIdentifiers ? Quoting::On : Quoting::Off;
    }
};
} // namespace

TEST_F(SessionSettingsTest, OnlyRealSetStatementsChangeQuoting)
{
    struct Case
    {
        const char* batch;
        // A row that must change nothing has the same value in start and expected; a row that must
        // switch usually starts in the opposite state, so that ignoring the statement fails it.
        Quoting start;
        Quoting expected;
    } cases[] = {
        {"SET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::Off},
        {"set quoted_identifier off", Quoting::On, Quoting::Off},
        {"select 1\nSET  QUOTED_IDENTIFIER\n\tOFF\nselect 2", Quoting::On, Quoting::Off},
        {"SET ANSI_DEFAULTS OFF", Quoting::On, Quoting::Off},
        {"SET QUOTED_IDENTIFIER ON", Quoting::Off, Quoting::On},
        {"Set Ansi_Defaults On", Quoting::Off, Quoting::On},
        {"SET ANSI_NULLS, QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::Off},
        {"SET QUOTED_IDENTIFIER , ANSI_PADDING ON", Quoting::Off, Quoting::On},
        {"SET QUOTED_IDENTIFIER OFF;", Quoting::On, Quoting::Off},
        {"SET QUOTED_IDENTIFIER ON;SELECT 1", Quoting::Off, Quoting::On},
        // The statement that runs last decides.
        {"SET QUOTED_IDENTIFIER OFF\nGO\nSET QUOTED_IDENTIFIER ON", Quoting::On, Quoting::On},
        {"SET ANSI_DEFAULTS ON\nSET QUOTED_IDENTIFIER OFF", Quoting::Off, Quoting::Off},
        // Other options and other SETs leave quoting alone.
        {"SET NOCOUNT ON", Quoting::Off, Quoting::Off},
        {"SET NOCOUNT OFF", Quoting::On, Quoting::On},
        {"SET ANSI_NULLS, ANSI_PADDING OFF", Quoting::On, Quoting::On},
        {"UPDATE t SET quoted_identifier = 0", Quoting::On, Quoting::On},
        {"SET QUOTED_IDENTIFIER", Quoting::On, Quoting::On},
        {"", Quoting::On, Quoting::On},
        // The words loose in a batch are no statement.
        {"SET NOCOUNT ON SELECT quoted_identifier FROM t ORDER BY x OFFSET 5 ROWS", Quoting::On,
         Quoting::On},
        {"SET ROWCOUNT 5 SELECT CONVERT(int, ansi_defaults) FROM t", Quoting::Off, Quoting::Off},
        // Words inside other words.
        {"SETQUOTED_IDENTIFIER OFF", Quoting::On, Quoting::On},
        {"RESET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::On},
        {"SET QUOTED_IDENTIFIERS OFF", Quoting::On, Quoting::On},
        {"SET QUOTED_IDENTIFIER OFFLINE", Quoting::On, Quoting::On},
        {"SET QUOTED_IDENTIFIER ONE", Quoting::Off, Quoting::Off},
        // Comments.
        {"-- SET QUOTED_IDENTIFIER OFF\nSELECT 1", Quoting::On, Quoting::On},
        {"/* SET QUOTED_IDENTIFIER OFF */ SELECT 1", Quoting::On, Quoting::On},
        {"/* a /* nested */ SET QUOTED_IDENTIFIER OFF */ SELECT 1", Quoting::On, Quoting::On},
        {"SELECT 1 /* unterminated SET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::On},
        {"SET QUOTED_IDENTIFIER /* now */ OFF", Quoting::On, Quoting::Off},
        {"SET ANSI_DEFAULTS ON -- SET QUOTED_IDENTIFIER OFF", Quoting::Off, Quoting::On},
        {"SET QUOTED_IDENTIFIER OFF--done", Quoting::On, Quoting::Off},
        // Literals and quoted names.
        {"SELECT 'SET QUOTED_IDENTIFIER OFF'", Quoting::On, Quoting::On},
        {"SELECT N'SET QUOTED_IDENTIFIER OFF'", Quoting::On, Quoting::On},
        {"SELECT 'it''s SET QUOTED_IDENTIFIER OFF'", Quoting::On, Quoting::On},
        {"SELECT 'it''s' SET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::Off},
        {"SELECT 'unterminated SET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::On},
        {"SELECT [SET QUOTED_IDENTIFIER OFF]", Quoting::On, Quoting::On},
        {"SELECT [a]]b] SET QUOTED_IDENTIFIER OFF", Quoting::On, Quoting::Off},
        {"SELECT \"SET QUOTED_IDENTIFIER OFF\"", Quoting::On, Quoting::On},
        {"SET [QUOTED_IDENTIFIER] OFF", Quoting::On, Quoting::On},
    };
    // The two literals differ from each other and from the double quote used as fallback, so a
    // swapped pair or a fallback shows up in the checks below.
    const QString prefix = QStringLiteral("[");
    const QString suffix = QStringLiteral("]");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.batch);
        // A new window for each row, so no quoting state carries over from the batch before.
        CChildFrame window;
        Prepare(window, prefix, suffix, c.start);
        window.TrackSessionSettings(QString::fromUtf8(c.batch));
        EXPECT_EQ(StateOf(window), c.expected);
        // The characters must follow the flag: On gives the literals [ and ], Off gives two empty
        // strings, as no server flag is set here that would keep brackets.
        const bool on = c.expected == Quoting::On;
        EXPECT_EQ(WindowStateOf(window).m_strQuotePrefix, on ? prefix : QString());
        EXPECT_EQ(WindowStateOf(window).m_strQuoteSuffix, on ? suffix : QString());
    }
}

// The literals are used only as a pair. With a backtick as prefix and an empty suffix, both sides
// fall back to the double quote rather than mixing the two.
TEST_F(SessionSettingsTest, SwitchingOnUsesTheProviderLiteralsOrElseDoubleQuotes)
{
    struct Case
    {
        const char* literalPrefix;
        const char* literalSuffix;
        const char* expectedPrefix;
        const char* expectedSuffix;
    } cases[] = {
        {"[", "]", "[", "]"},
        {"`", "`", "`", "`"},
        {"", "", "\"", "\""},
        {"`", "", "\"", "\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string("literals ") + c.literalPrefix + " " + c.literalSuffix);
        CChildFrame window;
        // Quoting starts off, so the characters checked below come from the switch and not from
        // the preparation.
        Prepare(window, QString::fromUtf8(c.literalPrefix), QString::fromUtf8(c.literalSuffix),
                Quoting::Off);
        window.TrackSessionSettings(QStringLiteral("set quoted_identifier on"));
        EXPECT_EQ(WindowStateOf(window).m_bUseQuotedIdentifiers, 1);
        EXPECT_EQ(WindowStateOf(window).m_strQuotePrefix, QString::fromUtf8(c.expectedPrefix));
        EXPECT_EQ(WindowStateOf(window).m_strQuoteSuffix, QString::fromUtf8(c.expectedSuffix));
    }
}

// Off does not mean the same characters for each server. With one of the first three flags set,
// the quoting flag drops to 0 but names are still put in brackets; with the Oracle flag both
// characters become empty.
TEST_F(SessionSettingsTest, SwitchingOffKeepsBracketsWhereTheServerAlwaysNeedsThem)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets a row name the one server flag to raise, so a further server
        // needs a row and no new code.
        int CChildFrameState::*flag;
        const char* expectedPrefix;
        const char* expectedSuffix;
    } cases[] = {
        {"SQL Server 7 or later", &CChildFrameState::m_bSqlServer7, "[", "]"},
        {"file database", &CChildFrameState::m_bFileDatabase, "[", "]"},
        {"Analysis Services", &CChildFrameState::m_bDbmsAnalysisServices, "[", "]"},
        {"Oracle", &CChildFrameState::m_bDbmsOracle, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame window;
        // Raised before Prepare, so the flag holds for the starting state as well as for the
        // switch.
        WindowStateOf(window).*c.flag = 1;
        // The literals are double quotes, so brackets found after the switch cannot have come from
        // the provider.
        Prepare(window, QStringLiteral("\""), QStringLiteral("\""), Quoting::On);
        window.TrackSessionSettings(QStringLiteral("SET QUOTED_IDENTIFIER OFF"));
        EXPECT_EQ(WindowStateOf(window).m_bUseQuotedIdentifiers, 0);
        EXPECT_EQ(WindowStateOf(window).m_strQuotePrefix, QString::fromUtf8(c.expectedPrefix));
        EXPECT_EQ(WindowStateOf(window).m_strQuoteSuffix, QString::fromUtf8(c.expectedSuffix));
    }
}
