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
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>

namespace
{
void Settle()
{
    for (int i = 0; i < 5; ++i)
    {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRegistryKey("Velkora");
        SetProfileName(QString::fromLatin1(kProductTitle));
        WriteProfileString("Options", std::optional<QString>(), std::optional<QString>());
        app.m_pDocTemplate = CreateQueryDocTemplate();
        frame = new CMainFrame();
        ASSERT_TRUE(frame->LoadFrame(res::IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        frame->resize(1200, 800);
        frame->show();
        Settle();
        folder = testsupport::MakeTempFolder(QStringLiteral("editor"));
    }

    void TearDown() override
    {
        for (CChildFrame* window : frame->m_queryWindows)
            if (auto* pDoc = Doc(window))
                pDoc->SetModifiedFlag(FALSE);
        delete frame;
        Settle();
    }

    CChildFrame* OpenWindow(const QString& file = QString())
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), file, QString(), TRUE);
        Settle();
        return window;
    }

    static COrvaneDoc* Doc(CChildFrame* window)
    {
        return window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
    }

    static void Type(CQryView* view, const QString& text)
    {
        for (const QChar ch : text)
        {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(view, &press);
        }
    }

    static void Press(CQryView* view, int key, Qt::KeyboardModifiers modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &press);
    }

    QString File(const QString& name) const { return folder + QLatin1Char('/') + name; }

    // The windows here are disconnected, and their titles begin with the
    // caption that says so.
    static inline const QString kCaption = QStringLiteral("[Disconnected] - ");

    CMainApp app;
    CMainFrame* frame = nullptr;
    QString folder;
};
} // namespace

TEST_F(EditorWindowTest, TheCaretPositionIsShownInTheWindowsStatusBar)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->SetTextFromProgram(QStringLiteral("SELECT\n  a\n"), false);
    WindowStateOf(*window).m_pQryView->GetRichEditCtrl().SetSel(10, 10);
    EXPECT_EQ(WindowStateOf(*window).m_strLineCol, QStringLiteral("Ln 2, Col 4"));
}

TEST_F(EditorWindowTest, InABatchRunALoadFailureGoesToTheBatchLogAndEndsTheRun)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    const QString logPath = File(QStringLiteral("batch.log"));
    app.m_fileBatchLog.setFileName(logPath);
    ASSERT_TRUE(app.m_fileBatchLog.open(QIODevice::WriteOnly));
    app.m_bBatchLogOpen = 1;
    const QString missing = File(QStringLiteral("absent.sql"));
    EXPECT_FALSE(COrvaneDoc::LoadFile(missing, Doc(window), TRUE)); // no message box
    app.m_fileBatchLog.close();
    app.m_bBatchLogOpen = 0;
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
    Type(WindowStateOf(*window).m_pQryView, QStringLiteral("SELECT 2"));
    {
        testsupport::ScopedModalScript script({IDCANCEL});
        window->PostMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(script.Requests().size(), 1u);
    }
    EXPECT_EQ(frame->m_queryWindows.size(), 1u);
    {
        testsupport::ScopedModalScript script({IDNO});
        window->PostMessage(WM_CLOSE);
        Settle();
        EXPECT_EQ(script.Requests().size(), 1u);
    }
    EXPECT_TRUE(frame->m_queryWindows.empty());
}
