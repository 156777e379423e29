// The grid export as the user reaches it: Grid > Save Selection As from the
// grid's context menu and Ctrl+S on the focused grid, through the export
// dialog. What lands in the file (whole cell texts, the selection in either
// direction, binary values as hex where the grid holds their bytes), what
// the desktop is asked to open, the workbook made on a thread of its own
// while the window goes on, and the notes after it.
#include "execution/WorkerHost.h"
#include "platform/registry/RegistryStore.h"
#include "platform/shell/CalcConversion.h"
#include "platform/shell/DesktopOpen.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "results/AtomicFileWriter.h"
#include "results/ExcelPublish.h"
#include "results/ExportDialogEx.h"
#include "results/FileException.h"
#include "results/GridExportCells.h"
#include "results/HtmlTableWriter.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

namespace
{
using resultstest::Choose;
using resultstest::ExportScript;
using resultstest::ReadFile;
using resultstest::ResultSet;
using testsupport::SettleEvents;

const QString kLongKey = QStringLiteral("6b1d7c2e-0a9f-4e38-b5c1-d2e3f4a5b6c7");
const QString kLongText = QString(30000, u'y') + QStringLiteral(" \"end\"");

// Double-quote qualifier, delimiter text, field names and the workbook
// choice as given.
std::function<void(CExportDialogEx&)> Delimited(const QString& delimiter, bool names,
                                                bool workbook = false)
{
    return [=](CExportDialogEx& dialog)
    {
        dialog.QualifierBox()->setCurrentIndex(0);
        dialog.DelimiterBox()->setEditText(delimiter);
        dialog.ColumnNamesBox()->setChecked(names);
        dialog.ExcelBox()->setChecked(workbook);
    };
}

class GridExportTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        folder = testsupport::MakeTempFolder(QStringLiteral("gridExport"));
        WriteProfileString(QString::fromLatin1(kExportOptionsSection), std::nullopt, std::nullopt);
        previousOpener = shell::SetDesktopOpener(
            [this](const QUrl& url)
            {
                opened.push_back(url);
                return true;
            });
        ASSERT_NO_FATAL_FAILURE(ShowGrid(
            ResultSet{{"id", "name", "note"},
                      {{"1", "Ada", "say \"hi\"|x"},
                       {"2", "Chlo\u00e9", QString()},
                       {"3", "Brian", "(double-click to view the contents) | " + kLongKey}}},
            kLongKey, kLongText));
    }
    void TearDown() override
    {
        WaitForPublishing();
        shell::SetDesktopOpener(std::move(previousOpener));
        shell::SetCalcLocator(nullptr);
        ResultWindowTest::TearDown();
    }

    QString Path(const QString& name) const { return QDir(folder).filePath(name); }

    // Lets events run until the pane's publishing threads ended (a
    // conversion ends within its own time limit).
    void WaitForPublishing()
    {
        QElapsedTimer timer;
        timer.start();
        while (View() && View()->IsPublishingWorkbook() && timer.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        SettleEvents();
    }

    std::vector<QString> Messages(const ExportScript& script) const
    {
        std::vector<QString> texts;
        for (const ui::ModalRequest& request : script.requests)
            if (request.kind == QStringLiteral("MessageBox"))
                texts.push_back(request.text);
        return texts;
    }

    QString folder;
    std::vector<QUrl> opened;
    shell::DesktopOpener previousOpener;
};
} // namespace

