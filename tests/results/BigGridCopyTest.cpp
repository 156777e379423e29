// The copy and save commands on a grid big enough that the copy or the
// file is made beside the window's event loop: the clipboard and the file
// get the same text, cell for cell, as the grid's cells give on the
// window's thread (long cells whole, binary values as hex, the note of
// those the grid does not hold); meanwhile the window goes on answering,
// the status pane shows how far the command is, and the clipboard and the
// target file still hold what they held; and Esc pressed while one runs
// stops it and leaves the clipboard, or the target file, as it was.
#include "platform/ui/Commands.h"
#include "platform/ui/ThreadHandoff.h"
#include "results/AtomicFileWriter.h"
#include "results/DelimitedTextWriter.h"
#include "results/ExportDialogEx.h"
#include "results/ExportOptions.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/GridJob.h"
#include "results/HtmlTableWriter.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <deque>
#include <functional>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// More cells than a copy makes at once on the window's thread.
constexpr long kRows = 60000;

const QString kLongKey = QStringLiteral("6b1f0e2d-3c4b-5a69-7887-96a5b4c3d2e1");
const QString kLongText = QString(30000, u'q') + QStringLiteral(" <end> & \"tail\"");

// Row i: a number, a text with characters HTML escapes, a binary value
// (its bytes as text, none in every 1,000th row, the grid's placeholder in
// row 777) and a note empty in every third row; row 41,234 holds the long
// cell's marker, which the copies write as the whole text.
ResultSet BigSet()
{
    ResultSet set{{"n", "label <&>", "data", "note"}, {}};
    set.rows.reserve(kRows);
    for (long i = 1; i <= kRows; ++i)
        set.rows.push_back(
            {QString::number(i * 7919 % 100003),
             QStringLiteral("item \"%1\" <%2> & co").arg(i).arg(i % 97),
             i == 777        ? QStringLiteral("<Binary/Raw>")
             : i % 1000 == 0 ? QString()
                             : QStringLiteral("AB%1").arg(i % 13),
             i % 3 == 0 ? QString() : QStringLiteral("Gr\u00fc\u00dfe\t%1\n").arg(i)});
    set.rows[41233][3] = QStringLiteral("(double-click to view the contents) | ") + kLongKey;
    return set;
}

// At the copy's first report of progress, the worker waits while the
// window's thread runs look (which may press Esc); it then waits to see the
// stop when Esc was pressed.
class WhileCopying
{
public:
    explicit WhileCopying(std::function<void()> look, bool bWaitForStop)
    {
        CGridJob::SetAdvanceHookForTesting(
            [this, look, bWaitForStop](const CGridJob::Context& context)
            {
                if (m_bStarted.exchange(true))
                    return;
                ui::PostCall(qApp,
                             [this, look]
                             {
                                 look();
                                 m_bLooked = true;
                             });
                QElapsedTimer timer;
                timer.start();
                while (!(m_bLooked && (!bWaitForStop || context.Stopped())) &&
                       timer.elapsed() < 60000)
                    QThread::msleep(1);
                m_bStopSeen = context.Stopped();
            });
    }
    ~WhileCopying() { CGridJob::SetAdvanceHookForTesting({}); }
    WhileCopying(const WhileCopying&) = delete;
    WhileCopying& operator=(const WhileCopying&) = delete;

    // The window's thread ran look while the copy was under way.
    bool Looked() const { return m_bLooked; }
    bool StopSeen() const { return m_bStopSeen; }

private:
    std::atomic<bool> m_bStarted{false};
    std::atomic<bool> m_bLooked{false};
    std::atomic<bool> m_bStopSeen{false};
};

class BigGridCopyTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(ShowGrid(BigSet(), kLongKey, kLongText));
        ASSERT_EQ(Control()->GetRows(), kRows + 1);
        resultstest::SetBinaryColumns(View()->m_pGrid, {3});
        WindowStateOf(*window).m_strQuotePrefix = QStringLiteral("[");
        WindowStateOf(*window).m_strQuoteSuffix = QStringLiteral("]");
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    QString StatusText() const { return frame->m_wndStatusBar.GetPaneText(0); }
    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

    // Gives command nID as the user does: Ctrl+C on the focused grid for
    // ID_EDIT_COPY, else the grid's menu item.
    void Give(UINT nID)
    {
        if (nID == ID_EDIT_COPY)
            PressCtrlOnGrid(Qt::Key_C, QStringLiteral("c"));
        else
            ASSERT_TRUE(ChooseFromMenu(nID));
    }

    // The copy text of the selection, made cell by cell on this thread
    // from the cells the exports write.
    QString TextOfCells(GridCopyMode mode)
    {
        CGridExportCells cells(*View());
        const CMSHFlexGrid* grid = View()->m_pGrid;
        return BuildGridCopyText(
            mode, GetGridSelection(*grid->GetControl()),
            [&](long row, long col)
            { return row == 0 ? grid->GetTextMatrix(0, col) : cells.Cell(row, col); },
            QStringLiteral("["), QStringLiteral("]"));
    }
};

struct CopyCase
{
    const char* name;
    UINT nID;
    GridCopyMode mode; // for the text copies
    bool bHtml;
};

const CopyCase kCopies[] = {
    {"Ctrl+C", ID_EDIT_COPY, GridCopyMode::Data, false},
    {"names and data", ID_COPY_COLUMN_NAMES_AND_DATA, GridCopyMode::NamesAndData, false},
    {"HTML", ID_COPY_HTML, GridCopyMode::Data, true},
};
} // namespace

TEST_F(BigGridCopyTest, ABigCopyHoldsEveryCellWholeWhileTheWindowGoesOn)
{
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_SELECT_ALL));
    for (const CopyCase& c : kCopies)
    {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const QString expected =
            c.bHtml ? ExportGridToHtmlTable(*View(), true).trimmed() : TextOfCells(c.mode);
        ASSERT_TRUE(expected.contains(QString(30000, u'q') + (c.bHtml ? " &lt;end&gt;" : " <end>")))
            << "the long cell is copied whole";
        ASSERT_TRUE(expected.contains(c.bHtml ? QStringLiteral(">0x414231<")
                                              : QStringLiteral("\t0x414231\t")));
        QString statusMeanwhile;
        QString clipboardMeanwhile;
        resultstest::ExportScript script({[](const ui::ModalRequest&) { return IDOK; }});
        {
            WhileCopying meanwhile(
                [&]
                {
                    statusMeanwhile = StatusText();
                    clipboardMeanwhile = ClipboardText();
                },
                false);
            Give(c.nID);
            ASSERT_TRUE(meanwhile.Looked()) << "the copy held the window's thread";
        }
        EXPECT_TRUE(statusMeanwhile.startsWith(QStringLiteral("Please wait... ")) &&
                    statusMeanwhile.endsWith(u'%'))
            << statusMeanwhile.toStdString();
        EXPECT_EQ(clipboardMeanwhile, QStringLiteral("before"));
        EXPECT_TRUE(StatusText().isEmpty());
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->text().size(), expected.size());
        EXPECT_TRUE(data->text() == expected);
        if (c.bHtml)
        {
            EXPECT_TRUE(data->html() == expected);
            EXPECT_TRUE(data->data(ClipboardHtmlFormat()) == BuildClipboardHtml(expected.toUtf8()));
        }
        // The placeholder of row 777 is said after the copy, once.
        ASSERT_EQ(script.requests.size(), 1u);
        EXPECT_EQ(script.requests.front().text, BinaryNotHeldNote(1));
    }
}

