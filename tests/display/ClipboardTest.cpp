// Another program pasting what a grid copy put on the clipboard: xclip
// reads it on the lane's X server, asking for each target programs ask
// for, and gets the grid's text in that target's encoding, byte for byte.
#include "tests/display/DisplayTest.h"

#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTextCursor>

namespace displaytest
{
namespace
{
using ClipboardTest = DisplayTest;

// What xclip gets for target from the clipboard or the primary selection
// (what a middle click pastes), read while this program's event loop runs
// to hand the data over; "<failed>" when xclip failed.
QByteArray ReadWithXclip(const QString& target,
                         const QString& selection = QStringLiteral("clipboard"))
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          selection, QStringLiteral("-t"), target});
    if (!WaitUntil([&] { return xclip.state() == QProcess::NotRunning; }) ||
        xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
    {
        xclip.kill();
        xclip.waitForFinished();
        return QByteArrayLiteral("<failed>");
    }
    return xclip.readAllStandardOutput();
}

TEST_F(ClipboardTest, AnotherProgramPastesTheGridCopyInTheEncodingItAsksFor)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    struct Case
    {
        const char* name;
        const char* sql;
        bool bHtml;        // Copy in HTML Format from the grid's menu, else Ctrl+A, Ctrl+C
        QByteArray utf8;   // UTF8_STRING and text/plain (and text/html after an HTML copy)
        QByteArray latin1; // STRING: ISO 8859-1, '?' for what it cannot hold
    };
    const Case cases[] = {
        {"one plain cell", "select 'plain' as c", false, "plain", "plain"},
        {"rows, a NULL and Latin-1 letters",
         "select 'Gr\u00fc\u00dfe' as a, 1 as b union all select 'x y', null", false,
         "Gr\xc3\xbc\xc3\x9f"
         "e\t1\r\nx y\t",
         "Gr\xfc\xdf"
         "e\t1\r\nx y\t"},
        {"beyond Latin-1", "select 'z\u20ac' as e, '\u65e5\u672c' as j, 'a\u0100' as s", false,
         "z\xe2\x82\xac\t\xe6\x97\xa5\xe6\x9c\xac\ta\xc4\x80", "z?\t??\ta?"},
        {"HTML", "select 'Gr\u00fc\u00dfe <b>' as a", true,
         "<TABLE BORDER=1>\r\n<TR>\r\n<TH align=\"left\">a</TH>\r\n</TR>\r\n<TR>\r\n"
         "<TD valign=\"top\">Gr\xc3\xbc\xc3\x9f"
         "e &lt;b&gt;</TD>\r\n</TR>\r\n</TABLE>",
         "<TABLE BORDER=1>\r\n<TR>\r\n<TH align=\"left\">a</TH>\r\n</TR>\r\n<TR>\r\n"
         "<TD valign=\"top\">Gr\xfc\xdf"
         "e &lt;b&gt;</TD>\r\n</TR>\r\n</TABLE>"},
    };
    // The grid of the case before, which the next run takes down: until it
    // is gone, the window still shows the results of that case.
    QPointer<CMSHFlexGridCtrl> previous;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor(a)->setPlainText(QString::fromUtf8(c.sql));
        ClickAt(Editor(a));
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); }));
        x.PressKey(Qt::Key_F5);
        ASSERT_TRUE(WaitUntil(
            [&] {
                return !previous && !WindowStateOf(*a).m_gridList.empty() &&
                       !WindowStateOf(*a).m_bRunning;
            }))
            << RunState(a);
        CMSHFlexGridCtrl* grid = WindowStateOf(*a).m_gridList[0]->GetControl();
        previous = grid;
        ASSERT_TRUE(WaitUntil([&] { return grid->isVisible(); }));
        QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
        const auto copied = []
        {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && data->text() != QStringLiteral("before the copy");
        };

        QTableView* cells = grid->View();
        const QRect cell = cells->visualRect(cells->model()->index(1, 1));
        ClickAt(cells->viewport(), cell);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                return QApplication::focusWidget() &&
                       grid->isAncestorOf(QApplication::focusWidget()) && XActive(frame);
            }));
        if (c.bHtml)
        {
            UserScript script;
            script
                .Then(
                    QStringLiteral("right-click on the cell"), [] { return true; },
                    [&] { ClickAt(cells->viewport(), cell, 3); })
                .Then(
                    QStringLiteral("the grid's popup menu"),
                    []
                    { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
                    [&] {
                        ClickMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                                      ID_COPY_HTML);
                    })
                .Then(QStringLiteral("the popup menu closed"),
                      [] { return QApplication::activePopupWidget() == nullptr; });
            ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
        }
        else
        {
            x.PressKey(Qt::Key_A, Qt::ControlModifier);
            x.PressKey(Qt::Key_C, Qt::ControlModifier);
        }
        ASSERT_TRUE(WaitUntil(copied));

        EXPECT_EQ(ReadWithXclip(QStringLiteral("UTF8_STRING")), c.utf8);
        EXPECT_EQ(ReadWithXclip(QStringLiteral("text/plain")), c.utf8);
        EXPECT_EQ(ReadWithXclip(QStringLiteral("STRING")), c.latin1);
        if (c.bHtml)
        {
            EXPECT_EQ(ReadWithXclip(QStringLiteral("text/html")), c.utf8);
        }
    }
}
// A double click on a word of the text results selects it, and the word is
// then what a middle click pastes in another program, as with any text
// selected by the mouse.
TEST_F(ClipboardTest, ADoubleClickedWordOfTheTextResultsIsThePrimarySelection)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CChildFrameState& state = WindowStateOf(*a);
    ClickAt(Editor(a));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, Editor(a)); })) << RunState(a);
    // Results in text by the key; its warning is not what is tried here.
    state.m_bResultsInTextWarning = 0;
    x.PressKey(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return state.m_bResultsInText != 0; }));
    Editor(a)->setPlainText(QStringLiteral("select 'firstword secondword thirdword' as c"));
    x.PressKey(Qt::Key_F5);
    CResultView* pane = state.m_pResultView;
    const QString word = QStringLiteral("secondword");
    ASSERT_TRUE(WaitUntil(
        [&]
        { return !state.m_bRunning && pane->toPlainText().contains(word) && pane->isVisible(); }))
        << RunState(a);
    // What a middle click pasted before: a selection made earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("the previous selection"),
                                          QClipboard::Selection);
    ASSERT_EQ(ReadWithXclip(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")),
              QByteArray("the previous selection"));

    // The middle of the word's second letter, where the user points.
    QTextCursor at(pane->document());
    at.setPosition(int(pane->toPlainText().indexOf(word)) + 1);
    const QPoint point = pane->cursorRect(at).center() + QPoint(2, 0);
    x.DoubleClick(pane->viewport()->mapToGlobal(point));
    ASSERT_TRUE(WaitUntil([&] { return pane->textCursor().selectedText() == word; }))
        << "selected: " << pane->textCursor().selectedText().toStdString();
    EXPECT_EQ(ReadWithXclip(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")),
              word.toUtf8());
}
} // namespace
} // namespace displaytest
