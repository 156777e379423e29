// The lane's clicks as a user makes them: a click where the last one was
// is a click of its own however soon it comes (the first click of a test
// comes soon after the last one of the test before, at the same place of a
// window laid out the same), so it places the caret and F5 runs the whole
// text; two clicks meant as one double-click select a word.
#include "tests/display/DisplayTest.h"

#include "results/MSHFlexGrid.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTextCursor>

namespace displaytest
{
namespace
{
// Counts the clicks that reached a widget: the releases of a button.
class ReleaseCount : public QObject
{
public:
    explicit ReleaseCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            ++n;
        return false;
    }
    int n = 0;
};

class ClickTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
        b = OpenSqliteWindowB();
        ASSERT_TRUE(b);
        Editor(b)->setPlainText(QStringLiteral("select 'whole text' as w"));
        b->GetActiveDocument()->SetModifiedFlag(FALSE);
    }

    CChildFrame* b = nullptr;
};

TEST_F(ClickTest, AClickWhereTheLastOneWasPlacesTheCaretAndF5RunsTheWholeText)
{
    CQryView* editor = Editor(b);
    ReleaseCount clicks(editor->viewport());
    ClickAt(editor);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return clicks.n == 2 && ActiveIn(b, editor); }));
    EXPECT_FALSE(editor->textCursor().hasSelection())
        << editor->textCursor().selectedText().toStdString();

    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return !WindowStateOf(*b).m_bRunning && (!WindowStateOf(*b).m_gridList.empty() ||
                                                     !testsupport::WindowMessages(b).isEmpty());
        }))
        << RunState(b);
    ASSERT_EQ(WindowStateOf(*b).m_gridList.size(), 1u) << RunState(b);
    EXPECT_EQ(WindowStateOf(*b).m_gridList[0]->GetControl()->GetTextMatrix(1, 1),
              QStringLiteral("whole text"));
}

TEST_F(ClickTest, ADoubleClickOnAWordSelectsIt)
{
    CQryView* editor = Editor(b);
    ReleaseCount clicks(editor->viewport());
    QTextCursor inSelect(editor->document());
    inSelect.setPosition(3);
    const QRect at = editor->cursorRect(inSelect);
    x.DoubleClick(editor->viewport()->mapToGlobal(at.center()));
    ASSERT_TRUE(WaitUntil([&] { return clicks.n == 2 && ActiveIn(b, editor); }));
    EXPECT_EQ(editor->textCursor().selectedText().toStdString(), "select");
}

} // namespace
} // namespace displaytest
