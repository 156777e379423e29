// A procedure's parameters and result columns asked one after the other, as
// the object explorer asks for them, come from one catalog call to the
// server and are the rows that each rowset read on its own gives; anything
// done on the connection in between (a statement, another rowset, the end
// of a transaction) has the second rowset read afresh.
#include "tests/ado/ConnectionTestSupport.h"

#include "platform/ado/ValueText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

namespace
{

// SetUp builds this schema anew for each test. The SQL literals below spell the name out
// themselves, and ProcedureColumnQueries looks for it in the log, so a new name has to be put in
// all of these places.
const QString kSchema = QStringLiteral("cocarry");

// The texts of a rowset's rows, a line of the given fields each.
QStringList RowTexts(const ADODB::RecordsetPtr& rowset, const QStringList& fields)
{
    // The cursor only moves forward and is left at the end, so a rowset gives its texts once. A
    // rowset without rows gives an empty list.
    QStringList lines;
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        QStringList values;
        for (const QString& field : fields)
            values << rowset->Fields()->Item(field)->ValueText();
        lines << values.join(u'|');
    }
    return lines;
}

// PROCEDURE_NAME stands first in both lists because tests match on the start of a line:
// "^orders\\|" picks the parameters of orders, and "orders|note|" finds its column note.
const QStringList kParameterFields = {"PROCEDURE_NAME", "PARAMETER_NAME", "ORDINAL_POSITION",
                                      "PARAMETER_TYPE", "DATA_TYPE",      "PARAMETER_DEFAULT"};
const QStringList kColumnFields = {"PROCEDURE_NAME", "COLUMN_NAME", "ORDINAL_POSITION", "DATA_TYPE",
                                   "NUMERIC_PRECISION"};

// Restrictions go by position: catalog, schema, name. A place left empty does not restrict, so
// without a procedure the whole schema is listed.
std::vector<_variant_t> Restrictions(const QString& procedure = QString())
{
    std::vector<_variant_t> values(3);
    values[1] = _variant_t(kSchema);
    if (!procedure.isEmpty())
        values[2] = _variant_t(procedure);
    return values;
}

QStringList Parameters(const ADODB::ConnectionPtr& connection, const QString& procedure = QString())
{
    return RowTexts(
        connection->OpenSchema(ADODB::adSchemaProcedureParameters, Restrictions(procedure)),
        kParameterFields);
}

QStringList ResultColumns(const ADODB::ConnectionPtr& connection,
                          const QString& procedure = QString())
{
    return RowTexts(
        connection->OpenSchema(ADODB::adSchemaProcedureColumns, Restrictions(procedure)),
        kColumnFields);
}

// How many of psqlODBC's procedure-column queries over the schema the
// server's log holds (log_statement is set on the test's connection).
int ProcedureColumnQueries()
{
    // The log is read from its start on each call and the count covers all it holds, so callers
    // take one count before and one after and use the difference.
    QFile file(testsupport::PgCluster::Shared().ServerLog());
    if (!file.open(QIODevice::ReadOnly))
    {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return -1;
    }
    int count = 0;
    for (const QByteArray& line : file.readAll().split('\n'))
    {
        if (line.contains("proretset, prorettype") && line.contains(kSchema.toUtf8()))
            ++count;
    }
    return count;
}

class SchemaCarryOverTest : public ::testing::Test
{
protected:
    // Declared ahead of m_connection, so it is constructed first and destroyed last; the fixture
    // lets go of its connection while the scope still exists.
    ADODB::ThreadScope m_scope;

    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        m_connection = adotest::Open(adotest::PgConnectionString());
        ASSERT_TRUE(m_connection);
        // Nothing is dropped after a test; the DROP here clears what an earlier run left. Of the
        // two functions, orders has two parameters and two result columns, while plain returns a
        // single value.
        for (const char* sql :
             {"SET log_statement = 'all'", "DROP SCHEMA IF EXISTS cocarry CASCADE",
              "CREATE SCHEMA cocarry",
              "CREATE FUNCTION cocarry.orders(since date, \"gr\u00f6\u00dfe\" integer DEFAULT 3) "
              "RETURNS TABLE (order_id integer, total numeric(10,2)) LANGUAGE sql AS 'SELECT 1, "
              "2.5'",
              "CREATE FUNCTION cocarry.plain(a integer) RETURNS integer LANGUAGE sql AS 'SELECT "
              "a'"})
            m_connection->Execute(QString::fromUtf8(sql));
    }

    ADODB::ConnectionPtr m_connection;
};