TEST_F(GridExportTest, SaveSelectionAsWritesTheSelectionWholeInEitherDirection)
{
    struct Case
    {
        const char* name;
        long row, col, rowSel, colSel;
        QString delimiter;
        bool names;
        QByteArray bytes;
    };
    const QByteArray longCell = "\"" + QByteArray(30000, 'y') + " \"\"end\"\"\"";
    const Case cases[] = {
        {"top left to bottom right", 1, 2, 2, 3, "|", true,
         "\"name\"|\"note\"\r\n\"Ada\"|\"say \"\"hi\"\"|x\"\r\n\"Chlo\xc3\xa9\"|\"\""},
        {"bottom right to top left", 2, 3, 1, 2, "|", true,
         "\"name\"|\"note\"\r\n\"Ada\"|\"say \"\"hi\"\"|x\"\r\n\"Chlo\xc3\xa9\"|\"\""},
        {"a long cell is written whole", 3, 3, 2, 2, ",", false,
         "\"Chlo\xc3\xa9\",\"\"\r\n\"Brian\"," + longCell},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const QString path = Path(QStringLiteral("sel%1.csv").arg(++n));
        Select(c.row, c.col, c.rowSel, c.colSel);
        ExportScript script({Choose(path, 1, Delimited(c.delimiter, c.names))});
        ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS)) << c.name;
        ASSERT_FALSE(script.requests.empty()) << c.name;
        EXPECT_EQ(script.requests.front().caption, QStringLiteral("Save Selection")) << c.name;
        EXPECT_TRUE(Messages(script).empty()) << c.name;
        EXPECT_EQ(ReadFile(path), c.bytes) << c.name;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(GridExportTest, CtrlSOnTheGridSavesTheWholeGrid)
{
    Select(2, 2, 2, 2); // the selection does not limit Save
    const QString path = Path(QStringLiteral("all.txt"));
    ExportScript script({Choose(path, 1, Delimited(QStringLiteral("\t"), true))});
    PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
    ASSERT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(script.requests.front().caption, QStringLiteral("Save Grid Results As"));
    EXPECT_EQ(ReadFile(path), "\"id\"\t\"name\"\t\"note\"\r\n"
                              "\"1\"\t\"Ada\"\t\"say \"\"hi\"\"|x\"\r\n"
                              "\"2\"\t\"Chlo\xc3\xa9\"\t\"\"\r\n"
                              "\"3\"\t\"Brian\"\t\"" +
                                  QByteArray(30000, 'y') + " \"\"end\"\"\"");
}

// A run still filling the grid keeps long cell texts in the grid's facts
// while an export (Save Selection As and Save alike, delimited or HTML)
// reads them through the facts' own lock, so it writes each long value
// whole, never its key, however the two meet.
TEST_F(GridExportTest, ExportWritesWholeLongTextsWhileTheRunKeepsMore)
{
    struct Case
    {
        const char* name;
        int format;
        bool whole; // Ctrl+S on the grid, else Save Selection As
    };
    const Case cases[] = {
        {"save selection as delimited text", 1, false},
        {"save selection as HTML", 2, false},
        {"save the whole grid", 1, true},
    };
    CGridFacts& facts = WindowStateOf(*window).m_gridList.front()->Facts();
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path =
            Path(QStringLiteral("during%1.%2")
                     .arg(++n)
                     .arg(c.format == 1 ? QStringLiteral("csv") : QStringLiteral("htm")));
        Select(3, 3, 3, 3);
        std::atomic<bool> running{false};
        std::atomic<bool> stop{false};
        // A worker that keeps long texts of the grid, the shown one among
        // them, until the export has ended.
        std::thread worker(
            [&]
            {
                for (int i = 0; !stop; i = (i + 1) % 64)
                {
                    facts.KeepLongText(i == 0 ? kLongKey : QStringLiteral("more-%1").arg(i),
                                       kLongText);
                    running = true;
                }
            });
        while (!running)
            std::this_thread::yield();
        ExportScript script({Choose(path, c.format,
                                    [&](CExportDialogEx& dialog)
                                    {
                                        if (c.format == 1)
                                            Delimited(QStringLiteral(","), false)(dialog);
                                        else
                                            dialog.OpenHtmlBox()->setChecked(false);
                                    })});
        if (c.whole)
            PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
        else
            EXPECT_TRUE(
                ChooseFromMenu(c.format == 1 ? ID_SAVE_SELECTION_AS : ID_SAVE_SELECTION_AS_HTML));
        stop = true;
        worker.join();
        EXPECT_TRUE(Messages(script).empty());
        const QByteArray written = ReadFile(path);
        EXPECT_TRUE(written.contains(QByteArray(30000, 'y'))) << written.left(300).toStdString();
        EXPECT_FALSE(written.contains(kLongKey.toUtf8()));
    }
}

