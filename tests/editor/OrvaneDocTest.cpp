// The SQL document and its editor on a fake host (no query window): titles,
// loading and saving files, the save prompt, the editor's keys, options,
// drops and context menu.
#include "editor/OrvaneDoc.h"
#include "app/MainApp.h"
#include "editor/QryView.h"
#include "editor/QueryTitle.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <map>
#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace
{
using testsupport::kDisconnectedCaption;
using testsupport::Press;
using testsupport::ReadBytes;
using testsupport::Settle;
using testsupport::Type;
using testsupport::WriteBytes;
using ScopedAnswerer = testsupport::ModalAnswererScope;

// The base fixture supplies the document, its view and the fake host that these tests reach as
// doc, view and host. Tests that run several cases open a document inside the loop, and most of
// them call Close() at its end, so the next case starts on a new one.
class OrvaneDocTest : public testsupport::HostedEditorTest
{
protected:
    OrvaneDocTest() : HostedEditorTest(QStringLiteral("editor")) {}
};
} // namespace
TEST_F(OrvaneDocTest, TheFirstChangeMarksTheNameAndTheExcerptFollowsTheText)
{
    ASSERT_TRUE(Open());
    COrvaneDoc* pDoc = doc;
    const QString title = pDoc->GetTitle();
    ASSERT_TRUE(title.startsWith(kDisconnectedCaption + QStringLiteral("Untitled_")) &&
                title.endsWith(QStringLiteral(" - (New Query)")))
        << title.toStdString();
    // The name is cut out of the first title with its caption prefix and its number, so the later
    // comparisons need not know which number the untitled document got.
    const QString name = title.left(title.indexOf(QStringLiteral(" - (New Query)")));

    Type(view, QStringLiteral("S"));
    EXPECT_EQ(pDoc->GetTitle(), name + QStringLiteral("* - (S)"));
    EXPECT_EQ(pDoc->m_bTitleMarked, 1);
    EXPECT_TRUE(pDoc->IsModified());

    // The excerpt follows the typing; the name is marked once only.
    Type(view, QStringLiteral("ELECT * FROM customers"));
    // A cut excerpt keeps 15 characters and adds "...": "SELECT * FROM c" is 15 long. After "-- "
    // is typed at the start, the same count ends at "-- SELECT * FRO".
    EXPECT_EQ(pDoc->GetTitle(), name + QStringLiteral("* - (SELECT * FROM c...)"));
    view->moveCursor(QTextCursor::Start);
    Type(view, QStringLiteral("-- "));
    EXPECT_EQ(pDoc->GetTitle(), name + QStringLiteral("* - (-- SELECT * FRO...)"));

    pDoc->SetTitle(QString());
    // An empty title keeps the name with its "*" and only renews the excerpt. The editor still
    // holds "-- SELECT * FROM customers", so an excerpt that ends in "FROM o..." can only have
    // come from the host's query text.
    host.queryText = QStringLiteral("SELECT * FROM orders");
    pDoc->SetTitle(QString());
    EXPECT_EQ(pDoc->GetTitle(), name + QStringLiteral("* - (SELECT * FROM o...)"));
}

