// File > Save All with the editor focused: every query window's script is
// written, in the order the windows were opened; a window without a file
// asks for one, and a cancelled question ends the round.
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include <utime.h>

namespace
{
using testsupport::SettleEvents;

// The placeholder for a file that cannot be opened keeps it apart from an empty file, so a
// comparison shows which of the two happened.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// SaveAllFrom drives the command and notes in the three fields at the end what was asked
// meanwhile; the tests read them afterwards.
class SaveAllTest : public testsupport::QueryWindowHost
{
protected:
    void TearDown() override
    {
        // The flags are cleared before the base class tears down, so that no window still counts
        // as having unsaved text. The loop runs over a copy of the window list.
        for (CChildFrame* window : std::list<CChildFrame*>(frame->m_queryWindows))
            window->GetActiveDocument()->SetModifiedFlag(FALSE);
        QueryWindowHost::TearDown();
    }

    // A window showing file (opened from disk when it exists, untitled
    // when it is empty) whose editor then holds text, modified.
    CChildFrame* OpenWindow(const QString& file, const QString& text)
    {
        CChildFrame* window = frame->CreateQueryWindow(QString(), file, QString(), TRUE);
        SettleEvents();
        // EXPECT and a plain return are used because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_NE(window, nullptr);
        if (!window)
            return nullptr;
        // With an empty text the window stays as it was loaded, unmodified.
        if (!text.isEmpty())
        {
            WindowStateOf(*window).m_pQryView->setPlainText(text);
            // Set after the text, so the flag does not depend on what replacing the text does to
            // it.
            window->GetActiveDocument()->SetModifiedFlag(TRUE);
        }
        return window;
    }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Chooses File > Save All in window with its editor focused, the way the
    // user does; Save As dialogs get the files of answers in turn (an empty
    // one cancels). False when the item is missing or greyed.
    bool SaveAllFrom(CChildFrame* window, QStringList answers)
    {
        // The window is activated and its editor focused before the menu is read, because the
        // item's state is checked for exactly this situation.
        window->MDIActivate();
        WindowStateOf(*window).m_pQryView->setFocus();
        SettleEvents();
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        if (!file)
            return false;
        frame->Commands().UpdateMenu(file);
        QAction* item = testsupport::FindCommandItem(file, ID_SAVE_ALL_QUERIES);
        if (!item)
            return false;
        // The item may sit in a submenu, so the popup that holds it is refreshed too before its
        // enabled state is read.
        frame->Commands().UpdateMenu(testsupport::MenuHolding(file, item));
        if (!item->isEnabled())
            return false;
        // The answerer lives until the function returns, so it also covers dialogs that come up
        // while the events settle.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                if (request.kind != QStringLiteral("FileDialog") || !dialog)
                {
                    // A dialog that is not a file dialog is noted and cancelled, so a test can
                    // show that nothing unexpected was asked.
                    others << request.text;
                    return IDCANCEL;
                }
                // Noted before the answer is chosen, so cancelled dialogs count too. value(0)
                // gives an empty string when nothing is selected.
                asked << dialog->selectedFiles().value(0);
                // Once the answers are used up, further dialogs are cancelled.
                const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
                if (answer.isEmpty())
                    return IDCANCEL;
                // Recorded only for a dialog that gets a file; it stays null when each one is
                // cancelled.
                activeWhenAsked = dynamic_cast<CChildFrame*>(frame->GetActiveFrame());
                dialog->selectFile(answer);
                return IDOK;
            });
        item->trigger();
        SettleEvents();
        // True means that the command was run, not that each window was saved.
        return true;
    }

    QStringList asked;
    QStringList others;
    CChildFrame* activeWhenAsked = nullptr;
};

