// A procedure's parameters and result columns on Sybase ASE 15 and later
// through the ODBC provider come from the server's sp_sproc_columns, the
// names given as string literals; the tree shows each bare name while its
// record carries the mode. When the server refuses the statement the
// provider's rowsets are read instead, and other DBMSs never send it. The
// server is scripted; the user opens the procedure's node.
#include "explorer/SchemaColumnInfo.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaView.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"
#include "tests/explorer/ScriptedRowsets.h"

#include <algorithm>

using namespace explorertest;
using scripted::Null;
using scripted::Rows;
using scripted::T;

namespace
{
// The quote in order's is doubled inside the literal. This text is the key of the scripted answer
// and also what Sent looks for, so it has to match the explorer's statement character for
// character.
const QString kStatement = QStringLiteral("sp_sproc_columns 'order''s', 'dbo'");

// Puts a scripted connection in the place of the fake host's real one, so a test decides what the
// statement and each schema rowset answer. The tests change an answer or a host fact, build the
// explorer through OpenProcedure, and then look at the nodes, their records and the statements
// that were sent.
class SchemaViewSybaseProcedureTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("SybaseProc", {}));
        host.connection->Close();
        connection = std::make_shared<scripted::ScriptedRowsetsConnection>();
        ASSERT_NO_THROW(connection->Open(fixture->ConnectionString()));
        host.connection = connection;
        // These facts together lead to the server's own statement; the last test takes away the
        // provider and the server level in turn.
        host.facts.bStoredProcedures = true;
        host.facts.bMsdasqlProvider = true;
        host.facts.bDbmsSybase = true;
        host.facts.bSybase15 = true;
        connection->m_answers[ADODB::adSchemaProcedures] =
            Rows({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE"},
                 {{T("shop"), T("dbo"), T("order's"), _variant_t(short(2))}});
        // Three rows for three cases: a complete one; one with padded values and a null mode,
        // where " total " must become "total"; and one with a null name, which must show as
        // "<Unknown>".
        connection->m_statements[kStatement] =
            Rows({"procedure_name", "column_name", "type_name", "precision", "length", "scale",
                  "is_nullable", "mode"},
                 {{T("order's"), T("@id"), T("int"), T("10"), T("4"), T("0"), T("NO"), T("in")},
                  {T("order's"), T(" total "), T(" numeric "), T(" 12 "), T("8"), T("2"), T("YES"),
                   Null()},
                  {T("order's"), Null(), T("int"), Null(), Null(), Null(), Null(), T("out")}});
        // What the provider's rowsets would say instead.
        connection->m_answers[ADODB::adSchemaProcedureParameters] =
            Rows({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME",
                  "PARAMETER_TYPE"},
                 {{T("shop"), T("dbo"), T("order's"), T("@from_rowset"), _variant_t(short(1))}});
        // No value stands for a refused request, so the fallback has to manage with the parameters
        // rowset alone.
        connection->m_answers[ADODB::adSchemaProcedureColumns] = std::nullopt;
    }

    // Opens the procedures folder and the procedure, as the user does.
    HTREEITEM OpenProcedure()
    {
        // A new explorer for each call lets a test change the script or the facts and open the
        // procedure again; handles from an earlier call are not to be reused. A missing folder or
        // procedure yields a null handle, but a procedure that fails to open is still returned,
        // with the failure recorded.
        MakeExplorer();
        const HTREEITEM folder =
            FindChild(view, root, QStringLiteral("Packages/Procedures/Functions"));
        EXPECT_TRUE(folder);
        if (!folder || !OpenByKey(view, folder))
            return HTREEITEM();
        const HTREEITEM procedure = FindChild(view, folder, QStringLiteral("order's (dbo)"));
        EXPECT_TRUE(procedure);
        if (procedure)
        {
            EXPECT_TRUE(OpenByKey(view, procedure));
        }
        return procedure;
    }

    // Looks through everything sent since m_sent was last cleared, so a test that opens the
    // procedure several times clears it before each round.
    bool Sent(const QString& sql) const
    {
        return std::find(connection->m_sent.begin(), connection->m_sent.end(), sql) !=
               connection->m_sent.end();
    }

    // The same object the host holds, kept under its scripted type so that tests can change its
    // answers later.
    std::shared_ptr<scripted::ScriptedRowsetsConnection> connection;
};

