// A PostgreSQL text runs statement by statement with the effect it has in
// psql: a word "begin" in CREATE TABLE glues nothing together, a comment
// stays a comment whatever standard_conforming_strings says (set in the
// text, for the role or for the database), COPY with STDIN or STDOUT is
// refused before it is sent (its data block included), the driver's cursor
// never changes or refuses a statement, an error inside a transaction block
// aborts it until the user ends it, and a '?' operator is refused with a
// way out.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"
#include "platform/ado/detail/PgSession.h"
#include "tests/support/ClientCsv.h"

namespace
{

// Runs a text as a batch does, every result in turn up to the first error.
// The first value of the last result with rows goes to lastValue.
QString RunBatch(const ADODB::ConnectionPtr& connection, const QString& text,
                 QString* lastValue = nullptr)
{
    return adotest::ErrorOf(
        [&]
        {
            for (ADODB::RecordsetPtr recordset = connection->Execute(text); recordset;
                 recordset = recordset->NextRecordset())
                if (lastValue && (recordset->State() & ADODB::adStateOpen) != 0 &&
                    !recordset->EndOfFile())
                    *lastValue = ADODB::ValueToText(recordset->Collect(_variant_t(0L)));
        });
}

QString Value(const ADODB::ConnectionPtr& connection, const QString& query)
{
    QString value;
    const QString error = RunBatch(connection, query, &value);
    EXPECT_EQ(error, QString()) << query.toStdString();
    return value;
}

const QString kTables = QStringLiteral("DROP SCHEMA IF EXISTS lexrun CASCADE;\n"
                                       "CREATE SCHEMA lexrun;\n"
                                       "CREATE TABLE lexrun.notes(id serial, t text);\n"
                                       "CREATE TABLE lexrun.victim(id int);\n"
                                       "INSERT INTO lexrun.victim VALUES (1);\n");

class PgStatementRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        m_observer = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection && m_observer);
        ASSERT_EQ(RunBatch(m_connection, kTables), QString());
    }

    // The notes in order, joined by '|', as another session sees them.
    QString Notes(const ADODB::ConnectionPtr& connection = nullptr)
    {
        return Value(connection ? connection : m_observer,
                     QStringLiteral("SELECT coalesce(string_agg(t, '|' ORDER BY id), '') FROM "
                                    "lexrun.notes"));
    }

    bool VictimExists(const ADODB::ConnectionPtr& connection = nullptr)
    {
        return Value(connection ? connection : m_observer,
                     QStringLiteral("SELECT (to_regclass('lexrun.victim') IS NOT NULL)::text")) ==
               QStringLiteral("true");
    }

    ADODB::ThreadScope m_scope;
    ADODB::ConnectionPtr m_connection;
    ADODB::ConnectionPtr m_observer;
};

// BEGIN opens a body only in CREATE FUNCTION or PROCEDURE: the statements
// after a CREATE TABLE with a column of that name run, and commit, one by
// one.
TEST_F(PgStatementRunTest, AColumnNamedBeginOpensNoRoutineBody)
{
    const QString error =
        RunBatch(m_connection, QStringLiteral("CREATE TABLE lexrun.periods (begin date, \"end\" "
                                              "date);\n"
                                              "INSERT INTO lexrun.periods VALUES ('2024-01-01', "
                                              "'2024-02-01');\n"
                                              "SELECT 1/0;"));
    EXPECT_TRUE(error.contains(QStringLiteral("division by zero"))) << error.toStdString();
    EXPECT_EQ(Value(m_observer, QStringLiteral("SELECT count(*) FROM lexrun.periods")),
              QStringLiteral("1"));
}

