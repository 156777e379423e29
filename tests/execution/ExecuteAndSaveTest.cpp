// Execute and save in a query window against the throwaway PostgreSQL
// server: every row-returning result set of every batch of a run goes into
// a file of its own, the window reports each file and counts them, and a
// cancelled run leaves nothing under the name it was writing.
#include "platform/ado/Ado.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "results/ResultView.h"
#include "tests/support/EventWait.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/MenuText.h"
#include "tests/support/PgCluster.h"
#include "tests/support/QueryWindowHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

// The step of a real key press that offers the key to the shortcuts of the
// focused window before the widget sees it (as Qt's own test tools do).
extern Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                      Qt::KeyboardModifiers mods,
                                                      const QString& text, bool autorep,
                                                      ushort count);

namespace
{
using testsupport::SettleEvents;

QByteArray ReadBytes(const QString& path)
{
    // A file that cannot be opened yields a readable marker instead of empty bytes, so a failed
    // comparison tells a missing file from one that is there but empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Whether this process has a file open in folder (a named or an unnamed
// temporary file alike).
bool HasFileOpenIn(const QString& folder)
{
    // Linux lists each open descriptor here as a link to its file. QDir::System is needed because
    // the link of an unnamed or deleted file points to nothing that exists, and entryList leaves
    // such links out otherwise. The slash added to folder keeps a neighbour whose name merely
    // starts the same from matching.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        if (QFile::symLinkTarget(fds.filePath(fd)).startsWith(folder + QLatin1Char('/')))
            return true;
    return false;
}

class ExecuteAndSaveTest : public testsupport::QueryWindowHost
{
protected:
    // Opens a window on the shared PostgreSQL server with GO as its batch separator. The text in
    // extra lands inside the quoted Extended Properties, so it has to begin with a semicolon, as
    // in ";Fetch=5". If the connection fails, the null pointer is passed on for the caller to
    // assert.
    CChildFrame* OpenPgWindow(const QString& extra = QString())
    {
        CChildFrame* window = OpenConnectedWindow(
            QStringLiteral("Provider=MSDASQL;Extended Properties=\"") +
            testsupport::PgCluster::Shared().ConnectionString() + extra + QLatin1Char('"'));
        if (window)
            WindowStateOf(*window).m_strBatchSeparator = QStringLiteral("GO");
        return window;
    }

    // Describes a delimited text file in the test's own folder. Files written with these options
    // hold their values without quotes, so a result of one column and one row is just "a" and "1",
    // each ended by a carriage return and line feed.
    ExportOptions CsvTo(const QString& name) const
    {
        ExportOptions options;
        options.m_nFormat = ExportFormatDelimitedText;
        options.m_strPath = folder.filePath(name);
        options.m_strQualifier = QString();
        options.m_strDelimiter = QStringLiteral(";");
        return options;
    }

    // Hidden files are listed as well, so a temporary file left behind under a dotted name would
    // be counted. Time order puts the newest first, and the reversal makes it oldest first.
    QStringList Files() const
    {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    }

    // Made anew for each test and deleted with the fixture, so file counts start at zero.
    QTemporaryDir folder;
};

TEST_F(ExecuteAndSaveTest, EveryResultSetOfEveryBatchGoesIntoAFileOfItsOwn)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_TRUE(folder.isValid());
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    // Save mode covers one run, so it is set right before it, with the name that the first result
    // set will take.
    window->SetSaveMode(CsvTo(QStringLiteral("r.csv")));
    // The first batch has two statements that return rows and two that do not. The second batch
    // reads the temporary table made by the first, which works only if both run in the same
    // database session.
    ASSERT_TRUE(Run(window, QStringLiteral("SELECT 1 AS a; CREATE TEMP TABLE tt (i int); "
                                           "INSERT INTO tt VALUES (5), (6); SELECT 'x' AS b\n"
                                           "GO\n"
                                           "SELECT i FROM tt ORDER BY i")));

    // Only the first result set gets the name as given. Later ones add a running number and a key:
    // r.csv, then r_1_ and r_2_, each followed by 32 upper-case hex digits.
    const QString first = folder.filePath(QStringLiteral("r.csv"));
    EXPECT_EQ(ReadBytes(first), QByteArray("a\r\n1\r\n"));
    const QDir dir(folder.path());
    const QStringList second = dir.entryList({QStringLiteral("r_1_*.csv")}, QDir::Files);
    const QStringList third = dir.entryList({QStringLiteral("r_2_*.csv")}, QDir::Files);
    // Asserted rather than expected, because the lines below take the first element of each list.
    ASSERT_EQ(second.size(), 1) << Files().join(u' ').toStdString();
    ASSERT_EQ(third.size(), 1) << Files().join(u' ').toStdString();
    const QRegularExpression key(QStringLiteral("^r_[12]_[0-9A-F]{32}\\.csv$"));
    EXPECT_TRUE(key.match(second[0]).hasMatch()) << second[0].toStdString();
    EXPECT_TRUE(key.match(third[0]).hasMatch()) << third[0].toStdString();
    EXPECT_EQ(ReadBytes(dir.filePath(second[0])), QByteArray("b\r\nx\r\n"));
    // The second batch goes on counting.
    EXPECT_EQ(ReadBytes(dir.filePath(third[0])), QByteArray("i\r\n5\r\n6\r\n"));
    // Three SELECTs, three files: this shows that the CREATE and INSERT statements wrote none and
    // that no temporary file stayed behind.
    EXPECT_EQ(Files().size(), 3) << Files().join(u' ').toStdString();

    const QString text = WindowStateOf(*window).m_pResultView->toPlainText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Saved '") + first + QStringLiteral("' successfully.\n\n")))
        << text.toStdString();
    // The count of the INSERT is reported between the lines about saved files, so save mode does
    // not silence statements without rows.
    EXPECT_TRUE(text.contains(QStringLiteral("[2 row(s) affected]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Saved '") + dir.filePath(third[0]) +
                              QStringLiteral("' successfully.")))
        << text.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
              QStringLiteral("Number of result sets saved: 3"));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch completed"));
    // Save mode lasted the run, and so did the text mode it switched on.
    EXPECT_FALSE(WindowStateOf(*window).m_bSaveMode);
    EXPECT_FALSE(WindowStateOf(*window).m_bResultsInText);
    EXPECT_TRUE(WindowStateOf(*window).m_gridList.empty());
}