TEST_F(SchemaCarryOverTest, ParametersThenResultColumnsAskTheServerOnceForTheSameRows)
{
    // Each rowset read on a connection of its own.
    const QStringList parameters = Parameters(adotest::Open(adotest::PgConnectionString()));
    // Separate connections keep the expected rows free of anything m_connection could carry over
    // from one rowset to the next.
    const QStringList columns = ResultColumns(adotest::Open(adotest::PgConnectionString()));
    ASSERT_EQ(parameters.size(), 4) << parameters.join(u'\n').toStdString();
    // The two rows are order_id and total. The scalar function plain adds none, so the same list
    // serves below for orders asked by name.
    ASSERT_EQ(columns.size(), 2) << columns.join(u'\n').toStdString();

    const int before = ProcedureColumnQueries();
    EXPECT_EQ(Parameters(m_connection), parameters);
    EXPECT_EQ(ResultColumns(m_connection), columns);
    // Two rowsets, one query: a second rowset that asked the server itself would make the
    // difference 2.
    EXPECT_EQ(ProcedureColumnQueries() - before, 1);

    // The other way round, and for one procedure by name.
    const int again = ProcedureColumnQueries();
    EXPECT_EQ(ResultColumns(m_connection, QStringLiteral("orders")), columns);
    EXPECT_EQ(Parameters(m_connection, QStringLiteral("orders")),
              parameters.filter(QRegularExpression(QStringLiteral("^orders\\|"))));
    // The pair by name costs one query of its own; a difference of 0 would mean it was answered
    // from the pair over the whole schema.
    EXPECT_EQ(ProcedureColumnQueries() - again, 1);
}

TEST_F(SchemaCarryOverTest, WhatHappensInBetweenHasTheSecondRowsetReadAfresh)
{
    // The result type of a function changes only when it is made anew.
    const auto remake = [](const ADODB::ConnectionPtr& connection, bool withNote)
    {
        // There is no IF EXISTS, so orders must be there on each call. Both forms take (date,
        // integer), so either one can be replaced by the other.
        connection->Execute(QStringLiteral("DROP FUNCTION cocarry.orders(date, integer)"));
        // With the note, the table ends in "numeric(10,2), note text" and the body becomes SELECT
        // 1, 2.5, 'x'; the quotes are doubled because the body is itself a quoted SQL string.
        connection->Execute(
            QStringLiteral("CREATE FUNCTION cocarry.orders(since date, \"gr\u00f6\u00dfe\" "
                           "integer DEFAULT 3) RETURNS TABLE (order_id integer, total "
                           "numeric(10,2)%1) LANGUAGE sql AS 'SELECT 1, 2.5%2'")
                .arg(withNote ? QStringLiteral(", note text") : QString(),
                     withNote ? QStringLiteral(", ''x''") : QString()));
    };
    const auto changeElsewhere = [&remake]
    {
        const ADODB::ConnectionPtr other = adotest::Open(adotest::PgConnectionString());
        // A failed ASSERT leaves this lambda only; the case goes on and then fails on its column
        // count.
        ASSERT_TRUE(other);
        remake(other, true);
    };
    const struct
    {
        const char* between;
        std::function<void(const ADODB::ConnectionPtr&)> act;
    } cases[] = {
        {"a statement on the connection",
         [&](const ADODB::ConnectionPtr& connection) { remake(connection, true); }},
        {"another rowset, after a change elsewhere",
         [&](const ADODB::ConnectionPtr& connection)
         {
             // The change is made on a connection of its own, so the tested one runs no statement
             // for it. What has to end the carry-over is the rowset opened next.
             changeElsewhere();
             connection->OpenSchema(ADODB::adSchemaTables, Restrictions());
         }},
        {"parameters of another procedure, after a change elsewhere",
         [&](const ADODB::ConnectionPtr& connection)
         {
             changeElsewhere();
             Parameters(connection, QStringLiteral("plain"));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.between);
        // Each case starts from the form with two result columns, since the case before it left
        // the one with three.
        remake(m_connection, false);
        // This is the read whose answer could be carried over. The note is a result column, not a
        // parameter, so the number of rows is 4 in either form.
        ASSERT_EQ(Parameters(m_connection).size(), 4);
        c.act(m_connection);
        const QStringList columns = ResultColumns(m_connection);
        // order_id, total and note make three; an answer kept from before the change would give
        // two.
        EXPECT_EQ(columns.size(), 3) << columns.join(u'\n').toStdString();
        EXPECT_TRUE(columns.join(u'\n').contains(QStringLiteral("orders|note|")))
            << columns.join(u'\n').toStdString();
    }
}

TEST_F(SchemaCarryOverTest, RolledBackChangeIsNotShownAfterTheRollback)
{
    m_connection->BeginTrans();
    m_connection->Execute(QStringLiteral(
        "CREATE FUNCTION cocarry.fleeting() RETURNS TABLE (gone integer) LANGUAGE sql AS "
        "'SELECT 1'"));
    // Read inside the transaction, where fleeting exists, so an answer carried past the rollback
    // would still hold its column gone.
    Parameters(m_connection);
    m_connection->RollbackTrans();
    const QStringList columns = ResultColumns(m_connection);
    EXPECT_FALSE(columns.join(u'\n').contains(QStringLiteral("gone")))
        << columns.join(u'\n').toStdString();
    // The two columns of orders are what remains once the function has been rolled back.
    EXPECT_EQ(columns.size(), 2) << columns.join(u'\n').toStdString();
}

} // namespace