// With standard_conforming_strings off, 'a\'' is one constant, so what
// follows on its line is a comment, as for psql and the server.
TEST_F(PgStatementRunTest, ACommentedOutStatementStaysACommentWhateverTheSetting)
{
    ASSERT_EQ(RunBatch(m_connection,
                       QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                      "rolname = 'lex_off') THEN CREATE ROLE lex_off LOGIN "
                                      "SUPERUSER; END IF; END $$;\n"
                                      "ALTER ROLE lex_off SET standard_conforming_strings = off;")),
              QString());
    if (Value(m_connection,
              QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = 'lexoff'")) ==
        QStringLiteral("0"))
    {
        ASSERT_EQ(RunBatch(m_connection, QStringLiteral("CREATE DATABASE lexoff")), QString());
    }
    ASSERT_EQ(RunBatch(m_connection,
                       QStringLiteral("ALTER DATABASE lexoff SET standard_conforming_strings = "
                                      "off")),
              QString());

    const QString statement = QStringLiteral("INSERT INTO lexrun.notes(t) SELECT 'a\\'' -- '; "
                                             "DROP TABLE lexrun.victim\n;");
    struct Case
    {
        const char* setting;
        const char* connect; // added to the data source
        const char* before;  // run before the statement, in the same text
        const char* notes;
        bool victimStays;
    };
    const Case cases[] = {
        {"SET earlier in the text", "", "SET standard_conforming_strings = off;\n", "a'", true},
        {"the role's setting", ";UID=lex_off", "", "a'", true},
        {"the database's setting", ";Database=lexoff", "", "a'", true},
        // A SET rolled back is no longer in force: the quote ends at the
        // second ', and the DROP is a statement, for psql too.
        {"a SET rolled back", "",
         "BEGIN;\nSET LOCAL standard_conforming_strings = off;\nROLLBACK;\n", "a\\' -- ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        const ADODB::ConnectionPtr connection =
            adotest::Open(adotest::PgConnectionString() + QString::fromUtf8(c.connect));
        ASSERT_TRUE(connection);
        ASSERT_EQ(RunBatch(connection, kTables), QString());
        EXPECT_EQ(RunBatch(connection, QString::fromUtf8(c.before) + statement), QString());
        const ADODB::ConnectionPtr reader =
            adotest::Open(adotest::PgConnectionString() + QString::fromUtf8(c.connect));
        ASSERT_TRUE(reader);
        EXPECT_EQ(Notes(reader), QString::fromUtf8(c.notes));
        EXPECT_EQ(VictimExists(reader), c.victimStays);
    }
}

// One connection runs many batches, opened, closed and opened again: each
// statement is lexed with the setting its session has when it runs, set by
// an earlier batch or by the role of the session opened last.
TEST_F(PgStatementRunTest, EveryBatchIsLexedWithTheSettingOfTheSessionAsItIsNow)
{
    ASSERT_EQ(RunBatch(m_connection,
                       QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE "
                                      "rolname = 'lex_off') THEN CREATE ROLE lex_off LOGIN "
                                      "SUPERUSER; END IF; END $$;\n"
                                      "ALTER ROLE lex_off SET standard_conforming_strings = off;")),
              QString());
    const QString statement = QStringLiteral("INSERT INTO lexrun.notes(t) SELECT 'a\\'' -- '; "
                                             "DROP TABLE lexrun.victim\n;");
    struct Step
    {
        const char* what;
        const char* reopenAs; // null: the same session goes on
        const char* before;   // a batch of its own, run before the statement's
        bool settingOff;      // off: the rest of the line is a comment
    };
    const Step steps[] = {
        {"SET off in the batch before", nullptr, "SET standard_conforming_strings = off;", true},
        {"still off in the next batch", nullptr, "SELECT 1;", true},
        {"SET on in the batch before", nullptr, "SET standard_conforming_strings = on;", false},
        {"opened again as a role with the setting off", ";UID=lex_off", "SELECT 1;", true},
        {"opened again as the default user", "", "SELECT 1;", false},
    };
    const ADODB::ConnectionPtr connection = adotest::Open(adotest::PgConnectionString());
    ASSERT_TRUE(connection);
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.reopenAs)
        {
            connection->Close();
            ASSERT_EQ(adotest::ErrorOf(
                          [&] {
                              connection->Open(adotest::PgConnectionString() +
                                               QString::fromUtf8(step.reopenAs));
                          }),
                      QString());
        }
        ASSERT_EQ(RunBatch(connection, kTables), QString());
        ASSERT_EQ(RunBatch(connection, QString::fromUtf8(step.before)), QString());
        EXPECT_EQ(RunBatch(connection, statement), QString());
        EXPECT_EQ(Notes(), step.settingOff ? QStringLiteral("a'") : QStringLiteral("a\\' -- "));
        EXPECT_EQ(VictimExists(), step.settingOff);
    }
}