// Ctrl+Z that brings the text back as it was made, loaded or saved leaves
// the title marked: only a load or a save takes the marker off.
TEST_F(OrvaneDocTest, UndoBackToTheUnchangedTextKeepsTheTitlesMarker)
{
    struct Case
    {
        const char* name;
        bool bFromFile;
        bool bSaveFirst; // Ctrl+S after a first change, then a second change
    };
    const Case cases[] = {
        {"a new query", false, false},
        {"a loaded file", true, false},
        {"a file saved after a change", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, because the case that saves first leaves "--
        // kept" in it.
        const QString path = Write(QStringLiteral("undo.sql"), QByteArray("SELECT 1\n"));
        ASSERT_TRUE(c.bFromFile ? Open(path) : Open());
        view->moveCursor(QTextCursor::End);
        if (c.bSaveFirst)
        {
            Type(view, QStringLiteral("-- kept"));
            Press(view, Qt::Key_S, Qt::ControlModifier);
            Settle();
            // The save has to take the marker off here; otherwise the "*" seen after the second
            // change could be left over from the first one.
            ASSERT_EQ(doc->m_bTitleMarked, 0);
            ASSERT_FALSE(doc->GetTitle().contains(QLatin1Char('*')));
        }
        // This is taken after the optional save, so it is the text that one Ctrl+Z has to bring
        // back: with "-- kept" in the saved case, without the "x".
        const QString textBefore = view->toPlainText();
        Type(view, QStringLiteral("x"));
        const QString marked = doc->GetTitle();
        ASSERT_TRUE(marked.contains(QLatin1Char('*'))) << marked.toStdString();

        Press(view, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        ASSERT_EQ(view->toPlainText(), textBefore) << "Ctrl+Z did not take the change back";
        // The name keeps its "*" (the excerpt follows the text back).
        EXPECT_EQ(doc->GetTitle().section(QStringLiteral(" - ("), 0, 0).toStdString(),
                  marked.section(QStringLiteral(" - ("), 0, 0).toStdString());
        EXPECT_EQ(doc->m_bTitleMarked, 1);
        Close();
    }
}

TEST_F(OrvaneDocTest, OpeningAFileShowsItsTextAndNameAndSavingWritesItBack)
{
    const QString path = File(QStringLiteral("orders.sql"));
    // The text has two characters of two UTF-8 bytes each and CR LF line ends, so one file shows
    // both conversions: the editor gets single characters and '\n', and the save has to give back
    // the same bytes.
    const QByteArray bytes("SELECT 'gr\xC3\xBC\xC3\x9F'\r\nFROM orders\r\n");
    WriteBytes(path, bytes);
    ASSERT_TRUE(Open(path));
    COrvaneDoc* pDoc = doc;
    EXPECT_EQ(view->toPlainText(), QStringLiteral("SELECT 'gr\u00FC\u00DF'\nFROM orders\n"));
    // The excerpt counts characters, not bytes, and shows the line end as a blank: "SELECT 'grüß'"
    // is 13 characters, the blank and the "F" make 15, and then comes "...".
    EXPECT_EQ(pDoc->GetTitle(),
              kDisconnectedCaption + QStringLiteral("orders.sql - (SELECT 'gr\u00FC\u00DF' F...)"));
    EXPECT_EQ(pDoc->GetPathName(), path);
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(pDoc->m_bTitleMarked, 0);

    view->moveCursor(QTextCursor::End);
    Type(view, QStringLiteral("WHERE 1 = 1"));
    ASSERT_TRUE(pDoc->SaveToCurrentPath());
    // The old lines get their CR LF back although the editor holds '\n', and the typed last line
    // is written without a line end of its own.
    EXPECT_EQ(ReadBytes(path), bytes + QByteArray("WHERE 1 = 1"));
    EXPECT_FALSE(pDoc->IsModified());
    EXPECT_EQ(pDoc->m_bTitleMarked, 0);
    EXPECT_TRUE(
        pDoc->GetTitle().startsWith(kDisconnectedCaption + QStringLiteral("orders.sql - (")));
}

// The excerpt of a named title is read from the selection's start only, as
// much of it as the excerpt shows; it must read as the whole selection would.
TEST_F(OrvaneDocTest, ANamedTitleShowsTheSelectionsStartAsExcerpt)
{
    const QString path = File(QStringLiteral("excerpt.sql"));
    WriteBytes(path, QByteArray("SELECT 1\r\nFROM orders WHERE id = 12345678901234567890\r\n"));
    ASSERT_TRUE(Open(path));
    const struct
    {
        int start;
        int end;
    } selections[] = {{0, 0}, {9, 12}, {9, 24}, {9, 25}, {9, 26}, {3, 14}, {30, 52}, {0, 60}};
    for (const auto& selection : selections)
    {
        SCOPED_TRACE(selection.start);
        SCOPED_TRACE(selection.end);
        CRichEditCtrl edit = view->GetRichEditCtrl();
        edit.SetSel(selection.start, selection.end);
        const QString whole = edit.GetSelText();
        // The expected excerpt is made from the whole selection, or from the text's first 16
        // characters when nothing is selected. That is one more than a cut excerpt shows, enough
        // to tell that the text goes on.
        const QString expected = whole.isEmpty() ? QueryTitleExcerpt(edit.GetTextRange(0, 16))
                                                 : QueryTitleExcerpt(whole);
        // Setting the title makes the document read its excerpt again, so this has to come after
        // the selection is made.
        doc->SetTitle(QStringLiteral("excerpt.sql"));
        EXPECT_EQ(doc->GetTitle(),
                  kDisconnectedCaption + QStringLiteral("excerpt.sql - (") + expected + u')');
    }
}

TEST_F(OrvaneDocTest, TheSavePromptOnCloseSavesDiscardsOrKeepsTheWindow)
{
    struct Case
    {
        const char* name;
        int answer;
        BOOL bCanClose;
        // Yes puts the typed line into the file before the old one, since the caret is at the
        // start after a load; the file's plain '\n' line ends stay. No and Cancel both leave the
        // bytes alone and differ only in whether the window may close.
        QByteArray fileAfter;
    };
    const Case cases[] = {
        {"Yes saves", IDYES, TRUE, QByteArray("-- changed\nSELECT 1\n")},
        {"No discards", IDNO, TRUE, QByteArray("SELECT 1\n")},
        {"Cancel keeps the window", IDCANCEL, FALSE, QByteArray("SELECT 1\n")},
    };
    for (const Case& c : cases)
    {
        const QString path = File(QStringLiteral("prompt.sql"));
        WriteBytes(path, QByteArray("SELECT 1\n"));
        ASSERT_TRUE(Open(path)) << c.name;
        COrvaneDoc* pDoc = doc;
        Type(view, QStringLiteral("-- changed"));
        Press(view, Qt::Key_Return, Qt::NoModifier);
        const QString title = pDoc->GetTitle();
        {
            // The script answers the prompt only inside this block, and its requests have to be
            // read before the block ends. Exactly one request means the user is asked once,
            // whatever the answer.
            testsupport::ScopedModalScript script({c.answer});
            EXPECT_EQ(pDoc->CanCloseFrame(nullptr), c.bCanClose) << c.name;
            ASSERT_EQ(script.Requests().size(), 1u) << c.name;
            EXPECT_EQ(script.Requests()[0].text,
                      QStringLiteral("Save changes to:\n'%1'?").arg(path))
                << c.name;
            // The type also carries icon bits, so the mask leaves just the set of buttons to
            // compare.
            EXPECT_EQ(script.Requests()[0].type & MB_TYPEMASK, MB_YESNOCANCEL) << c.name;
        }
        EXPECT_EQ(ReadBytes(path), c.fileAfter) << c.name;
        if (!c.bCanClose)
        {
            EXPECT_EQ(pDoc->GetTitle(), title) << c.name << ": the full title comes back";
        }
        Close();
    }
}

TEST_F(OrvaneDocTest, AnUnchangedDocumentClosesWithoutAsking)
{
    ASSERT_TRUE(Open());
    EXPECT_FALSE(doc->IsModified());
    // The document's own flag and the one Qt keeps in the QTextDocument are both looked at, so
    // neither may be set by merely opening a new query.
    EXPECT_FALSE(view->document()->isModified());
    EXPECT_TRUE(doc->CanCloseFrame(nullptr));
}

TEST_F(OrvaneDocTest, SaveAsOnAnUntitledWindowProposesItsNameAndTakesTheChosenFile)
{
    ASSERT_TRUE(Open());
    COrvaneDoc* pDoc = doc;
    ASSERT_TRUE(pDoc->GetTitle().startsWith(kDisconnectedCaption));
    const QString untitled = pDoc->GetTitle().mid(kDisconnectedCaption.size());
    // The name has to be read before the typing below, which would put a "*" after it; the
    // proposed file name is expected without one.
    const QString name = untitled.left(untitled.indexOf(QStringLiteral(" - ")));
    Type(view, QStringLiteral("SELECT 2"));
    const QString target = File(QStringLiteral("chosen.sql"));
    QString proposed;
    {
        ScopedAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                // A request other than the file dialog is cancelled and leaves the proposed name
                // empty, which fails the check after the save.
                if (request.kind != QStringLiteral("FileDialog") || !dialog)
                    return IDCANCEL;
                // The proposal has to be read before selectFile() puts the test's own target in
                // its place.
                proposed = dialog->selectedFiles().value(0);
                dialog->selectFile(target);
                return IDOK;
            });
        pDoc->OnFileSave();
    }
    EXPECT_TRUE(proposed.endsWith(QLatin1Char('/') + name + QStringLiteral(".sql")))
        << proposed.toStdString();
    EXPECT_EQ(ReadBytes(target), QByteArray("SELECT 2"));
    EXPECT_EQ(pDoc->GetPathName(), target);
    // The title now takes its name from the chosen file and has lost the "*". "SELECT 2" is
    // shorter than the excerpt's limit, so it appears whole.
    EXPECT_EQ(pDoc->GetTitle(), kDisconnectedCaption + QStringLiteral("chosen.sql - (SELECT 2)"));
}

