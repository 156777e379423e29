// The active query window after dialogs: a dialog that closes gives
// activation back to the window and pane it came from, never to another
// query window, so the next key runs what the user was looking at.
#include "tests/display/DisplayTest.h"

#include "common/CommandIds.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/registry/Profile.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/PgCluster.h"
#include "tests/support/SilentServer.h"

#include "tests/display/DisplayOdbc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace displaytest
{
namespace
{
class ActivationTest : public DisplayTest
{
protected:
    // Presses F5 and answers the window that ran its query.
    CChildFrame* RunByF5(const std::vector<CChildFrame*>& windows)
    {
        x.PressKey(Qt::Key_F5);
        CChildFrame* ran = nullptr;
        WaitUntil(
            [&]
            {
                for (CChildFrame* window : windows)
                    if (!WindowStateOf(*window).m_gridList.empty() &&
                        !WindowStateOf(*window).m_bRunning)
                        ran = window;
                return ran != nullptr;
            });
        return ran;
    }
};

TEST_F(ActivationTest, ExplorerPropertiesClosedByEscLeaveTheExplorersWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenPgWindowB();
    ASSERT_TRUE(a && b);
    CSchemaView* view = Explorer(b);
    const HTREEITEM table = OpenTable(view, QStringLiteral("bravo"));
    ASSERT_TRUE(table);

    QRect r;
    view->EnsureVisible(table);
    view->GetItemRect(table, &r, true);
    CSchemaPropertiesSheet* sheet = nullptr;
    UserScript script;
    script
        .Then(
            QStringLiteral("right-click on the table"), [] { return true; },
            [&] { ClickAt(view->viewport(), r, 3); })
        .Then(
            QStringLiteral("the table's popup menu"),
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                ClickMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                              ID_EXPLORER_PROPERTIES);
            })
        .Then(
            QStringLiteral("the property sheet, active"),
            [&]
            {
                sheet = frame->findChild<CSchemaPropertiesSheet*>();
                return sheet && sheet->isVisible() && XActive(sheet);
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the sheet closed and the main window active"),
              [&] { return !sheet->isVisible() && XActive(frame); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, view); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
    EXPECT_EQ(RunByF5({a, b}), b) << RunState(b);
}

TEST_F(ActivationTest, DatabaseSwitchAnsweredYesLeavesTheSwitchingWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    // A database to switch to; one left by an earlier run of the process is as good.
    if (!RunOnPgCluster(QStringLiteral("create database ovdisplay_other"), error))
    {
        ASSERT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenPgWindowB();
    ASSERT_TRUE(a && b);
    QComboBox* combo = &WindowStateOf(*b).m_wndCatalogCombo;
    ASSERT_TRUE(combo->isVisible());

    QMessageBox* question = nullptr;
    UserScript script;
    ChooseInSelector(script, combo, QStringLiteral("ovdisplay_other"));
    script
        .Then(
            QStringLiteral("the question whether to disconnect, active"),
            [&]
            {
                question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return question && XActive(question);
            },
            [&] { x.PressKey(Qt::Key_Return); })
        .Then(QStringLiteral("the window on the other database"),
              [&]
              {
                  return !QApplication::activeModalWidget() &&
                         WindowStateOf(*b).m_strCurrentCatalog == QStringLiteral("ovdisplay_other");
              });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, combo); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
    EXPECT_EQ(RunByF5({a, b}), b) << RunState(b);
}

TEST_F(ActivationTest, CommitQuestionOfADatabaseSwitchCancelledLeavesTheSelectorsWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    if (!RunOnPgCluster(QStringLiteral("create database ovdisplay_other"), error))
    {
        ASSERT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    CChildFrame* a = OpenWindowA();
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 0);
    CChildFrame* b = OpenPgWindowB();
    WriteProfileInt("Options\\New Connections\\Transactions", "Auto Commit", 1);
    ASSERT_TRUE(a && b);
    // Work left pending in B, run by F5 in its editor.
    Editor(b)->setPlainText(QStringLiteral("insert into bravo values (2)"));
    b->GetActiveDocument()->SetModifiedFlag(FALSE);
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(
        WaitUntil([&] { return b->HasPendingTransaction() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    QComboBox* combo = &WindowStateOf(*b).m_wndCatalogCombo;
    ASSERT_TRUE(combo->isVisible());
    const QString catalog = WindowStateOf(*b).m_strCurrentCatalog;

    QString question;
    UserScript script;
    ChooseInSelector(script, combo, QStringLiteral("ovdisplay_other"));
    script
        .Then(
            QStringLiteral("the question whether to disconnect, active"),
            [&]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return box && XActive(box) && box->text().contains(QStringLiteral("disconnect"));
            },
            [&] { x.PressKey(Qt::Key_Return); })
        .Then(
            QStringLiteral("the commit question, active"),
            [&]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !XActive(box) || box->text().contains(QStringLiteral("disconnect")))
                    return false;
                question = box->text();
                return true;
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the question gone"), [&] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("commit"), Qt::CaseInsensitive))
        << question.toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, combo); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
    EXPECT_EQ(WindowStateOf(*b).m_strCurrentCatalog.toStdString(), catalog.toStdString());
    EXPECT_TRUE(b->HasPendingTransaction());
}

TEST_F(ActivationTest, ErrorOfADatabaseSwitchLeavesTheSelectorsWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    if (!RunOnPgCluster(QStringLiteral("create database ovdisplay_gone"), error))
    {
        ASSERT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenPgWindowB();
    ASSERT_TRUE(a && b);
    QComboBox* combo = &WindowStateOf(*b).m_wndCatalogCombo;
    ASSERT_TRUE(combo->isVisible());
    ASSERT_GE(combo->findText(QStringLiteral("ovdisplay_gone")), 0);
    // Gone after the selector listed it: the switch fails.
    ASSERT_TRUE(RunOnPgCluster(QStringLiteral("drop database ovdisplay_gone"), error))
        << error.toStdString();

    QStringList boxes;
    QPointer<QMessageBox> question;
    UserScript script;
    ChooseInSelector(script, combo, QStringLiteral("ovdisplay_gone"));
    script
        .Then(
            QStringLiteral("the question whether to disconnect, active"),
            [&]
            {
                question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                return question && XActive(question) &&
                       question->text().contains(QStringLiteral("disconnect"));
            },
            [&] { x.PressKey(Qt::Key_Return); })
        .Then(
            QStringLiteral("the error, active"),
            [&]
            {
                // The question stays active until the Return reaches it, and
                // the connect's progress window may come before the error
                // (on a busy machine the connect takes long enough for it).
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || box == question || !XActive(box))
                    return false;
                boxes << box->text();
                return true;
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the error gone"), [&] { return !QApplication::activeModalWidget(); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    EXPECT_TRUE(boxes.join(u' ').contains(QStringLiteral("ovdisplay_gone")))
        << boxes.join(u'\n').toStdString();

    // B, disconnected now, stays the active window, with the keys in it.
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            const QWidget* focus = QApplication::focusWidget();
            return XActive(frame) && QApplication::activeWindow() == frame &&
                   ActiveQueryWindow() == b && focus && (b->isAncestorOf(focus) || focus == combo);
        },
        kSettleMs))
        << "active: " << XActiveName().toStdString();
}

// A new window whose connect is cancelled at its progress window is
// destroyed; the window the user was in (B, not the first made) is active
// again and its editor takes the keys.
TEST_F(ActivationTest, ConnectProgressWindowCancelledGivesTheKeysBackToTheEditor)
{
    const testsupport::SilentServer server;
    ASSERT_NE(server.Port(), 0);
    const QString hanging =
        QStringLiteral(
            "Provider=MSDASQL;Connect Timeout=60;Extended Properties=\"Driver={PostgreSQL "
            "Unicode};Servername=127.0.0.1;Port=%1;Database=db;UID=u;PWD=p\"")
            .arg(server.Port());
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));

    // File > New > Connection String..., the string of a server that never
    // answers, OK, then Esc at the progress window.
    QMenu* fileMenu = nullptr;
    CConnectConnectionStringDlg* dialog = nullptr;
    bool bProgress = false;
    // Clicks the item of the open popup whose text is text, when there.
    const auto clickItem = [this](QString text)
    {
        return [this, text]
        {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return false;
            for (QAction* action : menu->actions())
                if (action->text() == text)
                {
                    x.Click(menu->mapToGlobal(menu->actionGeometry(action).center()));
                    return true;
                }
            return false;
        };
    };
    UserScript script;
    script
        .Then(
            QStringLiteral("a click on File"), [] { return true; },
            [&]
            {
                QMenuBar* bar = frame->menuBar();
                for (QAction* action : bar->actions())
                    if (action->text() == QStringLiteral("&File"))
                    {
                        fileMenu = action->menu();
                        x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                    }
            })
        .Then(QStringLiteral("File > New"), clickItem(QStringLiteral("&New")))
        .Then(QStringLiteral("File > New > Query with New Connection"),
              clickItem(QStringLiteral("&Query with New Connection")))
        .Then(
            QStringLiteral("File > New > Query with New Connection > Connection String..."),
            [&]
            {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->isVisible() &&
                       ClickMenuItem(menu, res::ID_NEW_QUERY_CONNECTION_STRING);
            })
        .Then(
            QStringLiteral("the connection string dialog, active"),
            [&]
            {
                dialog = qobject_cast<CConnectConnectionStringDlg*>(
                    QApplication::activeModalWidget());
                return dialog && XActive(dialog);
            },
            [&]
            {
                // What the user would paste.
                dialog->ConnectionStringEdit()->setPlainText(hanging);
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
                if (ok)
                    ClickAt(ok);
            })
        .Then(
            QStringLiteral("the progress window, active"),
            [&]
            {
                auto* progress =
                    qobject_cast<ADODB::OdbcConnectProgressDialog*>(QApplication::activeModalWidget());
                bProgress = progress && progress->isVisible() && XActive(progress);
                return bProgress;
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the progress window gone"),
              [&] { return !QApplication::activeModalWidget() && XActive(frame); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    EXPECT_TRUE(server.WaitForClient(0)) << "the driver never reached the server";
    EXPECT_EQ(frame->m_queryWindows.size(), 2U);
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }, kSettleMs))
        << "active: " << XActiveName().toStdString();
}

} // namespace
} // namespace displaytest