TEST_F(GridExportTest, HtmlFilesWritesThePageAndOpensItWhenAsked)
{
    struct Case
    {
        const char* name;
        bool open;
    };
    for (const Case c : {Case{"kept", false}, Case{"opened", true}})
    {
        opened.clear();
        const QString path = Path(QStringLiteral("my page %1.htm").arg(QString::fromUtf8(c.name)));
        Select(3, 3, 2, 1);
        ExportScript script({Choose(
            path, 2, [&](CExportDialogEx& dialog) { dialog.OpenHtmlBox()->setChecked(c.open); })});
        ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS_HTML)) << c.name;
        EXPECT_TRUE(Messages(script).empty()) << c.name;
        const QByteArray expected =
            QByteArray(kHtmlPageOpening) +
            "<TABLE BORDER=1>\r\n<TR>\r\n<TH align=\"left\">id</TH>\r\n"
            "<TH align=\"left\">name</TH>\r\n<TH align=\"left\">note</TH>\r\n</TR>\r\n"
            "<TR>\r\n<TD valign=\"top\">2</TD>\r\n<TD valign=\"top\">Chlo\xc3\xa9</TD>\r\n"
            "<TD valign=\"top\">&nbsp;</TD>\r\n</TR>\r\n"
            "<TR>\r\n<TD valign=\"top\">3</TD>\r\n<TD valign=\"top\">Brian</TD>\r\n"
            "<TD valign=\"top\">" +
            QByteArray(30000, 'y') + " &quot;end&quot;</TD>\r\n</TR>\r\n</TABLE>" +
            QByteArray(kHtmlPageClosing);
        EXPECT_EQ(ReadFile(path), expected) << c.name;
        if (c.open)
        {
            ASSERT_EQ(opened.size(), 1u) << c.name;
            EXPECT_EQ(opened.front(), QUrl::fromLocalFile(path)) << c.name;
        }
        else
        {
            EXPECT_TRUE(opened.empty()) << c.name;
        }
    }
}

TEST_F(GridExportTest, AnHtmlPageTheDesktopCannotOpenStaysWrittenAndTheFailureIsShown)
{
    shell::SetDesktopOpener([](const QUrl&) { return false; });
    const QString path = Path(QStringLiteral("refused.htm"));
    ExportScript script(
        {Choose(path, 2, [](CExportDialogEx& dialog) { dialog.OpenHtmlBox()->setChecked(true); }),
         [](const ui::ModalRequest&) { return IDOK; }});
    ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS_HTML));
    const std::vector<QString> messages = Messages(script);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(messages.front().isEmpty());
    EXPECT_TRUE(ReadFile(path).startsWith(QByteArray(kHtmlPageOpening)));
}

TEST_F(GridExportTest, CancelFatalErrorAndAFailedWriteLeaveTheFilesAsTheyWere)
{
    const QString path = Path(QStringLiteral("never.csv"));
    {
        ExportScript script({}); // the dialog is cancelled
        ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS));
        EXPECT_EQ(script.requests.size(), 1u);
    }
    {
        // A fatal grid error: Save Selection As asks nothing and writes
        // nothing, nor does Save.
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
        ExportScript script({Choose(path, 1, Delimited(QStringLiteral("|"), true))});
        ChooseFromMenu(ID_SAVE_SELECTION_AS);
        PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
        EXPECT_TRUE(script.requests.empty());
        WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
    }
    EXPECT_FALSE(QFile::exists(path));

    // A write that fails part way is told with the file's name and leaves
    // the file there before as it was.
    const QString old = Path(QStringLiteral("old.csv"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    Select(1, 1, 3, 3);
    ScopedFileFault fault({/*failAfterBytes=*/20, /*failCommit=*/false});
    ExportScript script({Choose(old, 1, Delimited(QStringLiteral("|"), true)),
                         [](const ui::ModalRequest&) { return IDYES; }, // replace it
                         [](const ui::ModalRequest&) { return IDOK; }});
    ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS));
    // The dialog, the question before replacing, the failure.
    ASSERT_EQ(script.requests.size(), 3u);
    const std::vector<QString> messages = Messages(script);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(script.requests.back().kind, QStringLiteral("MessageBox"));
    const QString prefix = QLatin1Char('\'') + old + QStringLiteral("'.\n\n");
    EXPECT_TRUE(messages.back().startsWith(prefix)) << messages.back().toStdString();
    EXPECT_GT(messages.back().size(), prefix.size());
    EXPECT_EQ(ReadFile(old), "old");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});
}