TEST_F(OrvaneDocTest, AFailedSaveKeepsTheOldFileAndTheChangesAndSaysSo)
{
    const QString path = File(QStringLiteral("full.sql"));
    WriteBytes(path, QByteArray("SELECT 'old';\n"));
    ASSERT_TRUE(Open(path));
    COrvaneDoc* pDoc = doc;
    view->moveCursor(QTextCursor::End);
    Type(view, QStringLiteral("--"));
    // The text has to be larger than the 4,096 bytes allowed below, or the write would succeed.
    view->insertPlainText(QString(100000, QLatin1Char('x')));
    const QString title = pDoc->GetTitle();

    BOOL bSaved = TRUE;
    testsupport::ScopedModalScript script({IDOK});
    {
        // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error instead, much as it would on a full
        // disk, and the document can report it.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit previous{};
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        limit.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limit);
        bSaved = pDoc->SaveToCurrentPath();
        // The limit and the handler are put back before any check runs, because a failed ASSERT
        // returns from the test at once and would leave both in force for the tests after it.
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    EXPECT_FALSE(bSaved);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_TRUE(
        script.Requests()[0].text.startsWith(QLatin1Char('\'') + path + QStringLiteral("'\n")))
        << script.Requests()[0].text.toStdString();
    EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
    // The old file must be there whole, neither cut short nor mixed with the first 4,096 bytes of
    // the new text.
    EXPECT_EQ(ReadBytes(path), QByteArray("SELECT 'old';\n"));
    EXPECT_TRUE(pDoc->IsModified());
    EXPECT_EQ(pDoc->GetTitle(), title);
}

