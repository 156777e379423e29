// Print acts on the pane the user is in: a click into a result grid makes
// the grid what Print Direct prints, not the editor above it.
#include "tests/display/DisplayTest.h"

#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "results/MSHFlexGrid.h"
#include "tests/support/SpawnedProcess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>

namespace displaytest
{
namespace
{
using PrintTargetTest = DisplayTest;

// The PDF file is there whole: its writer has put its end mark.
bool PdfComplete(const QString& path)
{
    // A file that does not exist yet cannot be opened, and one still being written lacks the mark:
    // both give false, so a caller can poll this until the print job is done. The trim drops a
    // line end after the mark, which would otherwise hide it.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF");
}

// The text of a PDF file, by poppler's pdftotext.
QString PdfText(const QString& path)
{
    // The "-" makes pdftotext write to its standard output, read below. If it does not start or
    // takes over a minute, the text is empty, and the test's check for the grid's value then fails
    // rather than passing unnoticed.
    testsupport::SpawnedProcess process;
    if (!process.Start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}) ||
        !process.WaitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.ReadAllStandardOutput());
}

TEST_F(PrintTargetTest, PrintDirectAfterAClickIntoTheGridPrintsTheGrid)
{
    CChildFrame* a = OpenWindowA();
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(a && b);
    // The words "grid value" stand both in the query and in its result, while "select" stands only
    // in the query. The two checks at the end need each other: the first shows that something was
    // printed, the second that it was not the editor's text.
    Editor(b)->setPlainText(QStringLiteral("select 'grid value' as printed_column"));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    // The grid's presence alone is not enough: the run must have ended as well before the grid is
    // taken from the list and clicked.
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    ASSERT_TRUE(WaitUntil([&] { return grid->isVisible(); }));

    // A click on the data cell, then Print Direct into a PDF.
    const QString pdf = testsupport::MakeTempFolder(QStringLiteral("print")) + "/out.pdf";
    // Set before the shortcut is pressed, so that the print job finds the file as its target.
    ui::SetPrintToFile(pdf);
    QTableView* cells = grid->View();
    ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
    // The focus may sit on a child of the grid, such as its cell view, hence the ancestor check;
    // there may also be no focus widget at all, which is ruled out first. The main window must be
    // the active one for X too, since the shortcut is sent as a real key press.
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()) &&
                   XActive(frame);
        }));
    x.PressKey(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return PdfComplete(pdf); }));
    // Cleared only once the PDF is whole, so the target does not change under a job still being
    // written.
    ui::SetPrintToFile(QString());

    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("grid value"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("select"))) << text.toStdString();
}

// Records the grid's widths, opens the preview from the File menu, closes it with Esc and compares
// the widths again.
TEST_F(PrintTargetTest, PrintPreviewOfTheGridLeavesItsColumnWidths)
{
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(b);
    Editor(b)->setPlainText(
        QStringLiteral("select 'a fairly long value' as first_column, 2 as second, 'x' as third"));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    QTableView* cells = grid->View();
    ASSERT_TRUE(WaitUntil([&] { return cells->isVisible(); }));
    ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()) &&
                   XActive(frame);
        }));
    // Widths are taken twice for each column, as the grid reports them and as the view shows them,
    // so a change in just one of the two is caught.
    std::vector<long> widths;
    std::vector<int> shown;
    for (long c = 0; c < grid->GetCols(); ++c)
    {
        widths.push_back(grid->GetColWidth(c));
        shown.push_back(cells->columnWidth(int(c)));
    }

    const int headerBefore = cells->verticalHeader()->width();
    ui::SetPrintToFile(testsupport::MakeTempFolder(QStringLiteral("preview")) + "/out.pdf");
    QWidget* preview = nullptr;
    UserScript script;
    // The menu and the modal preview hold control while they are open, so the steps run from a
    // script: each waits for its condition, then acts, and its action brings about what the next
    // step waits for.
    script
        .Then(
            QStringLiteral("a click on the File menu"), [] { return true; },
            [&]
            {
                for (QAction* action : frame->menuBar()->actions())
                    if (action->text() == QStringLiteral("&File"))
                        x.Click(frame->menuBar()->mapToGlobal(
                            frame->menuBar()->actionGeometry(action).center()));
            })
        .Then(
            QStringLiteral("the File menu"),
            [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                ClickMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                              ID_FILE_PRINT_PREVIEW);
            })
        .Then(
            QStringLiteral("the preview, active"),
            [&]
            {
                // Assigned anew at each poll until a modal window is up. Esc waits for that window
                // to be active in X, or the key could go to the main window instead.
                preview = QApplication::activeModalWidget();
                return preview && XActive(preview);
            },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the preview closed"),
              [] { return !QApplication::activeModalWidget(); });
    // The result is kept rather than asserted at once: a failed assertion leaves the test, and the
    // print target must be cleared before that.
    const bool bRan = script.Run();
    ui::SetPrintToFile(QString());
    ASSERT_TRUE(bRan) << script.Failed().toStdString();
    EXPECT_TRUE(WaitUntil(
        [&]
        { return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()); },
        kSettleMs));

    // On screen, the row-number column too.
    EXPECT_EQ(cells->verticalHeader()->width(), headerBefore);
    for (long c = 0; c < grid->GetCols(); ++c)
    {
        EXPECT_EQ(grid->GetColWidth(c), widths[size_t(c)]) << c;
        EXPECT_EQ(cells->columnWidth(int(c)), shown[size_t(c)]) << c;
    }
}