TEST_F(SaveAllTest, EveryWindowIsWrittenAndAnUntitledOneAsksForItsFile)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("saveall"));
    const QString first = folder + QStringLiteral("/first.sql");
    const QString unchanged = folder + QStringLiteral("/unchanged.sql");
    const QString chosen = folder + QStringLiteral("/chosen.sql");
    WriteFile(first, "SELECT 1\n");
    WriteFile(unchanged, "SELECT 3");

    CChildFrame* a = OpenWindow(first, QStringLiteral("SELECT 10"));
    CChildFrame* b = OpenWindow(QString(), QStringLiteral("SELECT 20"));
    // Opened without new text, so this window is unmodified when the command runs.
    CChildFrame* c = OpenWindow(unchanged, QString());
    ASSERT_TRUE(a && b && c);
    // An unchanged window is written again: its file's time shows it.
    struct utimbuf old = {1000000000, 1000000000};
    ASSERT_EQ(utime(QFile::encodeName(unchanged).constData(), &old), 0);

    // Started from the last window, while the windows before it must be saved as well.
    ASSERT_TRUE(SaveAllFrom(c, {chosen})) << "File > Save All is offered with the editor focused";

    EXPECT_EQ(asked.size(), 1) << "only the untitled window asks";
    EXPECT_EQ(activeWhenAsked, b) << "the untitled window is shown while it asks";
    EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ReadBytes(first), QByteArray("SELECT 10"));
    EXPECT_EQ(ReadBytes(chosen), QByteArray("SELECT 20"));
    EXPECT_EQ(ReadBytes(unchanged), QByteArray("SELECT 3"));
    // The contents alone could not tell a rewritten file from an untouched one; the newer time
    // does.
    EXPECT_GT(QFileInfo(unchanged).lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_EQ(b->GetActiveDocument()->GetPathName(), chosen);
    for (CChildFrame* window : {a, b, c})
        EXPECT_FALSE(window->GetActiveDocument()->IsModified());
}

TEST_F(SaveAllTest, ACancelledSaveAsEndsTheRoundBeforeTheWindowsAfterIt)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("saveall"));
    const QString before = folder + QStringLiteral("/before.sql");
    const QString after = folder + QStringLiteral("/after.sql");
    WriteFile(before, "old before");
    WriteFile(after, "old after");

    CChildFrame* a = OpenWindow(before, QStringLiteral("new before"));
    CChildFrame* b = OpenWindow(QString(), QStringLiteral("untitled"));
    CChildFrame* c = OpenWindow(after, QStringLiteral("new after"));
    ASSERT_TRUE(a && b && c);

    // The single empty answer cancels the dialog of the untitled window, which stands between the
    // two with files.
    ASSERT_TRUE(SaveAllFrom(a, {QString()}));

    EXPECT_EQ(asked.size(), 1);
    // Saved before the question came up, and the cancel does not undo it.
    EXPECT_EQ(ReadBytes(before), QByteArray("new before"));
    EXPECT_EQ(ReadBytes(after), QByteArray("old after")) << "the window after the cancel is not saved";
    // The cancelled window stays untitled and modified, so its text still counts as unsaved.
    EXPECT_TRUE(b->GetActiveDocument()->GetPathName().isEmpty());
    EXPECT_TRUE(b->GetActiveDocument()->IsModified());
    EXPECT_TRUE(c->GetActiveDocument()->IsModified());
}

TEST_F(SaveAllTest, AWindowWhoseFileHasGoneIsShownAndWrittenAtItsPathAgain)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("saveall"));
    const QString gone = folder + QStringLiteral("/gone.sql");
    const QString kept = folder + QStringLiteral("/kept.sql");
    WriteFile(gone, "SELECT 1");
    WriteFile(kept, "SELECT 3");
    CChildFrame* goneWindow = OpenWindow(gone, QStringLiteral("SELECT 2"));
    CChildFrame* keptWindow = OpenWindow(kept, QStringLiteral("SELECT 4"));
    ASSERT_TRUE(goneWindow && keptWindow);
    // Removed after the window has loaded it, so from here on the text exists only in the editor.
    ASSERT_TRUE(QFile::remove(gone));

    // Started from the other window, so finding goneWindow active afterwards shows that the
    // command brought it forward. With no answers given, a Save As dialog would be cancelled and
    // listed in asked.
    ASSERT_TRUE(SaveAllFrom(keptWindow, {}));

    EXPECT_TRUE(asked.isEmpty()) << "a window with a path is written there without asking";
    EXPECT_EQ(dynamic_cast<CChildFrame*>(frame->GetActiveFrame()), goneWindow)
        << "the window whose file has gone is brought forward";
    EXPECT_EQ(ReadBytes(gone), QByteArray("SELECT 2"));
    EXPECT_EQ(ReadBytes(kept), QByteArray("SELECT 4"));
}

} // namespace
