// A batch of several statements on SQLite and on the throwaway PostgreSQL
// server runs one statement at a time; when one fails, double-clicking its
// error in the messages (and stepping to it with F4) selects that
// statement's line in the editor, not the batch's first line.
#include "editor/QryView.h"
#include "results/ResultView.h"
#include "tests/querywindow/ConnectTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QMouseEvent>

namespace
{
using testsupport::SettleEvents;

enum class Dbms
{
    Sqlite,
    Postgres
};

class FailedStatementTest : public testsupport::QueryWindowHost,
                            public ::testing::WithParamInterface<Dbms>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        if (GetParam() == Dbms::Postgres)
            OV_REQUIRE_PG_CLUSTER();
        QueryWindowHost::SetUp();
    }

    QString ConnectionString() const
    {
        if (GetParam() == Dbms::Sqlite)
            return QStringLiteral("DSN=OvFailedStatement");
        return QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
               testsupport::PgCluster::Shared().ConnectionString() + u'"';
    }

    // A double click, as the window system sends it, on the character at
    // nPos of the output text.
    static void DoubleClickAt(CResultView* view, long nPos)
    {
        CRichEditCtrl edit = view->GetRichEditCtrl();
        const QPointF point = QPointF(edit.PosFromChar(nPos)) + QPointF(2, 3);
        const QPointF global = view->viewport()->mapToGlobal(point);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        {
            const bool bUp = type == QEvent::MouseButtonRelease;
            QMouseEvent event(type, point, global, Qt::LeftButton,
                              bUp ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        }
        SettleEvents();
    }

    testsupport::ConnectOdbcFixture odbc{QStringLiteral("OvFailedStatement"), {}};
};

TEST_P(FailedStatementTest, GoingToTheErrorSelectsTheStatementThatFailed)
{
    CChildFrame* window = OpenWindowConnectingTo(ConnectionString());
    ASSERT_NE(window, nullptr);
    // Reaching the starting point again is told in the status bar.
    frame->m_bDisplayInfoMessages = 0;
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    CResultView* view = WindowStateOf(*window).m_pResultView;
    // Two statements share the first line; the one that fails stands on
    // the third, after a comment line.
    const QString sql = QStringLiteral("SELECT 1 AS a; SELECT 2 AS b;\n"
                                       "-- the next one fails\n"
                                       "  SELECT x FROM no_such_table_here;\n"
                                       "SELECT 4 AS d;");
    ASSERT_TRUE(Run(window, sql));
    QString messages;
    {
        CWindowLock lock(*window);
        messages = WindowStateOf(*window).m_strMessages;
    }
    ASSERT_TRUE(messages.contains(QStringLiteral("no_such_table_here"))) << messages.toStdString();
    window->ShowMessagesPane();
    SettleEvents();

    const QString failed = QStringLiteral("  SELECT x FROM no_such_table_here;");
    const QString output = view->GetRichEditCtrl().GetWindowText();
    const qsizetype nError = output.indexOf(QStringLiteral("no_such_table_here"));
    ASSERT_GE(nError, 0) << output.toStdString();

    QTextCursor start = editor->textCursor();
    start.setPosition(0);
    editor->setTextCursor(start);
    DoubleClickAt(view, static_cast<long>(nError) + 2);
    EXPECT_EQ(editor->textCursor().selectedText(), failed);

    // F4 steps to the same error and selects the same line.
    editor->setTextCursor(start);
    editor->setFocus();
    testsupport::PressKey(editor, Qt::Key_F4, Qt::NoModifier);
    SettleEvents();
    EXPECT_EQ(editor->textCursor().selectedText(), failed);
}

INSTANTIATE_TEST_SUITE_P(Dbms, FailedStatementTest, ::testing::Values(Dbms::Sqlite, Dbms::Postgres),
                         [](const ::testing::TestParamInfo<Dbms>& info)
                         { return info.param == Dbms::Sqlite ? "Sqlite" : "Postgres"; });
} // namespace
