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

#include <QFile>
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
    // Two statements share the first line; the one that fails stands after
    // comment lines, more of them than it has characters.
    const QString sql = QStringLiteral("SELECT 1 AS a; SELECT 2 AS b;\n") +
                        QStringLiteral("--\n").repeated(40) +
                        QStringLiteral("-- the next one fails\n"
                                       "  SELECT x FROM no_such_table_here;\n"
                                       "SELECT 4 AS d;");
    const QString failed = QStringLiteral("  SELECT x FROM no_such_table_here;");
    // A script file whose lines end with CR LF goes to the server with those
    // line ends, two characters each where the editor counts one: the error
    // still points at the failed statement, not a character further on for
    // each line before it.
    for (const bool bCrLfFile : {false, true})
    {
        SCOPED_TRACE(bCrLfFile ? "a script file with CR LF line ends" : "a typed text");
        CChildFrame* window = nullptr;
        if (bCrLfFile)
        {
            const QString path = testsupport::MakeTempFolder(QStringLiteral("failedcrlf")) +
                                 QStringLiteral("/crlf.sql");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QString(sql).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
            file.close();
            testsupport::ScopedModalScript noDialog({});
            window = frame->CreateQueryWindow(ConnectionString(), path);
            SettleEvents();
            ASSERT_NE(window, nullptr);
            ASSERT_EQ(WindowStateOf(*window).m_pQryView->toPlainText(), sql);
            window->OnExecuteQuery();
            ASSERT_TRUE(WaitForEnd(window, 30000));
        }
        else
        {
            window = OpenWindowConnectingTo(ConnectionString());
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(Run(window, sql));
        }
        // Reaching the starting point again is told in the status bar.
        frame->m_bDisplayInfoMessages = 0;
        CQryView* editor = WindowStateOf(*window).m_pQryView;
        CResultView* view = WindowStateOf(*window).m_pResultView;
        QString messages;
        {
            CWindowLock lock(*window);
            messages = WindowStateOf(*window).m_strMessages;
        }
        ASSERT_TRUE(messages.contains(QStringLiteral("no_such_table_here")))
            << messages.toStdString();
        window->ShowMessagesPane();
        SettleEvents();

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
}

INSTANTIATE_TEST_SUITE_P(Dbms, FailedStatementTest, ::testing::Values(Dbms::Sqlite, Dbms::Postgres),
                         [](const ::testing::TestParamInfo<Dbms>& info)
                         { return info.param == Dbms::Sqlite ? "Sqlite" : "Postgres"; });
} // namespace
