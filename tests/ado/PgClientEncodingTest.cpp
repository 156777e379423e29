// Which statements and connect settings move a PostgreSQL session's client
// encoding off UTF-8: the spellings of SET, SET NAMES and set_config that
// change it are found with the encoding they name; those that keep UTF-8 or
// the default, RESET, and statements that only read the setting are not.
#include "platform/ado/detail/PgClientEncoding.h"

#include <gtest/gtest.h>

namespace
{
using ADODB::detail::ClientEncodingChange;
using ADODB::detail::ClientEncodingChangeIn;

TEST(PgClientEncodingTest, StatementsThatChangeTheEncodingAreFound)
{
    const struct
    {
        const char* statement;
        const char* encoding; // null: no change off UTF-8
    } cases[] = {
        {"SET client_encoding TO 'LATIN1'", "LATIN1"},
        {"set client_encoding = latin1", "latin1"},
        {"SET SESSION client_encoding TO 'SJIS'", "SJIS"},
        {"SET LOCAL \"client_encoding\" = 'WIN1252'", "WIN1252"},
        {"/* note */ -- line\n  SET NAMES 'EUC_JP'", "EUC_JP"},
        {"SELECT set_config('client_encoding', 'LATIN1', false)", "LATIN1"},
        {"select pg_catalog.set_config( 'CLIENT_ENCODING' , 'koi8r', true)", "koi8r"},
        {"SET client_encoding TO 'UTF8'", nullptr},
        {"SET client_encoding TO 'utf-8'", nullptr},
        {"SET NAMES 'unicode'", nullptr},
        {"SET client_encoding TO DEFAULT", nullptr},
        {"RESET client_encoding", nullptr},
        {"SHOW client_encoding", nullptr},
        {"SELECT current_setting('client_encoding')", nullptr},
        {"SELECT 'SET client_encoding TO ''LATIN1'''", nullptr},
        {"SET search_path TO latin1", nullptr},
        {"SET", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.statement);
        const auto found = ClientEncodingChange(QString::fromUtf8(c.statement));
        ASSERT_EQ(found.has_value(), c.encoding != nullptr);
        if (found)
        {
            EXPECT_EQ(*found, QString::fromUtf8(c.encoding));
        }
    }
    EXPECT_EQ(ClientEncodingChangeIn(u"set datestyle to iso; set client_encoding to 'SJIS'"),
              QStringLiteral("SJIS"));
    EXPECT_FALSE(ClientEncodingChangeIn(u"set datestyle to iso;set client_encoding to utf8"));
}

} // namespace
