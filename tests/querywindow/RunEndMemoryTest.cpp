// What a query's run leaves in the allocator for the window's thread. The
// SQLite driver reads a whole result into one small block per value before
// the first row is fetched; once those blocks are freed, the allocator keeps
// them apart until some later large free merges them all, and when that
// free is the connection's close on the window's thread (File > Close,
// Disconnect), the window stops for a quarter of a second at a million
// rows. A grid run that read many values, or a run that saved a result set
// to a file, leaves no such pile: its worker has merged and handed the room
// back before the window hears that the run ended. Against the SQLite data
// source of the execution tests' fixture, the commands reached through
// their menu actions.
#include "common/CommandIds.h"
#include "platform/grid/detail/StoreRelease.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"

#include <QAction>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>

#include <malloc.h>

namespace
{

// Freed blocks the allocator may still keep apart after a run: well below
// what any of the runs here leaves when nobody merges them (tens of
// megabytes), well above the odd blocks other threads free meanwhile.
constexpr size_t kLeftApartLimit = 4u * 1024u * 1024u;

// Bytes in freed small blocks the allocator keeps apart, over all threads'
// heaps.
size_t FreedSmallBlocks()
{
    return mallinfo2().fsmblks;
}

// A recursive count from 1 to rows: the count, then columns - 1 texts of
// 80 digits, n + i with leading zeros (the driver keeps each in a block of
// its own).
QString WideCount(int rows, int columns)
{
    QString select = QStringLiteral("n");
    for (int i = 1; i < columns; ++i)
        select += QStringLiteral(", printf('%080d', n + %1) AS c%1").arg(i);
    return QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
                          "WHERE n < %1) SELECT %2 FROM c")
        .arg(rows)
        .arg(select);
}

struct Shape
{
    const char* name;
    int rows;
    int columns;
};

void PrintTo(const Shape& shape, std::ostream* out)
{
    *out << shape.name;
}

class RunEndMemoryTest : public testsupport::ExecuteWindowTest
{
protected:
    void SetUp() override
    {
        // The allocator as a program starts: blocks from 128 KiB up are
        // mappings of their own, whose free merges nothing. Left to itself,
        // the allocator raises that bound after earlier tests' large frees,
        // and the driver's own list of a result's values, freed last, then
        // merges the freed values on the worker; at a million rows that list
        // is above any bound the allocator would choose.
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        ExecuteWindowTest::SetUp();
    }

    static long GridRows(CChildFrame* window)
    {
        const CResultView* pane = WindowStateOf(*window).m_pResultView;
        return pane && pane->m_pGrid ? pane->m_pGrid->GetRows() : 0;
    }

    static QString Cell(CChildFrame* window, long row, long column)
    {
        const CResultView* pane = WindowStateOf(*window).m_pResultView;
        return pane && pane->m_pGrid ? pane->m_pGrid->GetTextMatrix(row, column) : QString();
    }

    // Runs the command of nID the way its menu item or button does.
    void Command(UINT nID)
    {
        frame->Commands().UpdateIdleActions();
        QAction* action = frame->Commands().GetAction(nID);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    // File > Close of a window whose text is not to be saved; true once the
    // window is gone.
    bool CloseWindow(CChildFrame* window)
    {
        QPointer<QWidget> pane = WindowStateOf(*window).m_pResultView;
        // The script was put in as typed text: its save question is answered No.
        testsupport::ScopedModalScript noSave({IDNO});
        Command(res::ID_CLOSE_WINDOW_AND_CONNECTION);
        QElapsedTimer timer;
        timer.start();
        while (!pane.isNull() && timer.elapsed() < 60000)
        {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return pane.isNull();
    }
};

class RunEndMemoryShapes : public RunEndMemoryTest, public ::testing::WithParamInterface<Shape>
{
};

TEST_P(RunEndMemoryShapes, AFinishedRunLeavesNoFreedBlocksForTheClose)
{
    const Shape shape = GetParam();
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(WideCount(shape.rows, shape.columns));
    // Earlier tests' grids, freed on a thread of their own, are gone first:
    // that thread's hand-back merges whatever is free at the time.
    grid::detail::WaitForStoreReleases();
    Command(ID_EXECUTE_QUERY);
    ASSERT_TRUE(WaitForEnd(window, 120000));
    // The grid holds the rows the database gave.
    ASSERT_EQ(GridRows(window), shape.rows + 1);
    EXPECT_EQ(Cell(window, 1, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(window, shape.rows, 1), QString::number(shape.rows));
    EXPECT_EQ(Cell(window, shape.rows, shape.columns),
              QString::number(shape.rows + shape.columns - 1).rightJustified(80, u'0'));

    EXPECT_LT(FreedSmallBlocks(), kLeftApartLimit)
        << "the run's freed blocks are left for the window's thread to merge";

    ASSERT_TRUE(CloseWindow(window)) << "the window stayed";
    CChildFrame* next = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(Run(next, QStringLiteral("SELECT 6 * 7 AS answer")));
    EXPECT_EQ(Cell(next, 1, 1), QStringLiteral("42"));
}

INSTANTIATE_TEST_SUITE_P(Results, RunEndMemoryShapes,
                         ::testing::Values(Shape{"ManyNarrowRows", 120000, 2},
                                           Shape{"FewWideRows", 9000, 20}),
                         [](const ::testing::TestParamInfo<Shape>& info)
                         { return std::string(info.param.name); });

TEST_F(RunEndMemoryTest, ARunSavedToAFileLeavesNoFreedBlocksForTheClose)
{
    constexpr int kRows = 120000;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Publishing a workbook is not what this test is about.
    WriteProfileInt(QString::fromLatin1(kExportOptionsSection), QStringLiteral("ExportToExcel"), 0);
    CChildFrame* window = OpenWindow(QStringLiteral("DSN=OvExecute"));
    ASSERT_NE(window, nullptr);
    WindowStateOf(*window).m_pQryView->setPlainText(WideCount(kRows, 2));
    const QString path = folder.filePath(QStringLiteral("rows.csv"));
    testsupport::ModalAnswererScope answering(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            dialog->selectFile(path);
            return IDOK;
        });
    grid::detail::WaitForStoreReleases();
    // Query > Execute and Save As > Export Files.
    frame->Commands().UpdateIdleActions();
    QAction* item = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() &&
            (item = testsupport::FindCommandItem(top->menu(), ID_EXECUTE_AND_SAVE_CSV)))
            break;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    ASSERT_TRUE(WaitForEnd(window, 120000));
    answering.Restore();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll().trimmed();
    const QByteArray last = bytes.mid(bytes.lastIndexOf('\n') + 1);
    EXPECT_TRUE(last.startsWith(QByteArray("\"") + QByteArray::number(kRows) + "\""))
        << last.toStdString();

    EXPECT_LT(FreedSmallBlocks(), kLeftApartLimit)
        << "the saved run's freed blocks are left for the window's thread to merge";
    ASSERT_TRUE(CloseWindow(window)) << "the window stayed";
}

} // namespace