// A file that mixes UTF-8 text with bytes that are not UTF-8 opens with its
// UTF-8 text as itself and each other byte as its Latin-1 character, and the
// window says which line holds such bytes, small files and those that load
// in the background alike. A command-line run refuses the file instead,
// with the file and the line, and the editor keeps nothing of it.
TEST_F(OrvaneDocTest, AFileMixingUtf8WithOtherBytesTellsTheLineOrIsRefusedInACommandLineRun)
{
    const QByteArray head("INSERT INTO u VALUES ('caf\xC3\xA9');\n-- \xE9\n");
    const QString headText = QStringLiteral("INSERT INTO u VALUES ('caf\u00E9');\n-- \u00E9\n");
    const struct
    {
        const char* name;
        qsizetype padding; // blank lines after the head, for a file loaded in the background
        bool bCommandLineRun;
    } cases[] = {
        {"small", 0, false},
        {"loaded in the background", 1200000, false},
        {"small, command-line run", 0, true},
        {"loaded in the background, command-line run", 1200000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Write(QStringLiteral("mixed.sql"), head + QByteArray(c.padding, '\n'));
        host.bCommandLineRun = c.bCommandLineRun;
        testsupport::ScopedModalScript script({IDOK});
        // For a file that loads in the background, Open() returns before the outcome is known, so
        // FinishLoading() gives the final result. It is not called when Open() has already failed.
        const bool bOpened = Open(path) && doc->FinishLoading();
        ASSERT_EQ(script.Requests().size(), 1u);
        const ui::ModalRequest& told = script.Requests()[0];
        EXPECT_TRUE(told.text.startsWith(
            QLatin1Char('\'') + path + QStringLiteral("'\nLine 2 holds bytes that are not UTF-8")))
            << told.text.toStdString();
        if (c.bCommandLineRun)
        {
            EXPECT_FALSE(bOpened);
            EXPECT_EQ(told.type & MB_ICONMASK, MB_ICONERROR);
            EXPECT_TRUE(told.text.contains(QStringLiteral("nothing of the file was run")));
            EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("INSERT")));
        }
        else
        {
            EXPECT_TRUE(bOpened);
            EXPECT_EQ(told.type & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(view->toPlainText().startsWith(headText));
        }
        Close();
    }
    // The flag belongs to the fixture's host, not to the document just closed, so it is put back
    // by hand.
    host.bCommandLineRun = false;
}

