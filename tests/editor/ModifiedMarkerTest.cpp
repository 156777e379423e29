// The "*" after a query window's name and the save question of its Close
// go together: a change the user made shows "*" and Close asks about it,
// also after Undo brought the saved text back; a command that changed no
// character (Decrease Indent or Uncomment Selection on lines without
// indent or comment) shows no "*", leaves no Undo step and Close asks
// nothing. Commands are chosen from the Edit menu, keys go to the editor.
#include "app/MainFrame.h"
#include "common/CommandIds.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include <functional>

namespace
{
using testsupport::PressKey;
using testsupport::Settle;

class ModifiedMarkerTest : public testsupport::EditorWindowTest
{
protected:
    ModifiedMarkerTest() : testsupport::EditorWindowTest(QStringLiteral("marker")) {}

public:
    // Chooses the item of command nID from the main window's menu named
    // menu, as the user does; false when it is missing or greyed.
    bool Choose(const QString& menu, UINT nID)
    {
        QMenu* top = frame->GetFrameMenu(menu);
        QAction* item = top ? testsupport::FindCommandItem(top, nID) : nullptr;
        if (!item)
            return false;
        frame->Commands().UpdateMenu(top);
        for (QAction* action : top->actions())
            if (action->menu())
                frame->Commands().UpdateMenu(action->menu());
        if (!item->isEnabled())
            return false;
        item->trigger();
        Settle();
        return true;
    }
};

TEST_F(ModifiedMarkerTest, TheNamesStarShowsExactlyWhenCloseAsksAboutTheText)
{
    struct Case
    {
        const char* name;
        std::function<void(ModifiedMarkerTest&, CQryView*)> act;
        bool bChanged; // "*" shown, and Close asks
    };
    const auto choose = [](UINT nID)
    {
        return [nID](ModifiedMarkerTest& test, CQryView* view)
        {
            view->selectAll();
            EXPECT_TRUE(test.Choose(QStringLiteral("&Edit"), nID)) << nID;
        };
    };
    const Case cases[] = {
        {"a character typed",
         [](ModifiedMarkerTest&, CQryView* view)
         { testsupport::TypeKeys(view, QStringLiteral("x")); },
         true},
        {"a character typed, then Ctrl+Z",
         [](ModifiedMarkerTest&, CQryView* view)
         {
             testsupport::TypeKeys(view, QStringLiteral("x"));
             PressKey(view, Qt::Key_Z, Qt::ControlModifier);
         },
         true},
        {"Increase Indent", choose(ID_INCREASE_INDENT), true},
        {"Decrease Indent on lines without indent", choose(ID_DECREASE_INDENT), false},
        {"Uncomment Selection on lines without comment", choose(ID_UNCOMMENT_SELECTION), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenWindow();
        ASSERT_NE(window, nullptr);
        CQryView* view = WindowStateOf(*window).m_pQryView;
        COrvaneDoc* doc = Doc(window);
        frame->activateWindow();
        view->setFocus();
        view->SetTextFromProgram(QStringLiteral("select 1\nfrom t"), false);
        view->moveCursor(QTextCursor::End);
        Settle();
        ASSERT_FALSE(doc->GetTitle().contains(QLatin1Char('*'))) << doc->GetTitle().toStdString();

        c.act(*this, view);
        Settle();
        const QString title = doc->GetTitle();
        EXPECT_EQ(title.contains(QLatin1Char('*')), c.bChanged) << title.toStdString();
        if (!c.bChanged)
        {
            EXPECT_EQ(view->toPlainText(), QStringLiteral("select 1\nfrom t"));
            EXPECT_FALSE(view->document()->isUndoAvailable()) << "an Undo step of no change";
        }

        // File > Close: a question about the text comes exactly when "*"
        // shows; Cancel keeps the window.
        QStringList questions;
        QPointer<CChildFrame> alive(window);
        {
            testsupport::ModalAnswererScope answers(
                [&](const ui::ModalRequest& request)
                {
                    questions << request.text;
                    return IDCANCEL;
                });
            ASSERT_TRUE(Choose(QStringLiteral("&File"), res::ID_CLOSE_WINDOW_AND_CONNECTION));
        }
        EXPECT_EQ(questions.size(), c.bChanged ? 1 : 0) << questions.join(u'|').toStdString();
        if (c.bChanged && !questions.isEmpty())
        {
            EXPECT_TRUE(questions.front().startsWith(QStringLiteral("Save changes to:")))
                << questions.front().toStdString();
        }
        if (alive)
        {
            EXPECT_TRUE(c.bChanged) << "the window stays only when Cancel kept it";
            doc->SetModifiedFlag(FALSE);
            EXPECT_FALSE(doc->GetTitle().contains(QLatin1Char('*')));
            window->close();
            Settle();
        }
    }
}

} // namespace
