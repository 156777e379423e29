// The active query window after dialogs: a dialog that closes gives
// activation back to the window and pane it came from, never to another
// query window, so the next key runs what the user was looking at; a
// dialog that opens a new window leaves the user in the new one.
#include "tests/display/DisplayTest.h"

#include "common/CommandIds.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/registry/Profile.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/HoldingProxy.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/SilentServer.h"

#include "tests/display/DisplayOdbc.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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

    // The window the window area holds current, also while a dialog or a
    // sheet has the activation.
    CChildFrame* CurrentQueryWindow() const
    {
        QMdiSubWindow* sub = frame->m_wndMDIClient->currentSubWindow();
        return sub ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
    }

    // Adds the steps of File > New > Query with New Connection > Connection
    // String... by mouse, up to the dialog, active, in dialog.
    void OpenConnectionStringDialog(UserScript& script, CConnectConnectionStringDlg*& dialog)
    {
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
        script
            .Then(
                QStringLiteral("a click on File"), [] { return true; },
                [this]
                {
                    QMenuBar* bar = frame->menuBar();
                    for (QAction* action : bar->actions())
                        if (action->text() == QStringLiteral("&File"))
                            x.Click(bar->mapToGlobal(bar->actionGeometry(action).center()));
                })
            .Then(QStringLiteral("File > New"), clickItem(QStringLiteral("&New")))
            .Then(QStringLiteral("File > New > Query with New Connection"),
                  clickItem(QStringLiteral("&Query with New Connection")))
            .Then(QStringLiteral("File > New > Query with New Connection > Connection String..."),
                  [this]
                  {
                      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                      return menu && menu->isVisible() &&
                             ClickMenuItem(menu, res::ID_NEW_QUERY_CONNECTION_STRING);
                  })
            .Then(QStringLiteral("the connection string dialog, active"),
                  [this, &dialog]
                  {
                      dialog = qobject_cast<CConnectConnectionStringDlg*>(
                          QApplication::activeModalWidget());
                      return dialog && XActive(dialog);
                  });
    }

    // Puts text in the dialog's connection string, as a user pastes it, and
    // clicks OK.
    void PasteAndOk(CConnectConnectionStringDlg* dialog, const QString& text)
    {
        dialog->ConnectionStringEdit()->setPlainText(text);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
        if (ok)
            ClickAt(ok);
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
    // What the main window shows behind the sheet.
    CChildFrame* behind = nullptr;
    QString caption;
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
            [&]
            {
                behind = CurrentQueryWindow();
                caption = frame->windowTitle();
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the sheet closed and the main window active"),
              [&] { return !sheet->isVisible() && XActive(frame); });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    // The sheet, the first of this main window, shows over B, the window
    // its table is in, and the caption names B.
    EXPECT_EQ(behind, b) << (behind == a ? "A" : "no window") << " in front behind the sheet";
    const QString titleB = b->GetMDISubWindow()->windowTitle();
    EXPECT_TRUE(caption.contains(titleB))
        << caption.toStdString() << " does not name " << titleB.toStdString();

    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, view); }, kSettleMs))
        << RunState(b);
    EXPECT_EQ(RunByF5({a, b}), b) << RunState(b);
}

// Also when the server is slow to log in: the switch's connect then shows
// its progress window, and while the window's panes are rebuilt behind it
// the window area makes another window active for a moment; the window
// brought back after that keeps the keys in its selector, not in the pane
// it last had them in.
TEST_F(ActivationTest, DatabaseSwitchAnsweredYesLeavesTheSwitchingWindowActive)
{
    OV_REQUIRE_PG_CLUSTER();
    QString error;
    // A database to switch to; one left by an earlier run of the process is as good.
    if (!RunOnPgCluster(QStringLiteral("create database ovdisplay_other"), error))
    {
        ASSERT_TRUE(error.contains(QStringLiteral("already exists"))) << error.toStdString();
    }
    ASSERT_TRUE(RunOnPgCluster(QStringLiteral("create table if not exists bravo(n integer)"), error))
        << error.toStdString();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::Shared();
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("pgslow"));
    // Passes everything; it only delays the logins it is told to.
    testsupport::HoldingProxy proxy(
        folder, cluster.Port(),
        cluster.ServerSocket(),
        QByteArray("a query never sent"), false);
    ASSERT_TRUE(proxy.Listening());
    const QString throughProxy =
        cluster.AdoConnectionStringAt(folder);

    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    for (const bool slow : {false, true})
    {
        SCOPED_TRACE(slow ? "a server slow to log in" : "a server that answers at once");
        CChildFrame* b = slow ? ShowWindow(OpenWindowConnectingTo(throughProxy), QStringLiteral("B"))
                              : OpenPgWindowB();
        ASSERT_TRUE(b);
        QComboBox* combo = &WindowStateOf(*b).m_wndCatalogCombo;
        ASSERT_TRUE(combo->isVisible());
        if (slow)
            proxy.AnswerAfter(800);
        bool progressShown = false;
        const QMetaObject::Connection watch =
            QObject::connect(qApp, &QApplication::focusChanged,
                             [&]
                             {
                                 if (qobject_cast<ADODB::OdbcConnectProgressDialog*>(
                                         QApplication::activeWindow()))
                                     progressShown = true;
                             });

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
                             WindowStateOf(*b).m_strCurrentCatalog ==
                                 QStringLiteral("ovdisplay_other");
                  });
        const bool ran = script.Run();
        QObject::disconnect(watch);
        proxy.AnswerAfter(0);
        ASSERT_TRUE(ran) << script.Failed().toStdString();
        if (slow)
        {
            EXPECT_TRUE(progressShown) << "the connect's progress window never came";
        }

        EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, combo); }, kSettleMs)) << RunState(b);
        EXPECT_EQ(RunByF5({a, b}), b) << RunState(b);
    }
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
        << RunState(b);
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
        << RunState(b);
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
    CConnectConnectionStringDlg* dialog = nullptr;
    bool bProgress = false;
    UserScript script;
    OpenConnectionStringDialog(script, dialog);
    script
        .Then(
            QStringLiteral("the string pasted and OK clicked"), [] { return true; },
            [&] { PasteAndOk(dialog, hanging); })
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
        << RunState(b);
}

