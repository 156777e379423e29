// A line of the messages text longer than 1,000 characters, which the
// results pane shows cut into display lines, selected with the mouse: the
// X primary selection that another program pastes with its middle button
// holds the text as it is, as Ctrl+C gives it, with no line end where the
// line was cut for display.
#include "tests/display/DisplayTest.h"

#include "results/ResultView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QProcess>
#include <QStandardPaths>

namespace displaytest
{
namespace
{
using PaneSelectionTest = DisplayTest;

// What xclip reads of a selection ("primary" or "clipboard") as UTF-8.
QString ReadWithXclip(const QString& selection)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                 QStringLiteral("-t"), QStringLiteral("UTF8_STRING")});
    if (!WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }) ||
        xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
    {
        xclip.kill();
        xclip.waitForFinished();
        return QStringLiteral("<failed>");
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

TEST_F(PaneSelectionTest, AMouseSelectionOverACutHoldsTheTextAsItIs)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    QString line;
    for (int i = 0; line.size() < 1500; ++i)
        line += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    const QString head = QStringLiteral("start\n");
    {
        CWindowLock lock(*a);
        WindowStateOf(*a).m_strMessages = head + line + QStringLiteral("\nend");
    }
    if (!WindowStateOf(*a).m_bOutputVisible)
        a->OnToggleOutput();
    a->ShowMessagesPane();
    CResultView* pane = WindowStateOf(*a).m_pResultView;
    CRichEditCtrl edit = pane->GetRichEditCtrl();
    edit.FinishAppend();
    pane->GetRichEditCtrl().SetWordWrap(false);
    ASSERT_TRUE(WaitUntil([&] { return pane->isVisible() && edit.GetTextLength() > 0; }));
    ASSERT_GT(edit.GetTextLength(), edit.GetWindowText().size()) << "the line is shown cut";
    edit.SetSel(0, 0);
    edit.ScrollCaret();

    // From the line's first character to the fourth of its second display
    // line: 1,003 characters of the text.
    const long nFrom = static_cast<long>(head.size());
    const long nTo = nFrom + 1000 + 1 + 3;
    ASSERT_EQ(edit.GetTextRange(nFrom, nTo), line.left(1003));
    QWidget* viewport = pane->viewport();
    const auto pointOf = [&](long nPos)
    { return viewport->mapToGlobal(edit.PosFromChar(nPos) + QPoint(1, 4)); };
    ASSERT_TRUE(viewport->rect().contains(viewport->mapFromGlobal(pointOf(nTo))));
    x.Drag(pointOf(nFrom), pointOf(nTo));
    ASSERT_TRUE(WaitUntil([&] { return edit.GetSelText() == line.left(1003); }))
        << "selected: " << edit.GetSelText().size() << " characters";
    EXPECT_EQ(ReadWithXclip(QStringLiteral("primary")), line.left(1003));

    // Ctrl+C gives the same.
    QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, pane); })) << XActiveName().toStdString();
    x.PressKey(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [] { return QGuiApplication::clipboard()->text() != QStringLiteral("before the copy"); }));
    EXPECT_EQ(ReadWithXclip(QStringLiteral("clipboard")), line.left(1003));
}
} // namespace
} // namespace displaytest