TEST_F(SchemaViewSybaseProcedureTest, TheServerListsTheColumnsWithTheirModesInTheRecordsOnly)
{
    const HTREEITEM procedure = OpenProcedure();
    ASSERT_TRUE(procedure);
    EXPECT_TRUE(Sent(kStatement));
    // The nodes leave the mode out; the records below carry it, as in "@id" against "@id (in)".
    EXPECT_EQ(ChildTexts(view, procedure), Texts({"@id", "total", "<Unknown>"}));
    struct Expected
    {
        // A null mode adds no suffix ("total"), a null name still gets one ("<Unknown> (out)"),
        // and other null fields become empty strings. The nullable text stays as the server sent
        // it.
        const char* name;
        const char* type;
        const char* precision;
        const char* length;
        const char* scale;
        const char* nullable;
    } const expected[] = {{"@id (in)", "int", "10", "4", "0", "NO"},
                          {"total", "numeric", "12", "8", "2", "YES"},
                          {"<Unknown> (out)", "int", "", "", "", ""}};
    int i = 0;
    for (HTREEITEM h = view->GetChildItem(procedure); h; h = view->GetNextSiblingItem(h), ++i)
    {
        // Stops a surplus node from reading past the three expected entries; the count after the
        // loop catches a missing one.
        ASSERT_LT(i, 3);
        const CSchemaColumnInfo* record = view->GetColumnInfo(h);
        ASSERT_NE(record, nullptr) << i;
        EXPECT_EQ(view->GetItemKind(h), kindProcedureColumn) << i;
        EXPECT_EQ(record->m_nKind, kindProcedureColumn) << i;
        EXPECT_EQ(record->m_strName, QString::fromLatin1(expected[i].name)) << i;
        EXPECT_EQ(record->m_strDataType, QString::fromLatin1(expected[i].type)) << i;
        EXPECT_EQ(record->m_strPrecision, QString::fromLatin1(expected[i].precision)) << i;
        EXPECT_EQ(record->m_strLength, QString::fromLatin1(expected[i].length)) << i;
        EXPECT_EQ(record->m_strScale, QString::fromLatin1(expected[i].scale)) << i;
        EXPECT_EQ(record->m_strIsNullable, QString::fromLatin1(expected[i].nullable)) << i;
    }
    EXPECT_EQ(i, 3);
}

TEST_F(SchemaViewSybaseProcedureTest, ARefusedOrMismatchedStatementFallsBackToTheRowsets)
{
    struct Case
    {
        const char* name;
        std::optional<ADODB::detail::RowsetData> answer;
    };
    const Case cases[] = {
        {"refused", std::nullopt},
        // A result without the columns the reading takes.
        {"other columns", Rows({"column_name"}, {{T("@id")}})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both answers must end at the rowsets: one is a refusal, the other succeeds but has no
        // type_name, mode or other needed column.
        connection->m_statements[kStatement] = c.answer;
        connection->m_sent.clear();
        const HTREEITEM procedure = OpenProcedure();
        ASSERT_TRUE(procedure);
        EXPECT_TRUE(Sent(kStatement));
        EXPECT_EQ(ChildTexts(view, procedure), Texts({"@from_rowset"}));
    }
}

TEST_F(SchemaViewSybaseProcedureTest, AnEmptyListShowsNoDataAndOtherServersAreNeverAsked)
{
    // An empty result with the right columns is a valid answer: falling back would show
    // @from_rowset instead of the placeholder. The result has no procedure_name column and is
    // accepted all the same.
    connection->m_statements[kStatement] = Rows(
        {"column_name", "type_name", "precision", "length", "scale", "is_nullable", "mode"}, {});
    HTREEITEM procedure = OpenProcedure();
    ASSERT_TRUE(procedure);
    ASSERT_EQ(ChildTexts(view, procedure).size(), 1u);
    EXPECT_EQ(view->GetItemKind(view->GetChildItem(procedure)), kindNoData);

    // Each pass removes one condition: first the server is below 15 with the ODBC provider, then
    // it is 15 with another provider. The statement would still answer with the empty list, so
    // sending it by mistake would also show in the tree.
    for (const bool bSybase15 : {false, true})
    {
        host.facts.bSybase15 = bSybase15;
        host.facts.bMsdasqlProvider = !bSybase15;
        connection->m_sent.clear();
        procedure = OpenProcedure();
        ASSERT_TRUE(procedure);
        EXPECT_FALSE(Sent(kStatement)) << bSybase15;
        EXPECT_EQ(ChildTexts(view, procedure), Texts({"@from_rowset"})) << bSybase15;
    }
}
} // namespace