TEST_F(OrvaneDocTest, TabsAreSavedAsSpacesInTheFileAndInTheEditorWhenAsked)
{
    WriteProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Save Tabs As Spaces"), 1);
    WriteProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Tab Size"), 4);
    const QString path = File(QStringLiteral("tabs.sql"));
    WriteBytes(path, QByteArray("SELECT\n\ta,\n\tb\n"));
    ASSERT_TRUE(Open(path));
    COrvaneDoc* pDoc = doc;
    CRichEditCtrl edit = view->GetRichEditCtrl();
    // In the text with tabs, 8 is the "a" and 12 the "b", so the selection spans the line end and
    // the second tab, both of which move when the tabs are replaced.
    edit.SetSel(8, 12);
    ASSERT_TRUE(pDoc->OnSaveDocument(path));
    EXPECT_EQ(ReadBytes(path), QByteArray("SELECT\n    a,\n    b\n"));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("SELECT\n    a,\n    b\n"));
    long nStart = -1;
    long nEnd = -1;
    edit.GetSel(nStart, nEnd);
    // The selection collapses to its old start as a number, not as a character: position 8 now
    // lies within the first indent, whose four spaces take up 7 to 10, while the "a" has moved to
    // 11.
    EXPECT_EQ(nStart, 8);
    EXPECT_EQ(nEnd, 8);
}

TEST_F(OrvaneDocTest, TheSameFileIsReadAgainOnlyWhenItsTimeOrSizeChanged)
{
    const QString path = File(QStringLiteral("outside.sql"));
    WriteBytes(path, QByteArray("SELECT 1"));
    ASSERT_TRUE(Open(path));
    COrvaneDoc* pDoc = doc;
    const QDateTime loadedTime = pDoc->m_fileStatus.m_mtime;

    struct Case
    {
        const char* name;
        QByteArray newBytes; // empty: the file stays as it is
        int secondsLater;    // modification time set this much after the load's
        BOOL bForce;
        QString textAfter;
    };
    // The cases build on one another, since each load renews the remembered time and size. "SELECT
    // 33" has the 9 characters of "SELECT 22" before it, so in the last case only the time, 60
    // seconds later, tells that the file changed.
    const Case cases[] = {
        {"unchanged: nothing read", QByteArray(), 0, FALSE, QStringLiteral("edited")},
        {"forced: read", QByteArray(), 0, TRUE, QStringLiteral("SELECT 1")},
        {"size changed", QByteArray("SELECT 22"), 0, FALSE, QStringLiteral("SELECT 22")},
        {"time changed, same size", QByteArray("SELECT 33"), 60, FALSE,
         QStringLiteral("SELECT 33")},
    };
    for (const Case& c : cases)
    {
        // The editor is given a text that is never in the file, so what it shows afterwards tells
        // whether the file was read.
        view->SetTextFromProgram(QStringLiteral("edited"), false);
        if (!c.newBytes.isEmpty())
        {
            WriteBytes(path, c.newBytes);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Writing the file gives it a new time. Setting it back to the load's time leaves the
            // size as the only difference in the third case.
            ASSERT_TRUE(file.setFileTime(loadedTime.addSecs(c.secondsLater),
                                         QFileDevice::FileModificationTime));
        }
        // The result is TRUE also when nothing had to be read, so a caller can't tell from it
        // whether the editor's text was replaced.
        EXPECT_TRUE(COrvaneDoc::LoadFile(path, pDoc, c.bForce)) << c.name;
        EXPECT_EQ(view->toPlainText(), c.textAfter) << c.name;
    }
}