TEST_F(BigGridCopyTest, EscDuringACopyLeavesTheClipboardAsItWas)
{
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_SELECT_ALL));
    for (const CopyCase& c : kCopies)
    {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        resultstest::ExportScript script({[](const ui::ModalRequest&) { return IDOK; }});
        QWidget* grid = Control()->View();
        {
            WhileCopying esc(
                [grid]
                {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(grid, &press);
                },
                true);
            Give(c.nID);
            ASSERT_TRUE(esc.Looked()) << "the copy held the window's thread";
            EXPECT_TRUE(esc.StopSeen());
        }
        SettleEvents();
        EXPECT_EQ(ClipboardText(), QStringLiteral("before"));
        EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasHtml());
        EXPECT_TRUE(script.requests.empty()) << "a stopped copy says nothing";
        EXPECT_TRUE(StatusText().isEmpty());
    }
    // Left to run, the next copy is whole.
    resultstest::ExportScript script({[](const ui::ModalRequest&) { return IDOK; }});
    Give(ID_EDIT_COPY);
    EXPECT_EQ(ClipboardText(), TextOfCells(GridCopyMode::Data));
}

namespace
{
// The export dialog answered with path, the format's file type and, for
// delimited text, a double-quote qualifier, "|" and the column names; the
// question whether to replace the file with Yes, the binary note with OK.
std::deque<resultstest::ExportScript::Step> SaveSteps(const QString& path, int nFormat)
{
    return {resultstest::Choose(path, nFormat,
                                [nFormat](CExportDialogEx& dialog)
                                {
                                    if (nFormat != ExportFormatDelimitedText)
                                    {
                                        dialog.OpenHtmlBox()->setChecked(false);
                                        return;
                                    }
                                    dialog.QualifierBox()->setCurrentIndex(0);
                                    dialog.DelimiterBox()->setEditText(QStringLiteral("|"));
                                    dialog.ColumnNamesBox()->setChecked(true);
                                    dialog.ExcelBox()->setChecked(false);
                                }),
            [](const ui::ModalRequest& request)
            { return request.text.contains(QStringLiteral("Replace")) ? IDYES : IDOK; }};
}

struct SaveCase
{
    const char* name;
    UINT nID;
    int nFormat;
    const char* fileName;
};

const SaveCase kSaves[] = {
    {"delimited text", ID_SAVE_SELECTION_AS, ExportFormatDelimitedText, "grid.csv"},
    {"HTML", ID_SAVE_SELECTION_AS_HTML, ExportFormatHtml, "grid.htm"},
};
} // namespace

TEST_F(BigGridCopyTest, ABigSaveWritesEveryCellWholeWhileTheWindowGoesOn)
{
    QTemporaryDir folder;
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_SELECT_ALL));
    for (const SaveCase& c : kSaves)
    {
        SCOPED_TRACE(c.name);
        // What the grid's cells make on this thread, through the writers
        // the saves have always used.
        const QString expectedPath = folder.filePath(QStringLiteral("expected%1").arg(c.nFormat));
        if (c.nFormat == ExportFormatHtml)
            ExportGridToHtmlFile(*View(), true, expectedPath);
        else
        {
            CAtomicFileWriter expected(expectedPath);
            expected.Open();
            ExportGridToCsv(*View(), expected, QStringLiteral("\""), QStringLiteral("|"), TRUE,
                            FALSE, TRUE);
        }
        const QByteArray expected = resultstest::ReadFile(expectedPath);
        ASSERT_TRUE(expected.contains(QString(30000, u'q').toUtf8())) << "the long cell whole";
        ASSERT_TRUE(expected.contains("0x414231"));

        const QString path =
            folder.filePath(QStringLiteral("saved ") + QString::fromLatin1(c.fileName));
        QString statusMeanwhile;
        bool bFileMeanwhile = true;
        resultstest::ExportScript script(SaveSteps(path, c.nFormat));
        {
            WhileCopying meanwhile(
                [&]
                {
                    statusMeanwhile = StatusText();
                    bFileMeanwhile = QFile::exists(path);
                },
                false);
            ASSERT_TRUE(ChooseFromMenu(c.nID));
            ASSERT_TRUE(meanwhile.Looked()) << "the save held the window's thread";
        }
        EXPECT_TRUE(statusMeanwhile.startsWith(QStringLiteral("Please wait... ")) &&
                    statusMeanwhile.endsWith(u'%'))
            << statusMeanwhile.toStdString();
        EXPECT_FALSE(bFileMeanwhile) << "the file is put in place once whole";
        const QByteArray saved = resultstest::ReadFile(path);
        ASSERT_EQ(saved.size(), expected.size());
        EXPECT_TRUE(saved == expected);
        ASSERT_EQ(script.requests.size(), 2u);
        EXPECT_EQ(script.requests.back().text, BinaryNotHeldNote(1, path));
    }
}