// A write the file system refuses part-way through the file (here a file-
// size limit below the export's size): the user is told, with the file's
// name, an older file stays whole and no partial file is left, whether or
// not a file was there before.
TEST_F(GridExportTest, AWriteThatFailsPartWayIsShownAndLeavesNoPartialFile)
{
    // The whole grid with its long text: more than twice the limit. The
    // settings the dialog saves stay well below it.
    constexpr rlim_t kLimit = 12 * 1024;
    ASSERT_GT(kLongText.size(), 2 * static_cast<qsizetype>(kLimit));
    ASSERT_LT(QFileInfo(CRegistryStore::Default().UserFile()).size(),
              static_cast<qint64>(kLimit / 2));
    struct Case
    {
        const char* name;
        QByteArray before; // empty: no file there before
    };
    const Case cases[] = {
        {"no file before", QByteArray()},
        {"an older file", QByteArray("id|name|note\r\nold|file|kept\r\n")},
    };
    int nCase = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString caseFolder = Path(QStringLiteral("limit%1").arg(++nCase));
        ASSERT_TRUE(QDir().mkpath(caseFolder));
        const QString path = caseFolder + QStringLiteral("/grid.csv");
        ExportScript::Step replace;
        if (!c.before.isEmpty())
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.before), c.before.size());
            replace = [](const ui::ModalRequest&) { return IDYES; };
        }
        std::deque<ExportScript::Step> steps{Choose(path, 1, Delimited(QStringLiteral("|"), true))};
        if (replace)
            steps.push_back(replace);
        steps.push_back([](const ui::ModalRequest&) { return IDOK; });
        ExportScript script(std::move(steps));
        Select(1, 1, 3, 3);
        {
            testsupport::ScopedFileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.Active());
            ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS));
        }
        // The dialog, the question before replacing a file, the failure.
        ASSERT_EQ(script.requests.size(), c.before.isEmpty() ? 2u : 3u);
        EXPECT_EQ(script.requests.back().kind, QStringLiteral("MessageBox"));
        EXPECT_EQ(script.requests.back().text.toStdString(),
                  (QLatin1Char('\'') + path + QStringLiteral("'.\n\n") +
                   GetFileExceptionText(static_cast<int>(FileExceptionCause::diskFull)))
                      .toStdString());
        if (c.before.isEmpty())
            EXPECT_FALSE(QFile::exists(path));
        else
            EXPECT_EQ(ReadFile(path), c.before);
        EXPECT_EQ(QDir(caseFolder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  c.before.isEmpty() ? QStringList() : QStringList{QStringLiteral("grid.csv")});
    }
}

