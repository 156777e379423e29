// A large SQL file (kSlicedLoadBytes or more) loads in slices: the editor
// ends up with exactly the file's text, unmodified, with nothing to undo and
// the file's name in the title; until then the editor takes no input, a
// save writes the whole file and a run takes the whole text; closing the
// window meanwhile is clean. The document's own steps run on a fake host;
// the run and the close need a query window.
#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/Resource.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFileLoader.h"
#include "platform/registry/Profile.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/RichEditCuts.h"
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/EventWait.h"
#include "tests/support/KeyPress.h"
#include "tests/support/TestEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QStringEncoder>

namespace
{
using testsupport::ReadBytes;
using testsupport::Settle;

// A script of at least nBytes with non-ASCII text, lines ended by lineEnd.
QString Script(qsizetype nBytes, const QString& lineEnd)
{
    QString text;
    for (int n = 1; text.size() < nBytes; ++n)
        text += QStringLiteral("SELECT %1, 'Grüße aus Köln' FROM orders; -- €").arg(n) + lineEnd;
    return text + QStringLiteral("SELECT 'end'");
}

// The document and its editor on a fake host.
class SlicedLoadTest : public testsupport::HostedEditorTest
{
protected:
    SlicedLoadTest() : HostedEditorTest(QStringLiteral("sliced")) {}

    void SetUp() override
    {
        HostedEditorTest::SetUp();
        ASSERT_TRUE(Open());
        Settle();
    }

    // Runs the event loop until the document has loaded; false after a
    // minute.
    bool WaitForLoad() const
    {
        QElapsedTimer timer;
        timer.start();
        while (doc->IsLoading() && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return !doc->IsLoading();
    }
};

// The document in a query window of the program.
class SlicedLoadInWindowTest : public testsupport::EditorWindowTest
{
protected:
    SlicedLoadInWindowTest() : EditorWindowTest(QStringLiteral("sliced")) {}

    void SetUp() override
    {
        EditorWindowTest::SetUp();
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
        doc = Doc(window);
        ASSERT_NE(doc, nullptr);
    }

