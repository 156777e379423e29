// Paste of a text another program holds on the clipboard (xclip on the
// lane's X server): the transfer is made off the window's thread, so the
// event loop goes on turning while it lasts, and the editor then holds the
// text, byte for byte; Esc during the transfer drops the paste.
#include "editor/ForeignPaste.h"
#include "tests/display/DisplayTest.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextCursor>
#include <QTimer>

#include <csignal>

namespace displaytest
{
namespace
{
using ForeignPasteTest = DisplayTest;

TEST_F(ForeignPasteTest, TheWindowTurnsWhileAnotherProgramsTextComesAndThenHoldsItWhole)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    // About 4 MB: the owner sends it in many pieces.
    QString text;
    for (int i = 0; text.size() < 4000000; ++i)
        text += QStringLiteral("SELECT %1, 'Grüße \U0001F600 %1';\n").arg(i);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text.toUtf8());
    file.close();

    struct Case
    {
        const char* name;
        bool bEsc; // Esc as soon as the paste has begun
    };
    for (const Case c : {Case{"paste", false}, Case{"Esc during the transfer", true}})
    {
        SCOPED_TRACE(c.name);
        editor->setPlainText(QStringLiteral("before"));
        QProcess owner;
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                     QStringLiteral("clipboard"), QStringLiteral("-i"), file.fileName()});
        ASSERT_TRUE(owner.waitForStarted());
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                return !QGuiApplication::clipboard()->ownsClipboard() && data && data->hasText();
            }));
        ClickAt(editor);
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); }));
        editor->selectAll();

        // Turns of the event loop while the editor still holds its old
        // text, after the paste began (the editor takes no input then).
        int nTurns = 0;
        bool bPasting = false;
        QTimer turns;
        turns.setInterval(0);
        QObject::connect(&turns, &QTimer::timeout,
                         [&]
                         {
                             if (editor->isReadOnly() &&
                                 editor->document()->characterCount() == 7 &&
                                 editor->toPlainText() == QStringLiteral("before"))
                             {
                                 ++nTurns;
                                 if (!bPasting && c.bEsc)
                                     x.PressKey(Qt::Key_Escape);
                                 bPasting = true;
                             }
                         });
        turns.start();
        // The owner holds its answer back until the loop has turned ten
        // times (it may stay silent for seconds before the read gives up):
        // however slow the machine, the transfer cannot end first, and a
        // read made on the window's thread would hold the loop still.
        ASSERT_EQ(::kill(pid_t(owner.processId()), SIGSTOP), 0);
        x.PressKey(Qt::Key_V, Qt::ControlModifier);
        if (c.bEsc)
        {
            ASSERT_TRUE(WaitUntil([&] { return bPasting && !editor->isReadOnly(); }));
            ASSERT_FALSE(IsForeignPasteRunning(editor));
            // The owner may answer now: what was dropped never arrives.
            ASSERT_EQ(::kill(pid_t(owner.processId()), SIGCONT), 0);
            turns.stop();
            ASSERT_TRUE(testsupport::LetQueuedWorkRun());
            EXPECT_EQ(editor->toPlainText(), QStringLiteral("before"));
        }
        else
        {
            EXPECT_TRUE(WaitUntil([&] { return nTurns >= 10; }))
                << "the event loop stood still while the text came: " << nTurns << " turns";
            ASSERT_EQ(::kill(pid_t(owner.processId()), SIGCONT), 0);
            ASSERT_TRUE(WaitUntil([&] { return editor->toPlainText().size() == text.size(); }))
                << editor->toPlainText().size() << " of " << text.size();
            EXPECT_TRUE(editor->toPlainText() == text);
        }
        turns.stop();
        EXPECT_FALSE(editor->isReadOnly());
        owner.kill();
        owner.waitForFinished();
    }
    editor->document()->setModified(false);
}

// Esc once a third of a foreign paste is in the editor (the text in hand,
// going in in steps): what went in is taken out again, the editor holds its
// text and selection as before and the status bar's caret line says so,
// also where the caret comes back to the place it stood at.
TEST_F(ForeignPasteTest, EscWhileTheTextGoesInDropsThePasteWhole)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    QString text;
    for (int i = 0; text.size() < 6000000; ++i)
        text += QStringLiteral("SELECT %1, 'Grüße';\n").arg(i);
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write(text.toUtf8());
    file.close();
    QProcess owner;
    owner.start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-i"),
                                          file.fileName()});
    ASSERT_TRUE(owner.waitForStarted());
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return !QGuiApplication::clipboard()->ownsClipboard() && data && data->hasText();
        }));
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); }));

    struct Case
    {
        const char* name;
        const char* before;
        int nAnchor;
        int nPosition;
        const char* lineColumn; // the status bar's caret pane afterwards
    };
    const Case cases[] = {
        {"a selection replaced", "one\ntwo\nthree", 4, 7, "Ln 2, Col 4"},
        {"an empty editor", "", 0, 0, "Ln 1, Col 1"},
        {"the caret at the end", "one\ntwo", 7, 7, "Ln 2, Col 4"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString before = QString::fromUtf8(c.before);
        editor->setPlainText(before);
        QTextCursor selection(editor->document());
        selection.setPosition(c.nAnchor);
        selection.setPosition(c.nPosition, QTextCursor::KeepAnchor);
        editor->setTextCursor(selection);
        QApplication::processEvents();
        ASSERT_EQ(WindowStateOf(*a).m_strLineCol, QString::fromLatin1(c.lineColumn));

        bool bEsc = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout,
                         [&]
                         {
                             if (!bEsc && editor->document()->characterCount() > text.size() / 3)
                             {
                                 bEsc = true;
                                 x.PressKey(Qt::Key_Escape);
                             }
                         });
        watch.start();
        x.PressKey(Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(WaitUntil([&] { return bEsc; })) << "the paste never reached a third";
        watch.stop();
        ASSERT_TRUE(WaitUntil([&] { return !editor->isReadOnly(); }));
        // Nothing more comes in after the paste was dropped: whatever the
        // dropped paste still had queued runs out first.
        ASSERT_FALSE(IsForeignPasteRunning(editor));
        ASSERT_TRUE(testsupport::LetQueuedWorkRun());
        EXPECT_EQ(editor->document()->characterCount(), before.size() + 1);
        EXPECT_TRUE(editor->toPlainText() == before);
        EXPECT_EQ(editor->textCursor().anchor(), c.nAnchor);
        EXPECT_EQ(editor->textCursor().position(), c.nPosition);
        EXPECT_FALSE(editor->document()->isUndoAvailable());
        EXPECT_EQ(WindowStateOf(*a).m_strLineCol, QString::fromLatin1(c.lineColumn));
    }
    owner.kill();
    owner.waitForFinished();
    editor->document()->setModified(false);
}
} // namespace
} // namespace displaytest
