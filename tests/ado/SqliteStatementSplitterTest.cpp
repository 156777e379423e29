// The statements of a SQLite command text: cut at each ';' after which the
// text is complete by SQLite's own rule, the pieces covering the text, and
// each expected cut held against SQLite's sqlite3_complete() as well; the
// statements a batch runs (pieces without one left out); and which driver
// is given its batches that way.
#include "platform/ado/detail/SqliteStatementSplitter.h"
#include "platform/ado/detail/FetchTypes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace
{

using ADODB::detail::SplitSqliteStatements;
using ADODB::detail::SqliteStatementTexts;

// One text given as the pieces it must be cut into, so the text and its expected cuts cannot drift
// apart. White space and comments belong to the piece they stand in.
struct SplitCase
{
    const char* rule;
    std::vector<const char*> pieces; // put together: the text
};

// Two tests read this table, one against the splitter and one against sqlite3_complete(), so a new
// row has to hold for both. In "SELECT [a;b], [x;]];" the first ']' closes the second name, the
// next ']' stands outside it, and the last ';' cuts. After a doubled EXPLAIN the CREATE TRIGGER is
// not seen as a trigger, so the ';' after SELECT 1 cuts and " END;" is a piece of its own.
const SplitCase kSplitCases[] = {
    {"one statement", {"SELECT 1"}},
    {"each ';' ends a statement", {"SELECT 1;", " SELECT 2;", "\nSELECT 3"}},
    {"empty statements", {"SELECT 1;", ";", " ;", "\n"}},
    {"single quotes, a doubled quote inside", {"SELECT 'a;b', 'it''s;';", " SELECT 2"}},
    {"double quotes", {"SELECT 1 AS \"a;\"\"b\";", " SELECT 2"}},
    {"grave accents", {"SELECT 1 AS `a;b`;", " SELECT 2"}},
    {"brackets end at the first ']'", {"SELECT [a;b], [x;]];", " SELECT 2"}},
    {"a line comment runs to its line feed", {"SELECT 1 -- a;b\n;", " SELECT 2"}},
    {"a line comment does not end at a carriage return", {"SELECT 1 -- a\r; SELECT 2\n;", " 3"}},
    {"a block comment does not nest", {"SELECT /* a; /* b; */ 1;", " c */ 2"}},
    {"a block comment left open runs to the end", {"SELECT 1 /* ; SELECT 2"}},
    {"a quote left open runs to the end", {"SELECT 'a; SELECT 2"}},
    {"a name left open runs to the end", {"SELECT [a; SELECT 2"}},
    {"comments alone after the last statement", {"SELECT 1;", " -- done;\n/* all; */"}},
    {"a comment before a statement", {"-- first; one\nSELECT 1;", "\n/* ; */ SELECT 2;"}},
    {"a trigger ends at '; END ;'",
     {"CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES(1); UPDATE u SET x = 2; "
      "END;",
      " SELECT 2"}},
    {"TEMP and TEMPORARY triggers",
     {"create temp trigger a after insert on t begin select 1; end;",
      " CREATE TEMPORARY TRIGGER b AFTER INSERT ON t BEGIN SELECT 2; END;", " SELECT 3"}},
    {"keywords in any case", {"cReAtE tRiGgEr a AFTER INSERT ON t BEGIN SELECT 1; eNd;", "x"}},
    {"an END not after ';' leaves the trigger open",
     {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT CASE WHEN 1 THEN 2 END; END;", " SELECT 3"}},
    {"space, comments and more ';' between '; END ;'",
     {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1;; /* c */ END -- x\n;", " SELECT 2"}},
    {"a word after END reopens the body",
     {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1; END x; SELECT 2; END;", " SELECT 3"}},
    {"a trigger left open runs to the end",
     {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1; SELECT 2;"}},
    {"EXPLAIN and more words before CREATE TRIGGER",
     {"EXPLAIN CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1; END;",
      " EXPLAIN QUERY PLAN CREATE TRIGGER b AFTER INSERT ON t BEGIN SELECT 1; END;", " SELECT 2"}},
    {"EXPLAIN twice is a plain statement",
     {"EXPLAIN EXPLAIN CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1;", " END;"}},
    {"CREATE of anything but a trigger", {"CREATE TEMP TABLE trigger(x);", " SELECT 2"}},
    {"CREATE TEMP more than once",
     {"CREATE TEMP TEMP TRIGGER a BEGIN SELECT 1; END;", " SELECT 2"}},
    {"a keyword inside a longer word",
     {"CREATE TRIGGER_ a BEGIN SELECT 1;", " END;", " CREATE TRIGGER$ b BEGIN SELECT 1;", " END;",
      " CREATE TRIGGERé c BEGIN SELECT 1;", " END;"}},
    {"a keyword after a quote or symbol",
     {"CREATE\"x\"TRIGGER a BEGIN SELECT 1;", " END;", " CREATE(TRIGGER a BEGIN SELECT 1;",
      " END;"}},
    {"a trigger keyword later in a statement",
     {"SELECT 1 AS create, 2 AS trigger;", " CREATE VIEW v AS SELECT 'trigger';", " END;"}},
    {"non-ASCII text", {"SELECT 'ü;é' AS \"列;\";", " SELECT 'ß'"}},
};

// Each piece is decoded separately, so a piece must hold whole UTF-8 characters. Cuts fall after a
// ';', which is never part of a longer UTF-8 sequence.
QString Joined(const std::vector<const char*>& pieces)
{
    QString text;
    for (const char* piece : pieces)
        text += QString::fromUtf8(piece);
    return text;
}

bool Complete(const QString& text)
{
    // sqlite3_complete() reads zero-terminated UTF-8. The temporary byte array lives until the end
    // of the full expression, so the pointer stays valid during the call.
    return sqlite3_complete(text.toUtf8().constData()) != 0;
}

TEST(SqliteStatementSplitterTest, CutsAtEachSemicolonAfterWhichTheTextIsComplete)
{
    for (const SplitCase& c : kSplitCases)
    {
        SCOPED_TRACE(c.rule);
        const QString text = Joined(c.pieces);
        std::vector<QString> found;
        // Pieces are half-open ranges of QString positions, not UTF-8 byte offsets. For "SELECT 1;
        // SELECT 2;\nSELECT 3" they are 0 to 9, 9 to 19 and 19 to 28: each begins where the one
        // before it ends.
        for (const auto& piece : SplitSqliteStatements(text))
            found.push_back(text.mid(piece.begin, piece.end - piece.begin));
        std::vector<QString> expected;
        for (const char* piece : c.pieces)
            expected.push_back(QString::fromUtf8(piece));
        // Comparing whole vectors checks the number of pieces, their order and every character,
        // white space included.
        EXPECT_EQ(found, expected);
    }
}

TEST(SqliteStatementSplitterTest, TheExpectedCutsAreSqlitesOwn)
{
    // Each piece but the last is complete, and no shorter part of it
    // ending at one of its ';' is; nor is any such part of the last.
    for (const SplitCase& c : kSplitCases)
    {
        SCOPED_TRACE(c.rule);
        for (std::size_t i = 0; i < c.pieces.size(); ++i)
        {
            // Each piece is judged alone, as if the text began there, because a cut leaves no
            // quote, comment or trigger body open for the next piece.
            const QString piece = QString::fromUtf8(c.pieces[i]);
            // The last piece is exempt because it may be unfinished, as in "SELECT 'a; SELECT 2",
            // or have no ';' at all.
            if (i + 1 < c.pieces.size())
            {
                EXPECT_TRUE(Complete(piece)) << piece.toStdString();
            }
            // The bound leaves out a ';' that is the piece's final character, since that one is
            // the cut itself. In "SELECT 'a;b', 'it''s;';" the first ';' is at 9, so "SELECT 'a;"
            // is tried and must be incomplete; a complete result would mean the cut belonged
            // there.
            for (qsizetype at = piece.indexOf(u';'); at >= 0 && at + 1 < piece.size();
                 at = piece.indexOf(u';', at + 1))
                EXPECT_FALSE(Complete(piece.left(at + 1))) << piece.left(at + 1).toStdString();
        }
    }
}

TEST(SqliteStatementSplitterTest, StatementsStartAtTheirFirstTokenAndEmptyPiecesAreNotRun)
{
    struct Case
    {
        const char* text;
        std::vector<const char*> statements;
    };
    // White space and comments before a statement's first token are dropped, while those between
    // that token and its ';' stay. So "  SELECT 1 ;" becomes "SELECT 1 ;", and a comment after
    // SELECT 1 is kept with it. A piece with no token, such as a lone ';' or a closing comment,
    // yields no statement, and the empty text yields an empty list.
    const Case cases[] = {
        {"", {}},
        {" \n", {}},
        {";; ;", {}},
        {"-- only; a comment", {}},
        {"SELECT 1", {"SELECT 1"}},
        {"SELECT 1; -- done", {"SELECT 1;"}},
        {"  SELECT 1 ;\n\n; SELECT 2", {"SELECT 1 ;", "SELECT 2"}},
        {"-- first\nSELECT 1 -- inside\n; /* second */ SELECT 2 /* inside */;",
         {"SELECT 1 -- inside\n;", "SELECT 2 /* inside */;"}},
        {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1; END; INSERT INTO t VALUES(1);",
         {"CREATE TRIGGER a AFTER INSERT ON t BEGIN SELECT 1; END;", "INSERT INTO t VALUES(1);"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<QString> expected;
        for (const char* statement : c.statements)
            expected.push_back(QString::fromUtf8(statement));
        // The list is compared in order, because a batch has to run its statements in the order of
        // the text.
        EXPECT_EQ(SqliteStatementTexts(QString::fromUtf8(c.text)), expected);
    }
}

TEST(SqliteStatementSplitterTest, OnlyTheSqlite3DriverIsGivenItsStatementsOneByOne)
{
    struct Case
    {
        const char* driverFile;
        bool sqlite3;
    };
    // The driver is told by its file name, with or without a directory and a "lib" prefix. The 3
    // matters: libsqliteodbc.so is turned down, and so is psqlodbcw.so, although its name also
    // contains "sql".
    const Case cases[] = {{"sqlite3odbc.so", true},
                          {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", true},
                          {"libsqliteodbc.so", false},
                          {"psqlodbcw.so", false},
                          {"libmaodbc.so", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driverFile);
        EXPECT_EQ(ADODB::detail::IsSqlite3Driver(QString::fromUtf8(c.driverFile)), c.sqlite3);
    }
}

// Which statements end an open transaction, which begin one, and which do
// neither: a ROLLBACK TO a savepoint keeps the transaction, and a word that
// only starts like one of these is no such statement.
TEST(SqliteStatementSplitterTest, TheWordsThatEndOrBeginATransaction)
{
    using ADODB::detail::SqliteTransactionWord;
    struct Case
    {
        const char* statement;
        SqliteTransactionWord word;
    };
    // The first word decides, in any letter case and with or without the closing ';', once leading
    // comments are skipped. ROLLBACK needs a look further: an optional TRANSACTION is passed over,
    // and a TO after it turns Ends into None. A COMMIT inside a string literal is not the first
    // word, so that INSERT gives None, as the empty text does.
    const Case cases[] = {{"COMMIT;", SqliteTransactionWord::Ends},
                          {"commit transaction", SqliteTransactionWord::Ends},
                          {"END;", SqliteTransactionWord::Ends},
                          {"ROLLBACK", SqliteTransactionWord::Ends},
                          {"rollback transaction;", SqliteTransactionWord::Ends},
                          {"ROLLBACK TO sp1;", SqliteTransactionWord::None},
                          {"ROLLBACK TRANSACTION TO SAVEPOINT sp1", SqliteTransactionWord::None},
                          {"/* x */ -- y\n COMMIT", SqliteTransactionWord::Ends},
                          {"BEGIN IMMEDIATE;", SqliteTransactionWord::Begins},
                          {"COMMITTED_ROWS", SqliteTransactionWord::None},
                          {"ENDING", SqliteTransactionWord::None},
                          {"INSERT INTO t VALUES ('COMMIT')", SqliteTransactionWord::None},
                          {"RELEASE sp1", SqliteTransactionWord::None},
                          {"", SqliteTransactionWord::None}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ADODB::detail::SqliteTransactionWordOf(QString::fromUtf8(c.statement)), c.word);
    }
}

} // namespace