TEST_F(OrvaneDocTest, AMissingFileIsReportedAndTheEditorKeepsItsText)
{
    ASSERT_TRUE(Open());
    view->SetTextFromProgram(QStringLiteral("kept"), false);
    const QString missing = File(QStringLiteral("gone.sql"));
    testsupport::ScopedModalScript script({IDOK});
    // The load has to fail before it touches the editor, or the text set above would be lost along
    // with the missing file.
    EXPECT_FALSE(COrvaneDoc::LoadFile(missing, doc, TRUE));
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].text,
              QStringLiteral("'%1'\nCannot open file. File not found.").arg(missing));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("kept"));
}

TEST_F(OrvaneDocTest, EditorKeysActAsTheEditorDefinesThem)
{
    ASSERT_TRUE(Open());
    CRichEditCtrl edit = view->GetRichEditCtrl();
    struct Case
    {
        const char* name;
        QString textBefore;
        long caret;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString textAfter;
        long caretAfter;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // In "f((a)b)" the outer braces are at 1 and 6. A caret at 1, before the opening brace, goes
    // to 6, before the closing one; a caret at 7, just after the closing brace, goes back to 1.
    // Ctrl+[ and Ctrl+] alike go to whichever brace matches, so the key does not choose the
    // direction.
    const Case cases[] = {
        {"Ctrl+I swallowed", QStringLiteral("ab"), 1, Qt::Key_I, ctrl, QStringLiteral("ab"), 1},
        {"Ctrl+Shift+L swallowed", QStringLiteral("ab"), 1, Qt::Key_L, ctrlShift,
         QStringLiteral("ab"), 1},
        {"Ctrl+Shift+Y swallowed", QStringLiteral("ab"), 1, Qt::Key_Y, ctrlShift,
         QStringLiteral("ab"), 1},
        {"Ctrl+] goes to the matching brace", QStringLiteral("f((a)b)"), 1, Qt::Key_BracketRight,
         ctrl, QStringLiteral("f((a)b)"), 6},
        {"Ctrl+] without a brace does nothing", QStringLiteral("abc"), 1, Qt::Key_BracketRight,
         ctrl, QStringLiteral("abc"), 1},
        {"Ctrl+[ goes to the matching brace", QStringLiteral("f((a)b)"), 1, Qt::Key_BracketLeft,
         ctrl, QStringLiteral("f((a)b)"), 6},
        {"Ctrl+[ goes back from a closing brace", QStringLiteral("f((a)b)"), 7, Qt::Key_BracketLeft,
         ctrl, QStringLiteral("f((a)b)"), 1},
        {"Ctrl+[ without a brace does nothing", QStringLiteral("abc"), 1, Qt::Key_BracketLeft, ctrl,
         QStringLiteral("abc"), 1},
        {"Ctrl+Shift+Del clears all", QStringLiteral("SELECT 1"), 3, Qt::Key_Delete, ctrlShift,
         QString(), 0},
    };
    for (const Case& c : cases)
    {
        view->SetTextFromProgram(c.textBefore, false);
        edit.SetSel(c.caret, c.caret);
        Press(view, c.key, c.modifiers);
        EXPECT_EQ(view->toPlainText(), c.textAfter) << c.name;
        long nStart = -1;
        long nEnd = -1;
        edit.GetSel(nStart, nEnd);
        EXPECT_EQ(nEnd, c.caretAfter) << c.name;
    }

    view->SetTextFromProgram(QString(), false);
    Type(view, QStringLiteral("x"));
    edit.Undo();
    ASSERT_EQ(view->toPlainText(), QString());
    Press(view, Qt::Key_Z, ctrlShift);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("x")) << "Ctrl+Shift+Z redoes";

    // The wrap setting is read first rather than assumed, and the second F7 leaves it as it was
    // found.
    const bool bWrap = edit.GetWordWrap();
    Press(view, Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(edit.GetWordWrap(), !bWrap) << "F7 toggles word wrap";
    Press(view, Qt::Key_F7, Qt::NoModifier);
    EXPECT_EQ(edit.GetWordWrap(), bWrap);
}

TEST_F(OrvaneDocTest, OutOfRangeEditorOptionsAreReplacedAndStored)
{
    struct Case
    {
        const char* name;
        int tabSize;
        int undoLimit;
        int tabSizeAfter;
        int undoLimitAfter;
    };
    // A value out of range is replaced by the default, 4 for the tab size and 700 for the undo
    // limit, not moved to the nearest bound: 65 becomes 4, although 64 is accepted. The two
    // options are judged apart, so 64 stays when the undo limit beside it is -3.
    const Case cases[] = {
        {"zeros", 0, 0, 4, 700},
        {"above the ranges", 65, 701, 4, 700},
        {"in range", 8, 50, 8, 50},
        {"negative undo", 64, -3, 64, 700},
    };
    const QString section = QStringLiteral("Options\\Editor");
    for (const Case& c : cases)
    {
        // The options have to be stored before Open(), because the new editor takes them over as
        // it is made.
        WriteProfileInt(section, QStringLiteral("Tab Size"), c.tabSize);
        WriteProfileInt(section, QStringLiteral("Max Undo Limit"), c.undoLimit);
        ASSERT_TRUE(Open()) << c.name;
        EXPECT_EQ(view->m_nTabSize, c.tabSizeAfter) << c.name;
        // The corrected tab size is written back to the profile as well; the fallback of -1 would
        // show up if the entry were missing.
        EXPECT_EQ(GetProfileInt(section, QStringLiteral("Tab Size"), -1), c.tabSizeAfter) << c.name;
        EXPECT_EQ(view->GetRichEditCtrl().GetUndoLimit(), c.undoLimitAfter) << c.name;
        Close();
    }
}

TEST_F(OrvaneDocTest, TextDroppedFromElsewhereIsInsertedAtTheDropPointAndSelected)
{
    ASSERT_TRUE(Open());
    view->SetTextFromProgram(QStringLiteral("SELECT  FROM t"), false);
    CRichEditCtrl edit = view->GetRichEditCtrl();
    QMimeData data;
    data.setText(QStringLiteral("a,\r\nb"));
    QTextCursor dropPoint(view->document());
    dropPoint.setPosition(7);
    // A drop comes with a point, not a text position, so position 7, between the two blanks, is
    // turned into the middle of its caret's rectangle.
    const QPoint at = view->cursorRect(dropPoint).center();
    EXPECT_TRUE(view->QueryAcceptData(&data, at));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("SELECT a,\nb FROM t"));
    long nStart = -1;
    long nEnd = -1;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, 7);
    // The dropped text has five characters, but its CR LF becomes one line end in the editor, so
    // the selection covers four, from 7 to 11.
    EXPECT_EQ(nEnd, 11);
    edit.Undo();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("SELECT  FROM t")) << "the drop is undoable";
}

