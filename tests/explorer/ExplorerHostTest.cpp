// The explorer reaches its window only through its host: on a fake host with
// nothing but a SQLite connection behind it, a double click puts the
// generated SELECT into the host's editor (with the DBMS's ";" and the
// window's separator line, the selection leaving out the blank lines in
// front) and runs it through the host when the host can run; the keys of
// the tree ask the host for their commands; a folder opened while the host
// runs is refused with the host's status text; Find stores its options in
// the host and reports its end there.
#include "explorer/EditDatabaseObjFindDlg.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"

#include <QCheckBox>
#include <QComboBox>

#include <gtest/gtest.h>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, note TEXT)"),
};

class ExplorerHostTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorer", kSetup)); }

    HTREEITEM Table()
    {
        const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
        EXPECT_TRUE(tables);
        EXPECT_TRUE(OpenByKey(view, tables));
        const HTREEITEM table = FindChild(view, tables, QStringLiteral("t"));
        EXPECT_TRUE(table);
        return table;
    }
};

TEST_F(ExplorerHostTest, GeneratedSelectGoesIntoTheHostsEditorAndRunsThroughTheHost)
{
    struct Case
    {
        const char* name;
        bool bPostgreSql; // a DBMS whose statements end with ";"
        const char* separator;
        bool bCanRun;
        const char* ending; // what follows the statement
    };
    const Case cases[] = {
        {"no separator", false, "", true, ""},         {"semicolon DBMS", true, "", true, ";"},
        {"separator line", false, "GO", true, "\nGO"}, {"both", true, "/", true, ";\n/"},
        {"host cannot run", false, "", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        host.facts.bDbmsPostgreSql = c.bPostgreSql;
        host.facts.strBatchSeparator = QString::fromLatin1(c.separator);
        host.bCanRun = c.bCanRun;
        host.editorText = QStringLiteral("-- kept");
        host.runs.clear();
        host.bModified = false;
        ASSERT_NO_FATAL_FAILURE(MakeExplorer());
        view->m_bIncludeColNames = 1; // the statement names the columns
        const HTREEITEM table = Table();
        ASSERT_TRUE(table);
        const CSchemaObjectInfo* record = view->GetObjectInfo(table);
        ASSERT_NE(record, nullptr);
        const QString select =
            BuildTableSelectSql(view->GetGeneratedSqlFacts(), *record, true,
                                {QStringLiteral("id"), QStringLiteral("note")}, -1)
                .strSql;
        ASSERT_FALSE(select.isEmpty());

        view->SelectItem(table);
        view->OnDblClk(table);

        const QString appended = select + QString::fromLatin1(c.ending);
        EXPECT_EQ(host.editorText, QStringLiteral("-- kept\n\n") + appended);
        EXPECT_EQ(host.SelectedText(), appended);
        EXPECT_TRUE(host.bModified);
        EXPECT_EQ(host.runs, c.bCanRun ? std::vector<QString>{appended} : std::vector<QString>{});
    }
}

TEST_F(ExplorerHostTest, TreeKeysAskTheHostForTheirCommands)
{
    const HTREEITEM table = Table();
    ASSERT_TRUE(table);
    view->SelectItem(table);
    SendKey(view, Qt::Key_C, Qt::ControlModifier);
    SendKey(view, Qt::Key_F, Qt::ControlModifier);
    SendKey(view, Qt::Key_F3);
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_EDIT_COPY, ID_EDIT_FIND, ID_EDIT_REPEAT}));

    // Esc cancels the host's run, and only while it runs.
    SendKey(view, Qt::Key_Escape);
    EXPECT_EQ(host.nCancels, 0);
    host.bRunning = true;
    SendKey(view, Qt::Key_Escape);
    EXPECT_EQ(host.nCancels, 1);
}

TEST_F(ExplorerHostTest, AFolderOpenedWhileTheHostRunsIsRefusedInTheHostsStatusBar)
{
    const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
    ASSERT_TRUE(tables);
    host.bRunning = true;
    EXPECT_FALSE(OpenByKey(view, tables));
    ASSERT_FALSE(host.paneTexts.empty());
    EXPECT_EQ(host.paneTexts.back(),
              QStringLiteral("Objects cannot be loaded while a query is executing."));
    EXPECT_FALSE(view->GetItemState(tables, TVIS_EXPANDEDONCE));

    host.bRunning = false;
    EXPECT_TRUE(OpenByKey(view, tables));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"t"}));
}

TEST_F(ExplorerHostTest, FindStoresItsOptionsInTheHostAndEndsInItsStatusText)
{
    host.settings.bDisplayInfoMessages = false;
    view->SelectItem(root);
    int nDialogs = 0;
    const ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = dynamic_cast<CEditDatabaseObjFindDlg*>(request.dialog);
            if (!dialog)
            {
                ADD_FAILURE() << "unexpected " << request.kind.toStdString() << ": "
                              << request.text.toStdString();
                return IDCANCEL;
            }
            ++nDialogs;
            dialog->m_comboFind->setEditText(QStringLiteral("nowhere"));
            dialog->m_checkMatchCase->setChecked(true);
            dialog->m_checkColumns->setChecked(false);
            return IDOK;
        });
    view->OnEditFind();
    ui::SetModalAnswerer(previous);

    EXPECT_EQ(nDialogs, 1);
    EXPECT_EQ(host.findOptions.strFind, QStringLiteral("nowhere"));
    EXPECT_TRUE(host.findOptions.bMatchCase);
    EXPECT_FALSE(host.findOptions.bColumns);
    ASSERT_FALSE(host.statusTexts.empty());
    EXPECT_EQ(host.statusTexts.back(), QStringLiteral("Finished searching for: 'nowhere'"));
}
} // namespace