// The ODBC driver cannot carry COPY data: such a statement is refused
// before anything is sent, saying what to do instead, and the batch stops
// there; the lines of its data are never run as statements.
TEST_F(PgStatementRunTest, CopyWithStdinOrStdoutIsRefusedBeforeItIsSent)
{
    struct Case
    {
        const char* text;
        const char* named; // the statement as the message names it
    };
    const Case cases[] = {
        {"INSERT INTO lexrun.notes(t) VALUES ('before');\n"
         "COPY lexrun.notes(t) FROM stdin;\n"
         "x;y\n"
         "DROP TABLE lexrun.victim;\n"
         "\\.\n"
         "INSERT INTO lexrun.notes(t) VALUES ('after');\n",
         "COPY lexrun.notes(t) FROM stdin"},
        {"INSERT INTO lexrun.notes(t) VALUES ('before');\n"
         "COPY lexrun.notes TO STDOUT",
         "COPY lexrun.notes TO STDOUT"},
        {"INSERT INTO lexrun.notes(t) VALUES ('before');\n"
         "copy (SELECT 1) to stdout with (format csv);\n"
         "DROP TABLE lexrun.victim;",
         "copy (SELECT 1) to stdout with (format csv)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(RunBatch(m_connection, kTables), QString());
        const QString error = RunBatch(m_connection, QString::fromUtf8(c.text));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("psql's \\copy"))) << error.toStdString();
        EXPECT_EQ(Notes(), QStringLiteral("before"));
        EXPECT_TRUE(VictimExists());
        // The connection goes on.
        EXPECT_EQ(Value(m_connection, QStringLiteral("SELECT 1")), QStringLiteral("1"));
    }
}

// Every statement psql accepts runs with the same effect, whatever the
// driver's cursor could hold.
TEST_F(PgStatementRunTest, StatementsTheCursorCannotHoldRunAsWritten)
{
    struct Case
    {
        const char* text;
        const char* value; // the first value of the last result with rows
    };
    const Case cases[] = {
        {"SELECT 2 AS two -- note", "2"},
        {"SELECT 3 AS three -- note\n;", "3"},
        {"WITH w AS (INSERT INTO lexrun.notes(t) VALUES ('cte') RETURNING id) SELECT count(*) "
         "FROM w",
         "1"},
        {"WITH d AS (DELETE FROM lexrun.victim WHERE false RETURNING id) SELECT count(*) FROM d",
         "0"},
        {"SELECT 7 AS a INTO lexrun.selected; TABLE lexrun.selected", "7"},
        {"SELECT id FROM lexrun.victim FOR UPDATE", "1"},
        {"BEGIN; SELECT id FROM lexrun.victim FOR SHARE; COMMIT", "1"},
        {"BEGIN; SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; SHOW transaction_isolation; "
         "COMMIT",
         "serializable"},
        {"BEGIN; SAVEPOINT s; SELECT 5 AS v; ROLLBACK TO SAVEPOINT s; COMMIT", "5"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        QString value;
        EXPECT_EQ(RunBatch(m_connection, QString::fromUtf8(c.text), &value), QString());
        EXPECT_EQ(value, QString::fromUtf8(c.value));
    }
    EXPECT_EQ(Notes(), QStringLiteral("cte"));
}

// As in psql: after an error a transaction block refuses every statement
// until the user ends it, and ending it keeps nothing; the driver sets no
// savepoint of its own that would let the block go on.
TEST_F(PgStatementRunTest, AnErrorAbortsTheTransactionBlockUntilTheUserEndsIt)
{
    const QString steps[] = {
        QStringLiteral("BEGIN; INSERT INTO lexrun.notes(t) VALUES ('one'); SELECT 1/0;"),
        QStringLiteral("INSERT INTO lexrun.notes(t) VALUES ('two');"),
        QStringLiteral("SELECT 1;"),
        QStringLiteral("COMMIT;"),
        QStringLiteral("INSERT INTO lexrun.notes(t) VALUES ('three');"),
    };
    QString script;
    for (const QString& step : steps)
        script += step + u'\n';
    testsupport::RunPsqlScriptPastErrors(kTables + script);
    const QString psqlNotes = Notes();
    EXPECT_EQ(psqlNotes, QStringLiteral("three"));

    ASSERT_EQ(RunBatch(m_connection, kTables), QString());
    EXPECT_TRUE(RunBatch(m_connection, steps[0]).contains(QStringLiteral("division by zero")));
    for (const QString& step : {steps[1], steps[2]})
    {
        const QString error = RunBatch(m_connection, step);
        EXPECT_TRUE(error.contains(QStringLiteral("current transaction is aborted")))
            << error.toStdString();
    }
    EXPECT_EQ(RunBatch(m_connection, steps[3]), QString());
    EXPECT_EQ(RunBatch(m_connection, steps[4]), QString());
    EXPECT_EQ(Notes(), psqlNotes);
}

// A query that fails under autocommit, when it runs or while its rows are
// read, leaves nothing open: the next statements take effect at once.
TEST_F(PgStatementRunTest, AFailedQueryUnderAutocommitLeavesNoTransactionOpen)
{
    const char* const failing[] = {
        "SELECT 1/0",
        "SELECT 1 / (3000 - g) FROM generate_series(1, 5000) g",
    };
    for (const char* text : failing)
    {
        SCOPED_TRACE(text);
        ASSERT_EQ(RunBatch(m_connection, kTables), QString());
        QString error = adotest::ErrorOf(
            [&]
            {
                const ADODB::RecordsetPtr recordset =
                    m_connection->Execute(QString::fromUtf8(text));
                while (!recordset->EndOfFile())
                    recordset->MoveNext();
            });
        EXPECT_TRUE(error.contains(QStringLiteral("division by zero"))) << error.toStdString();
        EXPECT_EQ(RunBatch(m_connection, QStringLiteral("INSERT INTO lexrun.notes(t) VALUES "
                                                        "('after'); SELECT 1")),
                  QString());
        EXPECT_EQ(Notes(), QStringLiteral("after"));
    }
}

// psqlODBC takes every '?' outside quotes for a parameter marker; the error
// names the operator's function, which runs.
TEST_F(PgStatementRunTest, AQuestionMarkOperatorIsRefusedWithItsFunction)
{
    struct Case
    {
        const char* operatorForm;
        const char* functionForm;
    };
    const Case cases[] = {
        {"SELECT '{\"a\": 1}'::jsonb ? 'a'", "SELECT jsonb_exists('{\"a\": 1}', 'a')::text"},
        {"SELECT '{\"a\": 1}'::jsonb ?| array['a', 'b']",
         "SELECT jsonb_exists_any('{\"a\": 1}', array['a', 'b'])::text"},
        {"SELECT '{\"a\": 1}'::jsonb ?& array['a']",
         "SELECT jsonb_exists_all('{\"a\": 1}', array['a'])::text"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.operatorForm);
        const QString error = RunBatch(m_connection, QString::fromUtf8(c.operatorForm));
        EXPECT_TRUE(error.contains(QStringLiteral("jsonb_exists(a, b)"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.operatorForm))) << error.toStdString();
        QString value;
        EXPECT_EQ(RunBatch(m_connection, QString::fromUtf8(c.functionForm), &value), QString());
        EXPECT_EQ(value, QStringLiteral("true"));
    }
}

// A line comment ends at a carriage return too: the statement after it is
// a statement of its own, and the result before a failing one is kept.
TEST_F(PgStatementRunTest, ALineCommentEndsAtACarriageReturn)
{
    ADODB::RecordsetPtr recordset;
    ASSERT_EQ(adotest::ErrorOf(
                  [&] {
                      recordset = m_connection->Execute(
                          QStringLiteral("SELECT 1 AS a -- note\r; SELECT 1/0 AS b"));
                  }),
              QString());
    EXPECT_EQ(ADODB::ValueToText(recordset->Collect(_variant_t(0L))), QStringLiteral("1"));
    const QString error = adotest::ErrorOf([&] { recordset->NextRecordset(); });
    EXPECT_TRUE(error.contains(QStringLiteral("division by zero"))) << error.toStdString();
}

} // namespace

