// Tabs typed into the editor as the screen shows them: each reaches the next
// stop, four columns on, also where the text before it ends on a stop, so a
// line with tabs looks just as the line with the blanks they stand for (the
// pixels of both compared), and no tab shows as nothing. Runs under the
// machine's own fixed-pitch face and again under each face the set-up
// installs (tests/CMakeLists.txt).
#include "tests/display/DisplayTest.h"

#include "platform/registry/Profile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace displaytest
{
namespace
{
using TabStopDisplayTest = DisplayTest;

// The key that types ch on a plain keyboard, and its modifiers.
std::pair<int, Qt::KeyboardModifiers> KeyFor(QChar ch)
{
    if (ch == QLatin1Char('\t'))
        return {Qt::Key_Tab, Qt::NoModifier};
    if (ch == QLatin1Char('\n'))
        return {Qt::Key_Return, Qt::NoModifier};
    if (ch == QLatin1Char(' '))
        return {Qt::Key_Space, Qt::NoModifier};
    if (ch.isDigit())
        return {Qt::Key_0 + (ch.unicode() - u'0'), Qt::NoModifier};
    return {Qt::Key_A + (ch.toLower().unicode() - u'a'),
            ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier};
}

// The row of pixels of the viewport that block nBlock of the editor shows.
QImage BlockPixels(CQryView* editor, const QImage& viewport, int nBlock)
{
    QTextCursor cursor(editor->document()->findBlockByNumber(nBlock));
    const QRect caret = editor->cursorRect(cursor);
    return viewport.copy(QRect(0, caret.top(), viewport.width(), caret.height()))
        .convertToFormat(QImage::Format_RGB32);
}
} // namespace

TEST_F(TabStopDisplayTest, TypedTabsShowAsTheBlanksUpToTheNextStop)
{
    WriteProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Tab Size"), 4);
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    window->MDIActivate();
    CQryView* editor = Editor(window);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(window, editor); }));

    // Each line with tabs, then the same line with the blanks a tab of four
    // columns stands for there.
    const QStringList lines = {
        QStringLiteral("abcd\tX4"),         QStringLiteral("abcd    X4"),
        QStringLiteral("abcdefgh\tX8"),     QStringLiteral("abcdefgh    X8"),
        QStringLiteral("line\twith\ttabs"), QStringLiteral("line    with    tabs"),
        QStringLiteral("ab\tX\t\tY"),       QStringLiteral("ab  X       Y"),
    };
    const QString typed = lines.join(QLatin1Char('\n')) + QStringLiteral("\nend");
    UserScript script;
    script
        .Then(
            QStringLiteral("the lines typed"), [] { return true; },
            [&]
            {
                for (const QChar ch : typed)
                {
                    const auto [nKey, modifiers] = KeyFor(ch);
                    x.PressKey(nKey, modifiers);
                }
            })
        .Then(QStringLiteral("the text in the editor"),
              [&] { return editor->GetRichEditCtrl().GetWindowText() == typed; });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString() << "; the editor holds \""
                              << editor->GetRichEditCtrl().GetWindowText().toStdString() << "\"";

    const QImage viewport = editor->viewport()->grab().toImage();
    for (int n = 0; n < lines.size(); n += 2)
    {
        SCOPED_TRACE(lines[n].toStdString());
        // Where the layout puts each tab's end, against the blanks' line.
        const QTextLayout* tabbed = editor->document()->findBlockByNumber(n).layout();
        const QTextLayout* blanks = editor->document()->findBlockByNumber(n + 1).layout();
        ASSERT_TRUE(tabbed && blanks && tabbed->lineCount() == 1 && blanks->lineCount() == 1);
        const QTextLine tabLine = tabbed->lineAt(0);
        const QTextLine blankLine = blanks->lineAt(0);
        const qreal space = blankLine.cursorToX(1) - blankLine.cursorToX(0);
        int nColumn = 0;
        for (int i = 0; i < lines[n].size(); ++i)
        {
            if (lines[n][i] != QLatin1Char('\t'))
            {
                ++nColumn;
                continue;
            }
            const int nStop = (nColumn / 4 + 1) * 4;
            EXPECT_NEAR(tabLine.cursorToX(i + 1), blankLine.cursorToX(nStop), 0.05)
                << "the end of the tab at " << i;
            EXPECT_GE(tabLine.cursorToX(i + 1) - tabLine.cursorToX(i), space - 0.05)
                << "the tab at " << i << " is narrower than a blank";
            nColumn = nStop;
        }
        // What the screen shows of both lines.
        const QImage tabPixels = BlockPixels(editor, viewport, n);
        const QImage blankPixels = BlockPixels(editor, viewport, n + 1);
        ASSERT_FALSE(tabPixels.isNull());
        EXPECT_TRUE(tabPixels == blankPixels) << "the line with tabs does not look as the line "
                                                 "with blanks";
    }
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
}

} // namespace displaytest
