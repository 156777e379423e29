// The editor in a real query window, where the window or the program is
// what is tested: the caret's place in the window's status bar, a load
// failure in a command-line batch run, and the save prompt when the window
// closes.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

namespace
{
using testsupport::Press;
using testsupport::ReadBytes;
using testsupport::Settle;
using testsupport::Type;

// Runs the editor inside query windows of a real main frame and checks what the window, the frame
// or the program did, through their members, since no fake records it here. Each test opens its
// own disconnected window. Closing is posted and not called, so events must be settled before the
// result is read. The base teardown marks the documents of windows still open as unmodified, so
// they close without a prompt.
class EditorWindowTest : public testsupport::EditorWindowTest
{
protected:
    EditorWindowTest() : testsupport::EditorWindowTest(QStringLiteral("editor")) {}
};
} // namespace

TEST_F(EditorWindowTest, TheCaretPositionIsShownInTheWindowsStatusBar)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // The second line starts at offset 7, after SELECT and its line break. Offset 10 lies just
    // behind the a, and 10 - 7 + 1 gives column 4.
    WindowStateOf(*window).m_pQryView->SetTextFromProgram(QStringLiteral("SELECT\n  a\n"), false);
    WindowStateOf(*window).m_pQryView->GetRichEditCtrl().SetSel(10, 10);
    EXPECT_EQ(WindowStateOf(*window).m_strLineCol, QStringLiteral("Ln 2, Col 4"));
}

TEST_F(EditorWindowTest, InABatchRunALoadFailureGoesToTheBatchLogAndEndsTheRun)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString logPath = File(QStringLiteral("batch.log"));
    // Opens the log by hand in place of a command-line start. File and flag are set together here
    // and reset together below.
    app.m_fileBatchLog.setFileName(logPath);
    ASSERT_TRUE(app.m_fileBatchLog.open(QIODevice::WriteOnly));
    app.m_bBatchLogOpen = 1;
    const QString missing = File(QStringLiteral("absent.sql"));
    EXPECT_FALSE(COrvaneDoc::LoadFile(missing, Doc(window), TRUE)); // no message box
    // Closing writes out buffered text, so it must come before the file is read back.
    app.m_fileBatchLog.close();
    app.m_bBatchLogOpen = 0;
    // The log gets a heading and a blank line at the end, and the line break inside the message is
    // written as CR LF.
    EXPECT_EQ(ReadBytes(logPath),
              (QStringLiteral("[Exception(s)]\r\n'%1'\r\nCannot open file. File not found.\r\n\r\n")
                   .arg(missing))
                  .toUtf8());
    EXPECT_TRUE(frame->m_bClosePosted);
}

TEST_F(EditorWindowTest, ClosingTheWindowAsksFirstAndCancelKeepsItOpen)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    // Typed as key presses so that the document counts as modified; otherwise closing would ask
    // nothing.
    Type(WindowStateOf(*window).m_pQryView, QStringLiteral("SELECT 2"));
    {
        testsupport::ScopedModalScript script({IDCANCEL});
        window->PostMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(script.Requests().size(), 1u);
    }
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
    {
        // The second prompt shows that the cancel left the document modified. Answering No then
        // closes the window without saving.
        testsupport::ScopedModalScript script({IDNO});
        window->PostMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(script.Requests().size(), 1u);
    }
    EXPECT_TRUE(frame->m_queryWindows.empty());
}