// A statement is worded for a message only when it is refused, and then by
// its first line: the statements that run copy none of their text for it,
// however long they are (a one-line script of hundreds of megabytes would
// otherwise be copied whole several times a statement).
TEST_F(PgStatementRunTest, AStatementIsWordedForAMessageOnlyWhenRefusedAndByItsFirstLine)
{
    const QString literal(1 << 20, u'x');
    const qsizetype before = ADODB::detail::StatementHeadCharacters();
    EXPECT_EQ(Value(m_connection,
                    QStringLiteral("INSERT INTO lexrun.notes(t) VALUES ('a');\nSELECT length('") +
                        literal + QStringLiteral("');\n")),
              QStringLiteral("1048576"));
    EXPECT_EQ(ADODB::detail::StatementHeadCharacters() - before, 0);

    // Refused once it ran, with a long second line: only the first is read.
    const QString first = QStringLiteral("SELECT set_config('client_encoding', 'LATIN1', false)");
    const QString error =
        RunBatch(m_connection, first + QStringLiteral("\n, length('") + literal +
                                   QStringLiteral("');\nINSERT INTO lexrun.notes(t) VALUES "
                                                  "('after');\n"));
    EXPECT_TRUE(error.contains(QStringLiteral("The statement ") + first + QStringLiteral("...")))
        << error.left(400).toStdString();
    EXPECT_EQ(ADODB::detail::StatementHeadCharacters() - before, first.size());
    EXPECT_EQ(Notes(), QStringLiteral("a"));
}