TEST_F(OrvaneDocTest, ContextMenuItemsAreGreyedByTheEditorsState)
{
    ASSERT_TRUE(Open());
    // Paste depends on the clipboard rather than on the editor's text, so with text there it is
    // enabled in all three cases.
    QApplication::clipboard()->setText(QStringLiteral("x"));
    struct Case
    {
        const char* name;
        QString text;
        long selStart;
        long selEnd;
        bool bCutCopy;
        bool bSelectAll;
    };
    const Case cases[] = {
        {"empty", QString(), 0, 0, false, false},
        {"text, caret only", QStringLiteral("SELECT 1"), 2, 2, false, true},
        {"text selected", QStringLiteral("SELECT 1"), 0, 6, true, true},
    };
    for (const Case& c : cases)
    {
        view->SetTextFromProgram(c.text, false);
        view->GetRichEditCtrl().SetSel(c.selStart, c.selEnd);
        // The caller owns the menu that GetContextMenu() returns, so it is deleted at the end of
        // each case.
        std::unique_ptr<QMenu> menu(view->GetContextMenu());
        std::map<QString, bool> enabled;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                enabled[action->text()] = action->isEnabled();
        EXPECT_EQ(enabled[QStringLiteral("Cu&t")], c.bCutCopy) << c.name;
        EXPECT_EQ(enabled[QStringLiteral("&Copy")], c.bCutCopy) << c.name;
        EXPECT_TRUE(enabled[QStringLiteral("&Paste")]) << c.name;
        EXPECT_EQ(enabled[QStringLiteral("&Select All")], c.bSelectAll) << c.name;
    }
}
