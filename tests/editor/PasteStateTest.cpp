// Paste's state in the Edit menu follows the clipboard, and refreshing it
// when the program goes idle does not ask the window system each time:
// asking is a round trip to the X server, and with many windows busy the
// program goes idle many times a second.
#include "app/MainFrame.h"
#include "editor/QryView.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/Commands.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>

#include <functional>

namespace
{

bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class PasteStateTest : public testsupport::EditorWindowTest
{
protected:
    PasteStateTest() : testsupport::EditorWindowTest(QStringLiteral("pastestate")) {}

    void TearDown() override
    {
        QApplication::clipboard()->clear();
        testsupport::EditorWindowTest::TearDown();
    }

    // Refreshes the commands as going idle does, times times over; whether
    // Paste is enabled after it.
    bool RefreshPaste(int times)
    {
        for (int i = 0; i < times; ++i)
            frame->Commands().UpdateIdleActions();
        QAction* paste = frame->Commands().GetAction(ID_EDIT_PASTE);
        return paste && paste->isEnabled();
    }
};

TEST_F(PasteStateTest, PasteFollowsTheClipboardWithoutAskingAtEveryIdleTurn)
{
    CChildFrame* window = OpenWindow();
    ASSERT_NE(window, nullptr);
    CQryView* view = WindowStateOf(*window).m_pQryView;
    frame->activateWindow();
    view->setFocus();
    testsupport::Settle();

    const struct
    {
        const char* name;
        QString clipboard; // empty: cleared
        bool enabled;
    } cases[] = {
        {"nothing on the clipboard", QString(), false},
        {"text copied", QStringLiteral("SELECT 1"), true},
        {"cleared again", QString(), false},
        {"other text", QStringLiteral("Grüße"), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.clipboard.isEmpty())
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setText(c.clipboard);
        const long before = ui::ClipboardTextQueries();
        EXPECT_EQ(RefreshPaste(100), c.enabled);
        EXPECT_LE(ui::ClipboardTextQueries() - before, 1)
            << "the clipboard was asked at every refresh";
    }

    // Paste still takes what is there now.
    view->SetTextFromProgram(QString(), false);
    ASSERT_TRUE(RefreshPaste(1));
    frame->Commands().GetAction(ID_EDIT_PASTE)->trigger();
    EXPECT_TRUE(WaitFor([&] { return view->toPlainText() == QStringLiteral("Grüße"); }))
        << view->toPlainText().toStdString();
}

} // namespace