TEST_F(BigGridCopyTest, EscDuringASaveLeavesTheFileAsItWas)
{
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_SELECT_ALL));
    for (const SaveCase& c : kSaves)
    {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QString::fromLatin1(c.fileName));
        resultstest::WriteFile(path, "what the file held");
        resultstest::ExportScript script(SaveSteps(path, c.nFormat));
        QWidget* grid = Control()->View();
        {
            WhileCopying esc(
                [grid]
                {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(grid, &press);
                },
                true);
            ASSERT_TRUE(ChooseFromMenu(c.nID));
            ASSERT_TRUE(esc.Looked()) << "the save held the window's thread";
            EXPECT_TRUE(esc.StopSeen());
        }
        SettleEvents();
        EXPECT_EQ(resultstest::ReadFile(path), QByteArray("what the file held"));
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files),
                  QStringList{QFileInfo(path).fileName()})
            << "nothing is left beside it";
        ASSERT_EQ(script.requests.size(), 2u) << "a stopped save says nothing";
        EXPECT_TRUE(script.requests.back().text.contains(QStringLiteral("Replace")));
        EXPECT_TRUE(StatusText().isEmpty());
    }
}

namespace
{
// One cell holding a text of 8 million characters: one cell, but as much
// copying and converting as a grid of hundreds of thousands.
class LongCellCopyTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ResultSet set{{"doc"},
                      {{QStringLiteral("(double-click to view the contents) | ") + kLongKey}}};
        ASSERT_NO_FATAL_FAILURE(ShowGrid(set, kLongKey, LongText()));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    static QString LongText()
    {
        static const QString text =
            QStringLiteral("start ") + QString(8000000, u'w') + QStringLiteral(" end");
        return text;
    }
};
} // namespace

// Ctrl+A, Ctrl+C on a grid whose one cell holds a long text: the text is
// copied whole, beside the window's event loop (which goes on meanwhile),
// and Esc stops it with the clipboard left as it was.
TEST_F(LongCellCopyTest, ALongCellIsCopiedBesideTheWindowAndEscStopsIt)
{
    PressCtrlOnGrid(Qt::Key_A, QStringLiteral("a"));
    {
        QString clipboardMeanwhile;
        WhileCopying meanwhile([&] { clipboardMeanwhile = QGuiApplication::clipboard()->text(); },
                               false);
        PressCtrlOnGrid(Qt::Key_C, QStringLiteral("c"));
        ASSERT_TRUE(meanwhile.Looked()) << "the copy held the window's thread";
        EXPECT_EQ(clipboardMeanwhile, QStringLiteral("before"));
    }
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), LongText().size());
    EXPECT_TRUE(copied == LongText()) << "the cell is not copied whole";

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QWidget* grid = Control()->View();
    {
        WhileCopying esc(
            [grid]
            {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(grid, &press);
            },
            true);
        PressCtrlOnGrid(Qt::Key_C, QStringLiteral("c"));
        ASSERT_TRUE(esc.Looked()) << "the copy held the window's thread";
        EXPECT_TRUE(esc.StopSeen());
    }
    SettleEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}