TEST_F(ExecuteAndSaveTest, CancelledRunLeavesNoFileUnderTheNameItWasWriting)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_TRUE(folder.isValid());
    // Rows arrive a few at a time, so the file is being written while the
    // statement still runs.
    CChildFrame* window = OpenPgWindow(QStringLiteral(";UseDeclareFetch=1;Fetch=5"));
    ASSERT_NE(window, nullptr);
    window->SetSaveMode(CsvTo(QStringLiteral("slow.csv")));
    // At a hundredth of a second per row, the whole result would take at least 1000 seconds, so
    // the run cannot end by itself before the cancel. A block of five rows arrives about every 50
    // ms.
    StartRun(window, QStringLiteral("SELECT g, pg_sleep(0.01) FROM generate_series(1, 100000) g"));
    QElapsedTimer timer;
    timer.start();
    // Waits for the worker to open its output file; a cancel before that would prove nothing about
    // cleaning up. The loop also stops after ten seconds, so the assertion after it is what tells
    // success from a timeout.
    while (!HasFileOpenIn(folder.path()) && timer.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(HasFileOpenIn(folder.path()));
    ASSERT_TRUE(WindowStateOf(*window).m_bRunning);

    EXPECT_TRUE(window->CancelQuery());
    ASSERT_TRUE(WaitForEnd(window, 10000));
    EXPECT_EQ(WindowStateOf(*window).m_strStatusText, QStringLiteral("Query batch canceled"));
    // Both checks are needed: the folder listing shows that no name was left, and the descriptor
    // check that no unnamed file is still held open.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
    EXPECT_FALSE(HasFileOpenIn(folder.path()));
    EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
              QStringLiteral("Number of result sets saved: 0"));
}