// A window opened from a typed connection string comes to the front, and
// the keys go to its editor, not to the window the user was in.
TEST_F(ActivationTest, ConnectionStringWindowOpensInFrontWithTheKeysInItsEditor)
{
    OV_REQUIRE_PG_CLUSTER();
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));

    CConnectConnectionStringDlg* dialog = nullptr;
    UserScript script;
    OpenConnectionStringDialog(script, dialog);
    script
        .Then(
            QStringLiteral("the string pasted and OK clicked"), [] { return true; },
            [&] { PasteAndOk(dialog, testsupport::PgAdoConnectionString()); })
        .Then(QStringLiteral("the new window made and the dialog gone"), [&]
              { return !QApplication::activeModalWidget() && frame->m_queryWindows.size() == 3; });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    CChildFrame* made = frame->m_queryWindows.back();
    ASSERT_TRUE(made != a && made != b);
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(made, Editor(made)); }, kSettleMs))
        << "active: " << XActiveName().toStdString() << "; "
        << (ActiveQueryWindow() == b   ? "the old window"
            : ActiveQueryWindow() == a ? "the first window"
                                       : "the new window")
        << " active in the window area";

    // The next key types into the new window.
    x.PressKey(Qt::Key_Q);
    EXPECT_TRUE(WaitUntil([&] { return Editor(made)->toPlainText() == QStringLiteral("q"); }))
        << "new: \"" << Editor(made)->toPlainText().toStdString() << "\"; old: \""
        << Editor(b)->toPlainText().toStdString() << "\"";
}

// A dialog during which the window area's current window changed (a window
// made and closed again) gives the activation back to the window the user
// was in, with the focus where it was, at once when it closes: the code that
// follows a dialog acts on that window.
TEST_F(ActivationTest, WindowMadeAndClosedDuringADialogLeavesTheUsersWindowActive)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    ClickAt(Explorer(b)->viewport());
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Explorer(b)); }));

    QDialog dialog(frame);
    dialog.setWindowTitle(QStringLiteral("A dialog"));
    dialog.resize(320, 120);
    CChildFrame* during = nullptr;
    CChildFrame* after = nullptr;
    bool bReturned = false;
    UserScript script;
    script
        .Then(
            QStringLiteral("a dialog"), [] { return true; },
            [&]
            {
                // Shown from the event loop, as a command shows it; the
                // script's steps go on inside its loop.
                QTimer::singleShot(0, &dialog,
                                   [&]
                                   {
                                       ui::RunDialogModal(dialog, QStringLiteral("QDialog"),
                                                          dialog.windowTitle());
                                       after = CurrentQueryWindow();
                                       bReturned = true;
                                   });
            })
        .Then(
            QStringLiteral("the dialog, active"), [&] { return XActive(&dialog); },
            [&]
            {
                if (CChildFrame* made = OpenDisconnectedWindow())
                    made->SendMessage(WM_CLOSE);
            })
        .Then(
            QStringLiteral("the window made and closed"),
            [&] { return frame->m_queryWindows.size() == 2; },
            [&]
            {
                during = CurrentQueryWindow();
                x.PressKey(Qt::Key_Escape);
            })
        .Then(QStringLiteral("the dialog closed"), [&] { return bReturned; });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    ASSERT_NE(during, b) << "the window area kept B current: nothing to restore";

    EXPECT_EQ(after, b) << (after == a ? "A" : "another window") << " current after the dialog";
    EXPECT_TRUE(WaitUntil([&] { return ActiveIn(b, Explorer(b)); }, kSettleMs))
        << RunState(b);
}

} // namespace
} // namespace displaytest
