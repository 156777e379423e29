// A reconnect that succeeds shows the object explorer again, but the user
// did not choose it: the keys stay in the editor they were typed into (the
// letter typed next lands there, Ctrl+S then saves it), and the title's
// excerpt is what the editor holds, not "(New Query)" for a window that
// has run nothing yet. By F9 and by Reconnect All (Ctrl+Shift+F9).
#include "tests/display/DisplayTest.h"

#include "editor/QueryTitle.h"

#include <gtest/gtest.h>

#include <QEvent>

namespace displaytest
{
namespace
{
// Counts the times a widget was hidden: the explorer goes while a
// reconnect disconnects and comes back once it connected.
class HideCounter : public QObject
{
public:
    explicit HideCounter(QWidget* w) { w->installEventFilter(this); }
    int m_nHides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++m_nHides;
        return false;
    }
};

using ReconnectFocusTest = DisplayTest;

TEST_F(ReconnectFocusTest, KeysStayInTheEditorAndTheExcerptIsItsTextAfterAReconnect)
{
    CChildFrame* b = OpenSqliteWindowB();
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a && b);
    struct Case
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"F9", Qt::Key_F9, Qt::NoModifier},
        {"Reconnect All", Qt::Key_F9, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CQryView* editor = Editor(a);
        CSchemaView* explorer = Explorer(a);
        editor->setPlainText(QStringLiteral("select 'typed in A' as t"));
        a->GetActiveDocument()->SetModifiedFlag(FALSE);
        ClickAt(editor);
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
        editor->moveCursor(QTextCursor::End);

        HideCounter hides(explorer);
        x.PressKey(c.nKey, c.modifiers);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return hides.m_nHides > 0 && explorer->isVisible() && !a->IsDisconnected() &&
                       a->IsConnectedAndIdle() && QApplication::activeModalWidget() == nullptr;
            }))
            << RunState(a);
        EXPECT_TRUE(a->GetActiveDocument()->GetTitle().endsWith(
            QStringLiteral("(") + QueryTitleExcerpt(editor->toPlainText()) + QStringLiteral(")")))
            << a->GetActiveDocument()->GetTitle().toStdString();

        KeyReceiver receiver(Qt::Key_Y);
        x.PressKey(Qt::Key_Y, Qt::ShiftModifier);
        ASSERT_TRUE(WaitUntil([&] { return receiver.Receiver() != nullptr; }));
        EXPECT_EQ(receiver.Receiver(), editor)
            << "the Y went to " << receiver.Receiver()->metaObject()->className();
        EXPECT_TRUE(WaitUntil([&] { return editor->toPlainText().endsWith(QLatin1Char('Y')); },
                              kSettleMs))
            << editor->toPlainText().toStdString();
        EXPECT_EQ(ActiveQueryWindow(), a);
    }
    Editor(a)->document()->setModified(false);
    a->GetActiveDocument()->SetModifiedFlag(FALSE);
}

} // namespace
} // namespace displaytest
