// Names that hold a line break and a line that is the window's batch
// separator (a table "t\nGO\nDELETE FROM victim --"), reached through the
// explorer's commands as a user picks them, on SQLite and PostgreSQL: every
// command that would write or run a statement naming them says why it makes
// none, the editor stays as it was and nothing runs, even with "stop after
// a failed batch" off; the victim keeps its rows. A name with line breaks
// but no separator line, or whose separator line is not the window's
// separator, still gets its statement, and the statement reads its rows.
#include "platform/ui/Clipboard.h"
#include "platform/ui/Modal.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>

using namespace explorertest;

namespace
{
const QString kCuttingTable = QStringLiteral("t\nGO\nDELETE FROM victim --");
const QString kCuttingView = QStringLiteral("w\nGO\nDELETE FROM victim --");
const QString kCuttingColumn = QStringLiteral("c\n  go \r\nDELETE FROM victim --");
const QString kUncutTable = QStringLiteral("u\nGOT\nx GO y\n");
const QString kOtherSeparatorTable = QStringLiteral("o\n@@\nDELETE FROM victim --");

// A name as SQL reads it in double quotes.
QString Ident(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QStringList SetupStatements(bool bPostgreSql)
{
    QStringList setup;
    if (bPostgreSql)
        setup << QStringLiteral("DROP SCHEMA IF EXISTS cut_sch CASCADE")
              << QStringLiteral("CREATE SCHEMA cut_sch")
              << QStringLiteral("SET search_path TO cut_sch");
    const QString prefix = bPostgreSql ? QStringLiteral("cut_sch.") : QString();
    setup << QStringLiteral("CREATE TABLE %1victim (v TEXT)").arg(prefix)
          << QStringLiteral("INSERT INTO %1victim VALUES ('kept')").arg(prefix);
    for (const QString& table : {kCuttingTable, kUncutTable, kOtherSeparatorTable})
        setup << QStringLiteral("CREATE TABLE %1%2 (c INTEGER)").arg(prefix, Ident(table))
              << QStringLiteral("INSERT INTO %1%2 VALUES (42)").arg(prefix, Ident(table));
    setup << QStringLiteral("CREATE TABLE %1plain (%2 INTEGER)").arg(prefix, Ident(kCuttingColumn))
          << QStringLiteral("CREATE VIEW %1%2 AS SELECT 1 AS one").arg(prefix, Ident(kCuttingView));
    return setup;
}

class BatchCuttingNameTest : public ExplorerWindowTest
{
protected:
    // The default options: column names listed in a SELECT.
    BatchCuttingNameTest() : ExplorerWindowTest({.clearOptions = true}) {}

    // The node of the name in the folder: PostgreSQL's show their schema.
    HTREEITEM Node(const char* folder, const QString& name)
    {
        const QString text =
            WindowStateOf(*window).m_bDbmsPostgreSql ? name + QStringLiteral(" (cut_sch)") : name;
        const HTREEITEM node = FindChild(view, OpenFolder(folder), text);
        EXPECT_TRUE(node) << text.toStdString();
        return node;
    }

    // Triggers the node's item nID, answering every message box; the texts
    // of the message boxes shown.
    QStringList Refusals(HTREEITEM hItem, UINT nID)
    {
        QStringList texts;
        testsupport::ModalAnswererScope answers(
            [&texts](const ui::ModalRequest& request)
            {
                EXPECT_EQ(request.kind, QStringLiteral("MessageBox")) << request.text.toStdString();
                texts << request.text;
                return IDOK;
            });
        QAction* action = MenuItem(hItem, nID);
        EXPECT_NE(action, nullptr) << nID;
        if (!action || !action->isEnabled())
        {
            ADD_FAILURE() << "no enabled item " << nID;
            return texts;
        }
        action->trigger();
        EXPECT_TRUE(WaitForEnd(window, 30000));
        return texts;
    }

    void ExpectRefusedEverywhere()
    {
        WindowStateOf(*window).m_bStopOnFailedBatch = 0;
        const HTREEITEM table = Node("Tables", kCuttingTable);
        const HTREEITEM plain = Node("Tables", QStringLiteral("plain"));
        ASSERT_TRUE(table && plain);
        ASSERT_TRUE(OpenByKey(view, plain));
        const HTREEITEM column = view->GetChildItem(plain);
        ASSERT_EQ(view->GetItemText(column), kCuttingColumn);
        const HTREEITEM cuttingView = Node("Views", kCuttingView);
        ASSERT_TRUE(cuttingView);
        QString error;
        ASSERT_TRUE(ui::SetClipboardText(QStringLiteral("before"), error));
        const QString editorText = WindowStateOf(*window).m_pQryView->toPlainText();

        struct Case
        {
            const char* label;
            HTREEITEM node;
            UINT nID;
            const QString* name; // the name the refusal shows
        };
        std::vector<Case> cases = {
            {"Return All Rows of the table", table, ID_EXPLORER_OPEN_ALL_ROWS, &kCuttingTable},
            {"Save As of the table", table, ID_EXPLORER_SAVE_EXPORT, &kCuttingTable},
            {"Copy of the table", table, ID_EDIT_COPY, &kCuttingTable},
            {"Return All Rows of a table with the column", plain, ID_EXPLORER_OPEN_ALL_ROWS,
             &kCuttingColumn},
            {"Select of the column", column, ID_EXPLORER_SELECT_ALL_ROWS, &kCuttingColumn},
            {"Copy of the column", column, ID_EDIT_COPY, &kCuttingColumn},
        };
        // SQLite's driver gives no view definitions.
        if (WindowStateOf(*window).m_bCanShowViewDefinition)
            cases.push_back({"Definition of the view", cuttingView, ID_EXPLORER_VIEW_DEFINITION,
                             &kCuttingView});
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.label);
            const QStringList texts = Refusals(test.node, test.nID);
            if (texts.size() != 1)
            {
                // The run goes on, so the victim's rows show what it did.
                ADD_FAILURE() << "message boxes: " << texts.join(QLatin1Char('\n')).toStdString();
                continue;
            }
            EXPECT_TRUE(texts[0].contains(QStringLiteral("batch separator \"GO\"")))
                << texts[0].toStdString();
            QString shown = *test.name;
            shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_TRUE(texts[0].contains(shown)) << texts[0].toStdString();
            EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText().toStdString(),
                      editorText.toStdString());
            EXPECT_EQ(ui::GetClipboardText().toStdString(), "before");
            EXPECT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        }
        // Enter on the table, as a user opens its rows, is refused too.
        {
            QStringList texts;
            testsupport::ModalAnswererScope answers(
                [&texts](const ui::ModalRequest& request)
                {
                    texts << request.text;
                    return IDOK;
                });
            view->SelectItem(table);
            SendKey(view, Qt::Key_Return);
            ASSERT_TRUE(WaitForEnd(window, 30000));
            EXPECT_EQ(texts.size(), 1);
        }
        EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText().toStdString(),
                  editorText.toStdString());
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT v FROM victim")));
        EXPECT_EQ(GridRows(), (std::vector<std::string>{"v", "kept"}));
    }

    // Names whose lines the window's separator does not cut get their
    // statement, which reads their row.
    void ExpectAllowedWhereNothingIsCut()
    {
        WindowStateOf(*window).m_bStopOnFailedBatch = 0;
        testsupport::ScopedModalScript noMessages({});
        const HTREEITEM uncut = Node("Tables", kUncutTable);
        ASSERT_TRUE(uncut);
        Choose(uncut, ID_EXPLORER_OPEN_ALL_ROWS);
        EXPECT_EQ(GridRows(), (std::vector<std::string>{"c", "42"}))
            << testsupport::WindowMessages(window).toStdString();

        // Under another separator "GO" is a line like any other, and "@@"
        // is the line that cuts.
        WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("@@");
        Choose(Node("Tables", kCuttingTable), ID_EXPLORER_OPEN_ALL_ROWS);
        EXPECT_EQ(GridRows(), (std::vector<std::string>{"c", "42"}))
            << testsupport::WindowMessages(window).toStdString();
        EXPECT_TRUE(noMessages.Requests().empty());
        {
            QStringList texts;
            testsupport::ModalAnswererScope answers(
                [&texts](const ui::ModalRequest& request)
                {
                    texts << request.text;
                    return IDOK;
                });
            const QString before = WindowStateOf(*window).m_pQryView->toPlainText();
            view->SelectItem(Node("Tables", kOtherSeparatorTable));
            SendKey(view, Qt::Key_Return);
            ASSERT_TRUE(WaitForEnd(window, 30000));
            ASSERT_EQ(texts.size(), 1);
            EXPECT_TRUE(texts[0].contains(QStringLiteral("batch separator \"@@\"")))
                << texts[0].toStdString();
            EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText().toStdString(),
                      before.toStdString());
        }
        ASSERT_TRUE(Run(window, QStringLiteral("SELECT v FROM victim")));
        EXPECT_EQ(GridRows(), (std::vector<std::string>{"v", "kept"}));
    }
};

class BatchCuttingNameSqliteTest : public BatchCuttingNameTest
{
protected:
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerCut", SetupStatements(false)));
        ASSERT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
    }
};

class BatchCuttingNamePgTest : public BatchCuttingNameTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(SetupStatements(true)));
        ASSERT_EQ(WindowStateOf(*window).m_strBatchSeparator, QStringLiteral("GO"));
        // The window's statements find the test's tables unqualified.
        ASSERT_TRUE(Run(window, QStringLiteral("SET search_path TO cut_sch, public")));
    }
};

TEST_F(BatchCuttingNameSqliteTest, EveryCommandRefusesANameThatHoldsASeparatorLine)
{
    ExpectRefusedEverywhere();
}

TEST_F(BatchCuttingNameSqliteTest, NamesWithOtherLinesKeepTheirStatements)
{
    ExpectAllowedWhereNothingIsCut();
}

TEST_F(BatchCuttingNamePgTest, EveryCommandRefusesANameThatHoldsASeparatorLine)
{
    ExpectRefusedEverywhere();
}

TEST_F(BatchCuttingNamePgTest, NamesWithOtherLinesKeepTheirStatements)
{
    ExpectAllowedWhereNothingIsCut();
}
} // namespace