TEST_F(GridExportTest, WorkbookIsMadeOnItsOwnThreadWhileTheWindowGoesOn)
{
    // A spreadsheet program that works until the test lets it end, then
    // fails: the command returns first, and the failure is shown after.
    const QString gate = Path(QStringLiteral("gate"));
    const QString fakeCalc = Path(QStringLiteral("soffice"));
    {
        QFile script(fakeCalc);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\nwhile [ ! -e '" + gate.toUtf8() +
                      "' ]; do sleep 0.05; done\necho 'Error: no luck' >&2\nexit 1\n"));
    }
    QFile::setPermissions(fakeCalc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = Path(QStringLiteral("slow.csv"));
    ExportScript script({Choose(path, 1,
                                [&](CExportDialogEx& dialog)
                                {
                                    dialog.m_bExcelAvailable = 1;
                                    Delimited(QStringLiteral(","), true, true)(dialog);
                                    shell::SetCalcLocator([fakeCalc] { return fakeCalc; });
                                }),
                         [](const ui::ModalRequest&) { return IDOK; }});
    Select(1, 1, 2, 1);
    ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS));
    EXPECT_EQ(ReadFile(path), "\"id\"\r\n\"1\"\r\n\"2\"");
    EXPECT_TRUE(View()->IsPublishingWorkbook());
    EXPECT_TRUE(Messages(script).empty());

    QFile(gate).open(QIODevice::WriteOnly);
    WaitForPublishing();
    EXPECT_FALSE(View()->IsPublishingWorkbook());
    const std::vector<QString> messages = Messages(script);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("Error: no luck")))
        << messages.front().toStdString();
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".xls")));
    EXPECT_EQ(ReadFile(path), "\"id\"\r\n\"1\"\r\n\"2\"") << "the delimited file stays";
    EXPECT_TRUE(opened.empty());
}

TEST_F(GridExportTest, WorkbookOfTheExportOpensWithTheDesktop)
{
    if (shell::FindCalcProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    const QString path = Path(QStringLiteral("book.csv"));
    ExportScript script({Choose(path, 1, Delimited(QStringLiteral(","), true, true))});
    ASSERT_TRUE(ChooseFromMenu(ID_SAVE_SELECTION_AS));
    WaitForPublishing();
    EXPECT_TRUE(Messages(script).empty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(path + QStringLiteral(".xls")));
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".xls")));
}

TEST_F(GridExportTest, AWorkbookOfMoreColumnsThanASheetHoldsIsNoted)
{
    if (shell::FindCalcProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    // A sheet holds 256 columns; the grid has 300.
    ASSERT_EQ(kWorkbookMaxColumns, 256);
    ResultSet wide;
    wide.rows.resize(2);
    for (int col = 1; col <= 300; ++col)
    {
        wide.captions << QStringLiteral("c%1").arg(col);
        wide.rows[0] << QString::number(col);
        wide.rows[1] << QStringLiteral("x");
    }
    Deliver({wide});
    window->GoToGrid(2);
    SettleEvents();
    ASSERT_TRUE(View()->IsGridShown());
    const QString path = Path(QStringLiteral("wide.csv"));
    ExportScript script({Choose(path, 1, Delimited(QStringLiteral(","), true, true)),
                         [](const ui::ModalRequest&) { return IDOK; }});
    PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
    WaitForPublishing();
    const std::vector<QString> messages = Messages(script);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), WorkbookLimitNote(path, 3, 300, 0));
    EXPECT_EQ(script.requests.back().type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(opened.size(), 1u);
}