TEST_F(ExecuteAndSaveTest, CommandsAskForTheFileInTheirFormatAndRunTheQueryInSaveMode)
{
    OV_REQUIRE_PG_CLUSTER();
    ASSERT_TRUE(folder.isValid());
    // Addresses the section as a whole, so it comes before the single entry written next.
    WriteProfileString(QString::fromLatin1(kExportOptionsSection), std::nullopt, std::nullopt);
    // Publishing a workbook is not what this test is about, and each one
    // would start LibreOffice.
    WriteProfileInt(QString::fromLatin1(kExportOptionsSection), QStringLiteral("ExportToExcel"), 0);
    // The stylesheet of XML shown as a table comes from the program's folder.
    app.m_strProgramFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
    // Stops here with a plain failure if OV_PROGRAM_DIR is unset or points elsewhere, instead of
    // failing later in the XML case.
    ASSERT_TRUE(QFile::exists(app.m_strProgramFolder + QStringLiteral("/OVADO61.xsl")));
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    enum class Way
    {
        KeyInEditor,
        ToolBar,
        Menu
    };
    struct Case
    {
        const char* label;
        Way way;
        // Used by the toolbar and menu ways only; the key press reaches its command through the
        // shortcut.
        UINT nID;
        int format;
        const char* file;
    };
    const Case cases[] = {
        {"Ctrl+F5", Way::KeyInEditor, ID_EXECUTE_AND_SAVE_CSV, 1, "key.csv"},
        {"toolbar button", Way::ToolBar, ID_EXECUTE_AND_SAVE_AS, 1, "bar.csv"},
        {"Export Files", Way::Menu, ID_EXECUTE_AND_SAVE_CSV, 1, "menu.csv"},
        {"HTML Files", Way::Menu, ID_EXECUTE_AND_SAVE_HTML, 2, "page.htm"},
        {"XML Files", Way::Menu, ID_EXECUTE_AND_SAVE_XML, 3, "data.xml"},
        {"ADTG Files", Way::Menu, ID_EXECUTE_AND_SAVE_ADTG, 4, "data.adtg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("SELECT 7 AS n"));
        const QString path = folder.filePath(QString::fromLatin1(c.file));
        std::vector<ui::ModalRequest> requests;
        int shownFormat = 0;
        QString proposed;
        // Answers each modal dialog during the run. Anything but the export dialog is cancelled
        // yet still recorded, so an unexpected message box shows up as a second request below.
        testsupport::ModalAnswererScope answering(
            [&](const ui::ModalRequest& request)
            {
                requests.push_back(request);
                auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                shownFormat = dialog->GetFilterIndex();
                // Has to be read before selectFile puts the test's own path in place of the
                // proposed name.
                proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                dialog->selectFile(path);
                return IDOK;
            });
        // Brings the enabled state of the commands up to date first: Qt ignores a click on a
        // disabled button and a trigger on a disabled action.
        frame->Commands().UpdateIdleActions();
        switch (c.way)
        {
        case Way::KeyInEditor:
        {
            // A key reaches a window's shortcuts only while that window is
            // the active one; on a busy machine that may take a moment.
            frame->activateWindow();
            WindowStateOf(*window).m_pQryView->setFocus();
            ASSERT_TRUE(testsupport::PumpUntil(
                [&]
                {
                    return QApplication::activeWindow() == frame &&
                           QApplication::focusWidget() == WindowStateOf(*window).m_pQryView;
                },
                30000));
            const QKeyCombination key = Qt::CTRL | Qt::Key_F5;
            // A true result means that a shortcut took the key. Only otherwise does the editor get
            // the key press itself, so the command cannot run twice.
            if (!qt_sendShortcutOverrideEvent(WindowStateOf(*window).m_pQryView, 0, key.key(),
                                              key.keyboardModifiers(), QString(), false, 1))
            {
                QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
                QApplication::sendEvent(WindowStateOf(*window).m_pQryView, &press);
            }
            break;
        }
        case Way::ToolBar:
        {
            QToolButton* button = WindowStateOf(*window).m_wndToolBar.GetButton(
                WindowStateOf(*window).m_wndToolBar.CommandToIndex(c.nID));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isEnabled()) << "button greyed";
            button->click();
            break;
        }
        case Way::Menu:
        {
            QAction* item = nullptr;
            // The assignment inside the condition keeps the item that was found and ends the
            // search at the first menu holding the command. If no menu has it, item ends as null
            // and the assertion below reports it.
            for (QAction* top : frame->menuBar()->actions())
                if (top->menu() && (item = testsupport::FindCommandItem(top->menu(), c.nID)))
                    break;
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(item->isEnabled()) << "menu item greyed";
            item->trigger();
            break;
        }
        }
        ASSERT_TRUE(WaitForEnd(window, 30000));
        // Comes after the end of the run, so dialogs raised while it saves are recorded too.
        answering.Restore();

        ASSERT_EQ(requests.size(), 1U);
        EXPECT_EQ(requests[0].kind, QStringLiteral("CExportDialogEx"));
        EXPECT_EQ(requests[0].caption, QStringLiteral("Execute and Save As"));
        EXPECT_EQ(shownFormat, c.format);
        EXPECT_EQ(proposed, QStringLiteral("SELECT_7_AS_n"));
        // Text files are compared byte by byte, here with quoted fields. For the other formats a
        // size above 20 bytes is enough, and the nine characters of the missing-file marker fail
        // that check.
        if (c.format == ExportFormatDelimitedText)
            EXPECT_EQ(ReadBytes(path), QByteArray("\"n\"\r\n\"7\"\r\n"));
        else
            EXPECT_GT(ReadBytes(path).size(), 20) << ReadBytes(path).toStdString();
        EXPECT_EQ(WindowStateOf(*window).m_strOutputCaption,
                  QStringLiteral("Number of result sets saved: 1"))
            << WindowStateOf(*window).m_pResultView->toPlainText().toStdString();
        EXPECT_FALSE(WindowStateOf(*window).m_bSaveMode);
    }
}
} // namespace