    CChildFrame* window = nullptr;
    COrvaneDoc* doc = nullptr;
};

TEST_F(SlicedLoadTest, LargeFileEndsAsItsTextUnmodifiedWithNothingToUndo)
{
    const QString lf = Script(COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n"));
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
        bool bCrLf;
    } cases[] = {
        {"UTF-8, LF", lf.toUtf8(), lf, false},
        {"UTF-8, CR LF", QString(lf).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8(),
         lf, true},
        {"UTF-16 with its mark", QByteArray("\xFF\xFE") + QByteArray(utf16(lf)), lf, false},
        {"not UTF-8: read as Latin-1", lf.toLatin1().replace("\xE2\x82\xAC", "?") + "\xFF",
         QString::fromLatin1(lf.toLatin1().replace("\xE2\x82\xAC", "?") + "\xFF"), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.bytes.size(), COrvaneDoc::kSlicedLoadBytes);
        const QString path = Write(QStringLiteral("script.sql"), c.bytes);
        ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
        EXPECT_TRUE(doc->IsLoading());
        EXPECT_TRUE(view->isReadOnly()) << "no input while it loads";
        EXPECT_FALSE(doc->IsModified());
        ASSERT_TRUE(WaitForLoad());
        EXPECT_EQ(view->toPlainText(), c.text);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(view->document()->isModified());
        EXPECT_FALSE(view->document()->isUndoAvailable());
        EXPECT_FALSE(view->isReadOnly());
        EXPECT_EQ(doc->m_bTitleMarked, 0);
        EXPECT_TRUE(doc->GetTitle().endsWith(QStringLiteral("script.sql - (SELECT 1, 'Grüß...)")))
            << doc->GetTitle().toStdString();
        EXPECT_EQ(doc->m_bCrLfFile, c.bCrLf);
    }
}

// Lines longer than the parts the text goes in by, each ending in a
// character outside the Basic Multilingual Plane, so the parts are cut
// inside lines and right at a surrogate pair; with LF and CR LF line ends.
TEST_F(SlicedLoadTest, LinesCutIntoPartsAtASurrogatePairArriveWhole)
{
    const QString line = QString(8191, QLatin1Char('x')) + QStringLiteral("\U0001F600 Köln");
    QString text;
    while (text.size() < COrvaneDoc::kSlicedLoadBytes)
        text += line + QLatin1Char('\n');
    for (const QString& lineEnd : {QStringLiteral("\n"), QStringLiteral("\r\n")})
    {
        SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CR LF");
        const QString path =
            Write(QStringLiteral("long-lines.sql"), QString(text).replace(u'\n', lineEnd).toUtf8());
        ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
        ASSERT_TRUE(WaitForLoad());
        // Read through the control: the long lines are shown cut.
        const CRichEditCtrl edit = view->GetRichEditCtrl();
        EXPECT_EQ(edit.GetWindowText(), text);
        EXPECT_EQ(GetFinalTextSize(edit), text.size());
        EXPECT_EQ(edit.GetLineCount(), text.count(u'\n') + 1);
        EXPECT_FALSE(doc->IsModified());
    }
}

// A second large file loaded into an editor that holds a first one: the
// load is not a step to undo, so Ctrl+Z after it neither brings the first
// file back nor changes the second.
TEST_F(SlicedLoadTest, UndoAfterALoadChangesNothing)
{
    const QString first = Script(COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n"));
    const QString second =
        QString(first).replace(QStringLiteral("orders"), QStringLiteral("stock"));
    ASSERT_TRUE(
        COrvaneDoc::LoadFile(Write(QStringLiteral("first.sql"), first.toUtf8()), doc, TRUE));
    ASSERT_TRUE(WaitForLoad());
    view->setFocus();
    testsupport::Type(view, QStringLiteral("-- typed\n"));
    ASSERT_TRUE(view->document()->isUndoAvailable()) << "typing is a step to undo";

    ASSERT_TRUE(
        COrvaneDoc::LoadFile(Write(QStringLiteral("second.sql"), second.toUtf8()), doc, TRUE));
    ASSERT_TRUE(WaitForLoad());
    for (int i = 0; i < 3; ++i)
        testsupport::Press(view, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(view->toPlainText(), second);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->m_bTitleMarked, 0);
    EXPECT_TRUE(doc->GetTitle().contains(QStringLiteral("second.sql")))
        << doc->GetTitle().toStdString();
}

// A large file loaded into an editor that holds a long text (3,000,000
// characters): the editor keeps its font, tab stops and word wrap, the text
// is the file's, and typing afterwards marks the document modified and is a
// step to undo.
TEST_F(SlicedLoadTest, ALoadOverALongTextKeepsTheEditorsSettingsAndItsUndo)
{
    const QString first = Script(3000000, QStringLiteral("\n"));
    const QString second =
        QString(first).replace(QStringLiteral("orders"), QStringLiteral("stock"));
    ASSERT_TRUE(
        COrvaneDoc::LoadFile(Write(QStringLiteral("first.sql"), first.toUtf8()), doc, TRUE));
    ASSERT_TRUE(WaitForLoad());
    view->setFocus();
    testsupport::Press(view, Qt::Key_F7, Qt::NoModifier);
    ASSERT_TRUE(view->GetRichEditCtrl().GetWordWrap()) << "F7 turns word wrap on";
    const QFont font = view->document()->defaultFont();
    const qreal tabs = view->tabStopDistance();
    const QTextOption::WrapMode wrap = view->document()->defaultTextOption().wrapMode();

    ASSERT_TRUE(
        COrvaneDoc::LoadFile(Write(QStringLiteral("second.sql"), second.toUtf8()), doc, TRUE));
    ASSERT_TRUE(WaitForLoad());
    EXPECT_TRUE(view->toPlainText() == second);
    EXPECT_TRUE(view->GetRichEditCtrl().GetWordWrap());
    EXPECT_EQ(view->document()->defaultTextOption().wrapMode(), wrap);
    EXPECT_EQ(view->document()->defaultFont(), font);
    EXPECT_EQ(view->tabStopDistance(), tabs);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(view->document()->isUndoAvailable());

    view->GetRichEditCtrl().SetSel(0, 0);
    testsupport::Type(view, QStringLiteral("-- typed\n"));
    EXPECT_TRUE(doc->IsModified()) << "typing after the load does not modify the document";
    EXPECT_TRUE(view->document()->isUndoAvailable()) << "typing is a step to undo";
    testsupport::Press(view, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_TRUE(view->toPlainText() == second);
}

TEST_F(SlicedLoadTest, SaveWhileLoadingWritesTheWholeFile)
{
    const QByteArray bytes = Script(COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\r\n")).toUtf8();
    const QString path = Write(QStringLiteral("source.sql"), bytes);
    ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
    doc->SetPathName(path, FALSE);
    ASSERT_TRUE(doc->IsLoading());
    const QString copy = folder + QStringLiteral("/copy.sql");
    ASSERT_TRUE(doc->OnSaveDocument(copy));
    EXPECT_FALSE(doc->IsLoading());
    EXPECT_EQ(ReadBytes(copy), bytes);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(SlicedLoadInWindowTest, RunWhileLoadingTakesTheWholeText)
{
    const QString text = Script(COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n"));
    const QString path = Write(QStringLiteral("run.sql"), text.toUtf8());
    ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
    ASSERT_TRUE(doc->IsLoading());
    QString query;
    window->GetQueryText(query);
    EXPECT_EQ(query, text);
    EXPECT_FALSE(doc->IsLoading());
}

// Esc during File > Open of a large file stops the load and leaves the
// window as it was: the editor's text, its undo step, its modified state,
// the document's file and line ends; the status bar showed how far the
// load was. Esc comes while the file is read, and once its text goes in;
// the text before is short and typed, or a long file of its own.
TEST_F(SlicedLoadInWindowTest, EscDuringALoadLeavesTheWindowAsItWas)
{
    const QString big =
        Write(QStringLiteral("big.sql"),
              Script(8 * COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n")).toUtf8());
    const QString longBefore = Script(3000000, QStringLiteral("\r\n"));
    const QString longFile = Write(QStringLiteral("before.sql"), longBefore.toUtf8());
    const QString typed = QStringLiteral("SELECT 'typed before';");
    CQryView* view = WindowStateOf(*window).m_pQryView;
    const auto waitFor = [](const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    };
    const struct
    {
        const char* name;
        bool bLongBefore;
        bool bWhileRead;
    } cases[] = {
        {"typed text, Esc while the file is read", false, true},
        {"typed text, Esc while its text goes in", false, false},
        {"a long file, Esc while its text goes in", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.bLongBefore)
        {
            ASSERT_TRUE(COrvaneDoc::LoadFile(longFile, doc, TRUE));
            doc->SetPathName(longFile, FALSE);
            ASSERT_TRUE(waitFor([&] { return !doc->IsLoading(); }));
        }
        else
        {
            view->GetRichEditCtrl().SetWindowText(QString());
            doc->SetPathName(QString(), FALSE);
            view->setFocus();
            testsupport::Type(view, typed);
        }
        Settle();
        const QString textBefore = view->toPlainText();
        const QString pathBefore = doc->GetPathName();
        const bool bModifiedBefore = doc->IsModified() != FALSE;
        const bool bUndoBefore = view->document()->isUndoAvailable();
        const bool bCrLfBefore = doc->m_bCrLfFile;
        ASSERT_EQ(bModifiedBefore, !c.bLongBefore);
        ASSERT_EQ(bCrLfBefore, c.bLongBefore);

        // A modified text is not saved first: the prompt is answered No.
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                {
                    dialog->selectFile(big);
                    return IDOK;
                }
                return IDNO;
            });
        frame->Commands().UpdateIdleActions();
        QAction* open = frame->Commands().GetAction(res::ID_FILE_OPEN);
        ASSERT_NE(open, nullptr);
        open->trigger();
        ASSERT_TRUE(doc->IsLoading());
        if (!c.bWhileRead)
        {
            ASSERT_TRUE(waitFor(
                [&]
                {
                    return !view->document()->isEmpty() &&
                           frame->m_strFindStatusText.endsWith(QStringLiteral("% (Esc stops)"));
                }))
                << frame->m_strFindStatusText.toStdString();
            ASSERT_TRUE(doc->IsLoading());
        }
        view->setFocus();
        testsupport::PressKey(view, Qt::Key_Escape, Qt::NoModifier);
        ASSERT_TRUE(waitFor([&] { return !doc->IsLoading(); }));
        Settle();
        EXPECT_TRUE(view->toPlainText() == textBefore);
        EXPECT_EQ(doc->GetPathName().toStdString(), pathBefore.toStdString());
        EXPECT_EQ(doc->IsModified() != FALSE, bModifiedBefore);
        EXPECT_EQ(view->document()->isUndoAvailable(), bUndoBefore);
        EXPECT_EQ(doc->m_bCrLfFile, bCrLfBefore);
        EXPECT_FALSE(view->isReadOnly());
        EXPECT_FALSE(frame->m_strFindStatusText.contains(QStringLiteral("Esc stops")));
        // The load is over: nothing more arrives later.
        ASSERT_TRUE(testsupport::LetQueuedWorkRun());
        EXPECT_TRUE(view->toPlainText() == textBefore);
        doc->SetModifiedFlag(FALSE);
    }
}

// Esc while the file is still being read ends the load at once: the window
// does not wait for the reading thread, which is held here until the load
// has ended (the hold gives up after 20 seconds, so a window that waits
// gets the load's end only after the hold gave up).
TEST_F(SlicedLoadInWindowTest, EscWhileTheFileIsReadDoesNotWaitForTheReader)
{
    const QString big =
        Write(QStringLiteral("held.sql"),
              Script(2 * COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n")).toUtf8());
    struct Hold
    {
        std::mutex lock;
        std::condition_variable released;
        bool bHeld = false;
        bool bRelease = false;
        bool bGaveUp = false;
    };
    const auto hold = std::make_shared<Hold>();
    CSqlFileLoader::SetReadHookForTesting(
        [hold]
        {
            std::unique_lock guard(hold->lock);
            hold->bHeld = true;
            if (!hold->released.wait_for(guard, std::chrono::seconds(20),
                                         [&] { return hold->bRelease; }))
                hold->bGaveUp = true;
        });
    const auto state = [hold](bool Hold::*flag)
    {
        std::lock_guard guard(hold->lock);
        return hold.get()->*flag;
    };
    CQryView* view = WindowStateOf(*window).m_pQryView;
    view->GetRichEditCtrl().SetWindowText(QStringLiteral("SELECT 'before';"));
    doc->SetModifiedFlag(FALSE);
    {
        testsupport::ModalAnswererScope answers(
            [&](const ui::ModalRequest& request)
            {
                if (auto* dialog = qobject_cast<QFileDialog*>(request.dialog))
                    dialog->selectFile(big);
                return IDOK;
            });
        frame->Commands().UpdateIdleActions();
        frame->Commands().GetAction(res::ID_FILE_OPEN)->trigger();
    }
    QElapsedTimer timer;
    timer.start();
    while (!state(&Hold::bHeld) && timer.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(state(&Hold::bHeld));
    ASSERT_TRUE(doc->IsLoading());
    view->setFocus();
    testsupport::PressKey(view, Qt::Key_Escape, Qt::NoModifier);
    timer.restart();
    while (doc->IsLoading() && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(doc->IsLoading());
    EXPECT_FALSE(state(&Hold::bGaveUp)) << "the window waited for the reader";
    EXPECT_EQ(view->toPlainText().toStdString(), "SELECT 'before';");
    EXPECT_FALSE(view->isReadOnly());
    {
        std::lock_guard guard(hold->lock);
        hold->bRelease = true;
    }
    hold->released.notify_all();
    CSqlFileLoader::SetReadHookForTesting({});
}

TEST_F(SlicedLoadInWindowTest, ClosingTheWindowWhileItLoadsIsClean)
{
    const QString path =
        Write(QStringLiteral("close.sql"),
              Script(4 * COrvaneDoc::kSlicedLoadBytes, QStringLiteral("\n")).toUtf8());
    for (const bool bReadFirst : {false, true})
    {
        SCOPED_TRACE(bReadFirst ? "closed while slices go in" : "closed while it is read");
        ASSERT_TRUE(COrvaneDoc::LoadFile(path, doc, TRUE));
        if (bReadFirst)
        {
            QElapsedTimer timer;
            timer.start();
            while (WindowStateOf(*window).m_pQryView->document()->isEmpty() &&
                   timer.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            ASSERT_TRUE(doc->IsLoading());
        }
        testsupport::ScopedModalScript noPrompt({});
        window->PostMessage(WM_CLOSE);
        Settle();
        EXPECT_TRUE(frame->m_queryWindows.empty()) << "an unmodified document closes unasked";
        ASSERT_TRUE(testsupport::LetQueuedWorkRun());
        window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        Settle();
        ASSERT_NE(window, nullptr);
        doc = dynamic_cast<COrvaneDoc*>(window->GetActiveDocument());
        ASSERT_NE(doc, nullptr);
    }
}

} // namespace