// Walks the preview by keys in the order 1, 2, last, last but one, 1, each key pressed only after
// the page before it has shown.
TEST_F(PrintTargetTest, PreviewKeysGoFromPageToPage)
{
    CChildFrame* b = OpenSqliteWindowB();
    ASSERT_TRUE(b);
    // Counts from 1 up to 400: the row 399 still passes the condition and adds 400, the last. That
    // many rows make the grid run over several pages.
    Editor(b)->setPlainText(
        QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                       "from n where i < 400) select i from n"));
    ClickAt(Editor(b));
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(b, Editor(b)); }));
    x.PressKey(Qt::Key_F5);
    ASSERT_TRUE(WaitUntil(
        [&] { return !WindowStateOf(*b).m_gridList.empty() && !WindowStateOf(*b).m_bRunning; }))
        << RunState(b);
    CMSHFlexGridCtrl* grid = WindowStateOf(*b).m_gridList[0]->GetControl();
    QTableView* cells = grid->View();
    ASSERT_TRUE(WaitUntil([&] { return cells->isVisible(); }));
    ClickAt(cells->viewport(), cells->visualRect(cells->model()->index(1, 1)));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            return QApplication::focusWidget() && grid->isAncestorOf(QApplication::focusWidget()) &&
                   XActive(frame);
        }));

    ui::SetPrintToFile(testsupport::MakeTempFolder(QStringLiteral("preview")) + "/out.pdf");
    ui::CPrintPreviewDialog* preview = nullptr;
    // Filled in while the script runs. The steps below capture it by reference, so the last page's
    // number is read when a step is polled, not when the script is put together.
    int nPages = 0;
    const auto onPage = [&](int nPage) { return preview && preview->CurrentPage() == nPage; };
    UserScript script;
    script
        .Then(
            QStringLiteral("a click on the File menu"), [] { return true; },
            [&]
            {
                for (QAction* action : frame->menuBar()->actions())
                    if (action->text() == QStringLiteral("&File"))
                        x.Click(frame->menuBar()->mapToGlobal(
                            frame->menuBar()->actionGeometry(action).center()));
            })
        .Then(
            QStringLiteral("the File menu"),
            [&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; },
            [&] {
                ClickMenuItem(qobject_cast<QMenu*>(QApplication::activePopupWidget()),
                              ID_FILE_PRINT_PREVIEW);
            })
        .Then(
            QStringLiteral("the preview, active, on page 1 of several"),
            [&]
            {
                // Another kind of modal window gives null here, which leaves the page count at 0
                // and the step waiting.
                preview = dynamic_cast<ui::CPrintPreviewDialog*>(QApplication::activeModalWidget());
                nPages = preview ? preview->PageCount() : 0;
                // More than three pages keep the stops apart: with 4 the walk is 1, 2, 4, 3, 1,
                // whereas with 2 Page Down would already reach the last page and Ctrl+End would
                // show nothing.
                return preview && XActive(preview) && onPage(1) && nPages > 3;
            },
            [&] { x.PressKey(Qt::Key_PageDown); })
        .Then(
            QStringLiteral("page 2 after Page Down"), [&] { return onPage(2); },
            [&] { x.PressKey(Qt::Key_End, Qt::ControlModifier); })
        .Then(
            QStringLiteral("the last page after Ctrl+End"), [&] { return onPage(nPages); },
            [&] { x.PressKey(Qt::Key_PageUp); })
        .Then(
            QStringLiteral("the page before the last after Page Up"),
            [&] { return onPage(nPages - 1); },
            [&] { x.PressKey(Qt::Key_Home, Qt::ControlModifier); })
        .Then(
            QStringLiteral("page 1 after Ctrl+Home"), [&] { return onPage(1); },
            [&] { x.PressKey(Qt::Key_Escape); })
        .Then(QStringLiteral("the preview closed"),
              [] { return !QApplication::activeModalWidget(); });
    const bool bRan = script.Run();
    ui::SetPrintToFile(QString());
    ASSERT_TRUE(bRan) << script.Failed().toStdString();
}

} // namespace
} // namespace displaytest