// The grid does not hold the bytes of every binary value (NULL, a zero byte
// and bytes that are not UTF-8 show as "<Binary/Raw>"): Save As writes hex
// where it holds them and the placeholder where it does not, and says so
// after the file is written, in either format; a grid holding every value's
// bytes is saved without a word. Line breaks inside values stay as they are.
TEST_F(GridExportTest, BinaryValuesTheGridDoesNotHoldAreSavedAsThePlaceholderAndNoted)
{
    struct Case
    {
        const char* name;
        QStringList data;
        QString file;
        int nFormat;
        QByteArray table;
        int nNotHeld;
    };
    const QByteArray htmlRows = "<TR>\r\n<TD valign=\"top\">1</TD>\r\n"
                                "<TD valign=\"top\">0x414243</TD>\r\n"
                                "<TD valign=\"top\">l1\nl2</TD>\r\n</TR>\r\n"
                                "<TR>\r\n<TD valign=\"top\">2</TD>\r\n"
                                "<TD valign=\"top\">&lt;Binary/Raw&gt;</TD>\r\n"
                                "<TD valign=\"top\">cr\rx</TD>\r\n</TR>\r\n";
    const Case cases[] = {
        {"delimited text",
         {"ABC", "<Binary/Raw>"},
         "bin.csv",
         1,
         "\"id\",\"data\",\"note\"\r\n\"1\",\"0x414243\",\"l1\nl2\"\r\n"
         "\"2\",\"<Binary/Raw>\",\"cr\rx\"",
         1},
        {"HTML",
         {"ABC", "<Binary/Raw>"},
         "bin.htm",
         2,
         QByteArray(kHtmlPageOpening) +
             "<TABLE BORDER=1>\r\n<TR>\r\n<TH align=\"left\">id</TH>\r\n"
             "<TH align=\"left\">data</TH>\r\n<TH align=\"left\">note</TH>\r\n</TR>\r\n" +
             htmlRows + "</TABLE>" + QByteArray(kHtmlPageClosing),
         1},
        {"every value held",
         {"ABC", ""},
         "held.csv",
         1,
         "\"id\",\"data\",\"note\"\r\n\"1\",\"0x414243\",\"l1\nl2\"\r\n\"2\",\"\",\"cr\rx\"",
         0},
    };
    int nGrid = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Deliver({ResultSet{{"id", "data", "note"},
                           {{"1", c.data[0], "l1\nl2"}, {"2", c.data[1], "cr\rx"}}}});
        window->GoToGrid(++nGrid);
        SettleEvents();
        ASSERT_TRUE(View()->IsGridShown());
        resultstest::SetBinaryColumns(View()->m_pGrid, {2});
        const QString path = Path(c.file);
        std::function<void(CExportDialogEx&)> setup = Delimited(QStringLiteral(","), true);
        if (c.nFormat == 2)
            setup = [](CExportDialogEx& dialog) { dialog.OpenHtmlBox()->setChecked(false); };
        ExportScript script(
            {Choose(path, c.nFormat, setup), [](const ui::ModalRequest&) { return IDOK; }});
        PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
        EXPECT_EQ(ReadFile(path), c.table);
        const std::vector<QString> messages = Messages(script);
        if (c.nNotHeld == 0)
        {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), BinaryNotHeldNote(c.nNotHeld, path));
        EXPECT_TRUE(messages.front().contains(QStringLiteral("1 binary value(s)")))
            << messages.front().toStdString();
        EXPECT_EQ(script.requests.back().type & MB_ICONMASK, MB_ICONINFORMATION);
    }
}

// A workbook cell holds at most 32,767 characters; Calc cuts a longer text,
// and the note after the workbook says how many were cut.
TEST_F(GridExportTest, AWorkbookWithTextsLongerThanACellHoldsIsNoted)
{
    ASSERT_FALSE(shell::FindCalcProgram().isEmpty()) << "LibreOffice Calc is part of the set-up";
    ASSERT_EQ(kWorkbookMaxCellCharacters, 32767);
    Deliver({ResultSet{{"a", "b"},
                       {{QString(40000, u'x'), QString(32767, u'y')},
                        {QString(32768, u'z'), QStringLiteral("short")}}}});
    window->GoToGrid(2);
    SettleEvents();
    ASSERT_TRUE(View()->IsGridShown());
    const QString path = Path(QStringLiteral("long.csv"));
    ExportScript script({Choose(path, 1, Delimited(QStringLiteral(","), true, true)),
                         [](const ui::ModalRequest&) { return IDOK; }});
    PressCtrlOnGrid(Qt::Key_S, QStringLiteral("s"));
    WaitForPublishing();
    const std::vector<QString> messages = Messages(script);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), WorkbookLimitNote(path, 3, 2, 2));
    EXPECT_TRUE(messages.front().contains(QStringLiteral("32767")))
        << messages.front().toStdString();
    EXPECT_EQ(script.requests.back().type & MB_ICONMASK, MB_ICONINFORMATION);
    EXPECT_EQ(opened.size(), 1u);
}
