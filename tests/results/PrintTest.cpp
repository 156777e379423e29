// Printing from the File menu and its keys, read back from PDF files: a
// grid wider than a page prints across then down with every row, the
// explorer tree prints every line on pages of whole lines, the SQL text
// prints with its heading or, as a selection, bare; every page numbers
// itself "n of m". Without a printer Print, Print Preview and Print Setup
// only say so. Pages are read with poppler's pdfinfo and pdftotext.
#include "platform/ui/Print.h"
#include "common/CommandIds.h"
#include "editor/OrvaneDoc.h"
#include "explorer/SchemaView.h"
#include "platform/ui/PrintPreview.h"
#include "results/LongCellText.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PrintedPages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QRectF>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
using resultstest::ResultSet;
using testsupport::RunPoppler;
using testsupport::SettleEvents;

// The pages of a PDF file as text, one entry per page.
QStringList PdfPages(const QString& path)
{
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunPoppler("pdfinfo", {path}));
    QStringList texts;
    for (int n = 1; pages.hasMatch() && n <= pages.captured(1).toInt(); ++n)
        texts << RunPoppler("pdftotext", {"-layout", "-f", QString::number(n), "-l",
                                          QString::number(n), path, "-"});
    return texts;
}

// Where each word of page nPage (from 1) of a PDF file stands, in points
// from the page's top left; a word printed more than once has a box each
// time.
std::multimap<QString, QRectF> WordBoxes(const QString& path, int nPage)
{
    const QString html = RunPoppler("pdftotext", {"-bbox", "-f", QString::number(nPage), "-l",
                                                  QString::number(nPage), path, "-"});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" "
                       "yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    std::multimap<QString, QRectF> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        boxes.emplace(m.captured(5),
                      QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return boxes;
}

// The box of a word printed once on the page; an empty box otherwise.
QRectF OnlyBox(const std::multimap<QString, QRectF>& boxes, const QString& word)
{
    if (boxes.count(word) != 1)
    {
        ADD_FAILURE() << word.toStdString() << " is printed " << boxes.count(word) << " times";
        return QRectF();
    }
    return boxes.find(word)->second;
}

// The pages holding word as a whole word, from 1.
std::vector<int> PagesHolding(const QStringList& pages, const QString& word)
{
    const QRegularExpression pattern(QStringLiteral("(^|\\s)") + QRegularExpression::escape(word) +
                                     QStringLiteral("(\\s|$)"));
    std::vector<int> found;
    for (int i = 0; i < pages.size(); ++i)
        if (pages[i].contains(pattern))
            found.push_back(i + 1);
    return found;
}

class PrintTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_TRUE(m_folder.isValid());
        m_strPdf = m_folder.filePath("out.pdf");
        ui::SetPrintToFile(m_strPdf);
        ui::SetPrintersHidden(false);
    }

    void TearDown() override
    {
        ui::SetPrintSliceForTesting(-1);
        ui::SetPrintToFile(QString());
        ui::SetPrintersHidden(false);
        ResultWindowTest::TearDown();
    }

    // Triggers the File menu's item of nID with pane as the window's active
    // view; false when the item is missing or greyed.
    bool ChooseFromFileMenu(CView* pane, UINT nID)
    {
        if (pane)
            window->SetActivePane(pane);
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QAction* item = file ? testsupport::FindCommandItem(file, nID) : nullptr;
        if (!item)
            return false;
        frame->Commands().UpdateMenu(file);
        if (!item->isEnabled())
            return false;
        item->trigger();
        SettleEvents();
        return true;
    }

    // A grid of nRows rows of two columns, "a<r>" and "b<r>", its first
    // row current, the grid focused.
    void ShowTallGrid(int nRows)
    {
        ResultSet set;
        set.captions << "First"
                     << "Second";
        for (int r = 1; r <= nRows; ++r)
            set.rows.push_back({QStringLiteral("a%1").arg(r), QStringLiteral("b%1").arg(r)});
        ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
        View()->m_bSizeColsToFit = 0;
        window->SetActivePane(View());
        Control()->View()->setFocus();
        Control()->SetRow(1);
        SettleEvents();
    }

    // Runs work at the first turn of the event loop after the command
    // that the caller starts next has begun.
    static void AtNextTurn(std::function<void()> work)
    {
        QTimer::singleShot(0, qApp, std::move(work));
    }

    QString StatusText() const { return frame->m_wndStatusBar.GetPaneText(0); }

    CSchemaView* Explorer() const { return WindowStateOf(*window).m_pSchemaView; }
    CQryView* Editor() const { return WindowStateOf(*window).m_pQryView; }

    QTemporaryDir m_folder;
    QString m_strPdf;
};

TEST_F(PrintTest, GridWiderThanAPagePrintsEveryRowAcrossThenDownNumberingThePages)
{
    // 100 rows in 20 columns that together are two and a half pages wide.
    constexpr int kRows = 100;
    constexpr int kCols = 20;
    ResultSet set;
    for (int c = 1; c <= kCols; ++c)
        set.captions << QStringLiteral("Col%1").arg(c);
    for (int r = 1; r <= kRows; ++r)
    {
        QStringList row;
        for (int c = 1; c <= kCols; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        set.rows.push_back(row);
    }
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    // The widths set here decide the pages, not a sizing before printing.
    View()->m_bSizeColsToFit = 0;
    const double pageWidth = ui::PrintableRectInScreenPixels(ui::ApplicationPrinter()).width();
    const long colTwips = long(pageWidth * 2.5 / (kCols + 1) * 1440 / 96);
    for (long c = 0; c <= kCols; ++c)
        Control()->SetColWidth(c, colTwips);

    testsupport::ScopedModalScript dialog({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    ASSERT_EQ(dialog.Requests().size(), 1u);
    EXPECT_EQ(dialog.Requests()[0].kind, "PrintDialog");

    const QStringList pages = PdfPages(m_strPdf);
    ASSERT_FALSE(pages.isEmpty());
    // Rows per page: the first column's cells on page 1 (the caption row
    // is the first of them).
    int nRowsPerPage = 1;
    while (nRowsPerPage <= kRows &&
           !PagesHolding(pages, QStringLiteral("r%1c1").arg(nRowsPerPage)).empty() &&
           PagesHolding(pages, QStringLiteral("r%1c1").arg(nRowsPerPage)).front() == 1)
        ++nRowsPerPage;
    ASSERT_LT(nRowsPerPage, kRows + 1) << "the grid must be taller than a page";
    const int nBands = kRows / nRowsPerPage + 1; // kRows + 1 lines with the captions
    ASSERT_EQ(pages.size(), 3 * nBands);

    for (int r = 1; r <= kRows; ++r)
    {
        SCOPED_TRACE(r);
        const int band = r / nRowsPerPage;
        EXPECT_EQ(PagesHolding(pages, QStringLiteral("r%1c1").arg(r)),
                  std::vector<int>{3 * band + 1});
        EXPECT_EQ(PagesHolding(pages, QStringLiteral("r%1c%2").arg(r).arg(kCols)),
                  std::vector<int>{3 * band + 3});
    }
    for (int n = 1; n <= pages.size(); ++n)
    {
        EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("%1 of %2").arg(n).arg(pages.size())))
            << "page " << n;
        EXPECT_TRUE(pages[n - 1].contains(window->GetActiveDocument()->GetTitle().left(20)))
            << "page " << n;
    }

    // The preview shows the same pages.
    int nPreviewPages = -1;
    {
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                    nPreviewPages = preview->PageCount();
                return IDCANCEL;
            });
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT_PREVIEW));
    }
    EXPECT_EQ(nPreviewPages, pages.size());
}

// A grid whose lines fill its pages exactly previews and prints as that
// many pages, the last one full; pages 2 and 3 of it chosen in the print
// dialog print as two pages, each the page it is, none blank.
TEST_F(PrintTest, RowsThatFillThePagesExactlyMakeNoEmptyPageAndARangePrintsItsPagesAlone)
{
    // The lines a page holds, from a print of a grid taller than a page.
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(200));
    {
        testsupport::ScopedModalScript print({IDOK});
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    }
    const QStringList tall = PdfPages(m_strPdf);
    ASSERT_GT(tall.size(), 1);
    int nRowsOnFirst = 0;
    while (PagesHolding(tall, QStringLiteral("a%1").arg(nRowsOnFirst + 1)) == std::vector<int>{1})
        ++nRowsOnFirst;
    const int nLinesPerPage = nRowsOnFirst + 1; // with the caption line
    ASSERT_GT(nLinesPerPage, 5);

    // Four pages of lines exactly: the caption line and 4 x lines - 1 rows.
    constexpr int kPages = 4;
    const int nRows = kPages * nLinesPerPage - 1;
    window->DestroyResultGrids();
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(nRows));
    ASSERT_EQ(Control()->GetRows(), nRows + 1);
    int nPreviewPages = -1;
    {
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                    nPreviewPages = preview->PageCount();
                return IDCANCEL;
            });
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT_PREVIEW));
    }
    EXPECT_EQ(nPreviewPages, kPages);
    QFile::remove(m_strPdf);
    {
        testsupport::ScopedModalScript print({IDOK});
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    }
    const QStringList all = PdfPages(m_strPdf);
    ASSERT_EQ(all.size(), kPages);
    EXPECT_EQ(PagesHolding(all, QStringLiteral("a%1").arg(nRows)), std::vector<int>{kPages})
        << all.last().toStdString();

    // Pages 2 to 3 as the print dialog's page range.
    QFile::remove(m_strPdf);
    {
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QPrintDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                dialog->printer()->setPrintRange(QPrinter::PageRange);
                dialog->printer()->setFromTo(2, 3);
                return IDOK;
            });
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    }
    const QStringList range = PdfPages(m_strPdf);
    ASSERT_EQ(range.size(), 2);
    for (int n = 0; n < 2; ++n)
    {
        SCOPED_TRACE(n);
        EXPECT_TRUE(range[n].contains(QStringLiteral("%1 of %2").arg(n + 2).arg(kPages)))
            << range[n].toStdString();
        // The first and last rows of the page it is: nothing blank.
        const int nFirstRow = (n + 1) * nLinesPerPage;
        EXPECT_EQ(PagesHolding(range, QStringLiteral("a%1").arg(nFirstRow)),
                  std::vector<int>{n + 1});
        EXPECT_EQ(PagesHolding(range, QStringLiteral("b%1").arg(nFirstRow + nLinesPerPage - 1)),
                  std::vector<int>{n + 1});
    }
}

// Text layout reaches 2^25 device pixels; at the printer's 1,200 dots an
// inch that is about 2,900 pages, and a script longer than that once came
// out as one page. Ten times the lines must make about ten times the pages.
TEST_F(PrintTest, APreviewOfAScriptOfThousandsOfPagesCountsThemAll)
{
    const auto previewPages = [this](int nLines)
    {
        QString text;
        text.reserve(nLines * 12);
        for (int i = 0; i < nLines; ++i)
            text += QStringLiteral("select %1;\n").arg(i % 1000);
        Editor()->setPlainText(text);
        int nPages = -1;
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                    nPages = preview->PageCount();
                return IDCANCEL;
            });
        EXPECT_TRUE(ChooseFromFileMenu(Editor(), ID_FILE_PRINT_PREVIEW));
        return nPages;
    };
    const int nShort = previewPages(25000);
    ASSERT_GT(nShort, 100);
    const int nLong = previewPages(250000);
    EXPECT_GT(nLong, 2900);
    EXPECT_NEAR(nLong, 10 * nShort, 10 * nShort / 20);
}

TEST_F(PrintTest, TreeTallerThanAPagePrintsEveryLineOnPagesOfWholeLines)
{
    // More lines than a bitmap of the tree would once have held.
    constexpr int kLines = 1700;
    CSchemaView* tree = Explorer();
    ASSERT_NE(tree, nullptr);
    const HTREEITEM hTop = tree->InsertItem(QStringLiteral("PrintRoot"));
    for (int i = 1; i <= kLines; ++i)
        tree->InsertItem(QStringLiteral("item%1").arg(i), hTop);
    tree->Expand(hTop, TVE_EXPAND);
    SettleEvents();

    testsupport::ScopedModalScript dialog({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(tree, ID_FILE_PRINT));
    ASSERT_EQ(dialog.Requests().size(), 1u);

    const QStringList pages = PdfPages(m_strPdf);
    ASSERT_GT(pages.size(), 1);
    // The lines the tree shows before the first item: the window's own
    // (when it has any) and PrintRoot.
    int nBefore = 0;
    for (QTreeWidgetItem* item = tree->topLevelItem(0); item && item->text(0) != "item1";
         item = tree->itemBelow(item))
        ++nBefore;
    ASSERT_EQ(PagesHolding(pages, QStringLiteral("PrintRoot")), std::vector<int>{1});
    int nLinesPerPage = nBefore;
    while (nLinesPerPage - nBefore < kLines &&
           PagesHolding(pages, QStringLiteral("item%1").arg(nLinesPerPage - nBefore + 1)) ==
               std::vector<int>{1})
        ++nLinesPerPage;
    ASSERT_LT(nLinesPerPage - nBefore, kLines) << "the tree must be taller than a page";
    // Every line once, on pages of whole lines, in order.
    for (int i = 1; i <= kLines; ++i)
        ASSERT_EQ(PagesHolding(pages, QStringLiteral("item%1").arg(i)),
                  std::vector<int>{(nBefore + i - 1) / nLinesPerPage + 1})
            << "item" << i;
    EXPECT_EQ(pages.size(), (nBefore + kLines - 1) / nLinesPerPage + 1);
    for (int n = 1; n <= pages.size(); ++n)
        EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("%1 of %2").arg(n).arg(pages.size())))
            << "page " << n;
}

// The selected item's frame counts past the end of its text: 3 pixels,
// or 4 in a window on a screen of more than 96 pixels per inch. It shows
// where it matters, at a tree exactly as wide as a page: one pixel more and
// the tree prints two pages across.
TEST_F(PrintTest, TheSelectedItemCountsThreePixelsPastItsTextOrFourOnAFineScreen)
{
    CSchemaView* tree = Explorer();
    ASSERT_NE(tree, nullptr);
    // Only the tree's top lines besides the wide item, so the indentation
    // widens the wide item alone.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(false);
    const HTREEITEM hTop = tree->InsertItem(QStringLiteral("PrintRoot"));
    const HTREEITEM hWide = tree->InsertItem(QString(30, QLatin1Char('W')), hTop);
    tree->Expand(hTop, TVE_EXPAND);
    QTreeWidgetItem* wide = tree->ItemFromHandle(hWide);
    ASSERT_NE(wide, nullptr);
    SettleEvents();

    // The pages of a print with the wide item indented by nIndent pixels,
    // selected or not, in a window that measures one pixel more or not.
    const auto pages = [&](int nIndent, bool bSelected, bool bFine)
    {
        tree->setIndentation(nIndent);
        tree->clearSelection();
        wide->setSelected(bSelected);
        WindowStateOf(*window).m_bHighDpi = bFine ? 1 : 0;
        QFile::remove(m_strPdf);
        testsupport::ScopedModalScript dialog({IDOK});
        EXPECT_TRUE(ChooseFromFileMenu(tree, ID_FILE_PRINT));
        return static_cast<int>(PdfPages(m_strPdf).size());
    };
    // The widest indentation that still prints one page across: the wide
    // item then ends exactly at the page's edge.
    int nFits = 0;
    int nTooWide = 2000;
    ASSERT_EQ(pages(nFits, false, false), 1);
    ASSERT_GT(pages(nTooWide, false, false), 1);
    while (nTooWide - nFits > 1)
    {
        const int nMiddle = (nFits + nTooWide) / 2;
        (pages(nMiddle, false, false) == 1 ? nFits : nTooWide) = nMiddle;
    }
    ASSERT_GT(nFits, 4);

    const struct
    {
        const char* name;
        int nIndent;
        bool bFine;
        int nPages;
    } cases[] = {
        {"3 pixels fit", nFits - 3, false, 1},
        {"3 pixels, not 2", nFits - 2, false, 2},
        {"4 pixels fit on a fine screen", nFits - 4, true, 1},
        {"4 pixels, not 3, on a fine screen", nFits - 3, true, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pages(c.nIndent, true, c.bFine), c.nPages) << c.name;
    // Unselected, the item counts its text alone on either screen.
    EXPECT_EQ(pages(nFits, false, true), 1);
}

TEST_F(PrintTest, TextPrintsWithItsTitleOrItsSelectionBare)
{
    const struct
    {
        const char* name;
        bool bOutput; // the output pane's messages, from the File menu; else the editor by Ctrl+P
        bool bSelect; // lines 3 and 4 are selected
        bool bKeepSelection; // the print dialog is left on Selection
        bool bHeading;
        bool bWhole;
    } cases[] = {
        {"editor, nothing selected", false, false, false, true, true},
        {"editor, selection kept", false, true, true, false, false},
        {"editor, selection offered, All chosen", false, true, false, true, true},
        {"messages, nothing selected", true, false, false, true, true},
        {"messages, selection kept", true, true, true, false, false},
    };
    const auto prepare = [](auto* edit, bool bSelect)
    {
        edit->setPlainText("select 1;\nselect 2;\nselect 3;\nselect 4;\nselect 5;\n");
        QTextCursor cursor = edit->textCursor();
        cursor.movePosition(QTextCursor::Start);
        if (bSelect)
        {
            cursor.movePosition(QTextCursor::Down, QTextCursor::MoveAnchor, 2);
            cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 2);
        }
        edit->setTextCursor(cursor);
        edit->setFocus();
        SettleEvents();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QFile::remove(m_strPdf);
        if (c.bOutput)
            prepare(View(), c.bSelect);
        else
            prepare(Editor(), c.bSelect);

        bool bProposed = false;
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QPrintDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                bProposed = dialog->printRange() == QAbstractPrintDialog::Selection;
                if (!c.bKeepSelection)
                    dialog->printer()->setPrintRange(QPrinter::AllPages);
                return IDOK;
            });
        if (c.bOutput)
            ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
        else
            testsupport::PressKey(Editor(), Qt::Key_P, Qt::ControlModifier);
        SettleEvents();
        answer.Restore();
        EXPECT_EQ(bProposed, c.bSelect);

        const QStringList pages = PdfPages(m_strPdf);
        ASSERT_EQ(pages.size(), 1);
        const QString title = window->GetActiveDocument()->GetTitle();
        ASSERT_FALSE(title.isEmpty());
        EXPECT_EQ(pages[0].contains(title.left(15)), c.bHeading);
        EXPECT_EQ(pages[0].contains("select 1;"), c.bWhole);
        EXPECT_EQ(pages[0].contains("select 5;"), c.bWhole);
        EXPECT_TRUE(pages[0].contains("select 3;"));
        EXPECT_TRUE(pages[0].contains("select 4;"));
    }
}

// A printout of the results pane's text holds every character of it, in
// order, each page the lines a layout of the whole text puts there: a line
// wider than the page goes on on the next printed line, and a line the
// pane shows cut into display lines prints as one line, whether the pane
// wraps its lines or not.
TEST_F(PrintTest, TheResultsTextPrintsEveryCharacterOfItsLinesInOrder)
{
    // Where a line breaks hangs on the face's widths: the test runs under
    // each face a machine may set "Courier New" in (tests/CMakeLists.txt).
    SCOPED_TRACE("face " + QFontInfo(View()->document()->defaultFont()).family().toStdString());
    QString longLine;
    for (int i = 1; longLine.size() < 5000; ++i)
        longLine += QStringLiteral("v%1,").arg(i, 4, 10, QLatin1Char('0'));
    longLine.truncate(5000);
    // A number that runs on over its commas: no break opportunity in it.
    QString numbers;
    for (int i = 1; numbers.size() < 5000; ++i)
        numbers += QStringLiteral("%1,").arg(i, 4, 10, QLatin1Char('0'));
    numbers.truncate(5000);
    QString wideLine;
    for (int i = 1; i <= 30; ++i)
        wideLine += QStringLiteral("column_%1 ").arg(i, 2, 10, QLatin1Char('0'));
    struct Case
    {
        std::string name;
        QString text;
        bool bOneLine; // every printed line but the last is full
    };
    std::vector<Case> cases = {
        {"a line of 5,000 characters without a blank", longLine, true},
        {"a wide line between short ones",
         QStringLiteral("first\n") + wideLine + QStringLiteral("\nlast"), false},
    };
    // The number as it is and one to four digits longer in front, so that
    // whatever the face's width some case has a printed line start at each
    // place of its five-character groups.
    for (int nMore = 0; nMore <= 4; ++nMore)
        cases.push_back(
            {"a number of 5,000 characters, " + std::to_string(nMore) + " more in front",
             QString(nMore, QLatin1Char('9')) + numbers, true});
    const auto ink = [](QStringView text)
    {
        QString kept;
        for (const QChar c : text)
            if (!c.isSpace())
                kept += c;
        return kept;
    };
    for (const bool bWrap : {false, true})
    {
        SCOPED_TRACE(bWrap ? "wrapped on screen" : "not wrapped on screen");
        View()->SetWordWrap(bWrap);
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            QFile::remove(m_strPdf);
            CRichEditCtrl edit = View()->GetRichEditCtrl();
            edit.SetWindowText(c.text);
            edit.SetSel(0, 0);
            {
                testsupport::ScopedModalScript dialog({IDOK});
                ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
            }
            // Each page's first line is its heading, the window's title.
            std::vector<QStringList> pages = testsupport::PdfPageLines(m_strPdf);
            const QString title = window->GetActiveDocument()->GetTitle();
            QString printed;
            QStringList printedLines;
            for (QStringList& lines : pages)
            {
                ASSERT_FALSE(lines.isEmpty());
                EXPECT_EQ(lines.front(), title);
                lines.removeFirst();
                printed += lines.join(QString());
                printedLines += lines;
            }
            EXPECT_EQ(pages, testsupport::WholeDocumentPages(*View()->document(), false, 0, 0));
            EXPECT_EQ(ink(printed).toStdString(), ink(c.text).toStdString());
            // One line of text goes on from printed line to printed line,
            // wherever the pane cuts it.
            for (qsizetype i = 0; c.bOneLine && i + 1 < printedLines.size(); ++i)
                EXPECT_EQ(printedLines[i].size(), printedLines[0].size())
                    << "printed line " << i + 1;
        }
    }
}

TEST_F(PrintTest, PreviewOfEachPaneEndsWithTheStatusClearedAndTheOutputLaidOutAgain)
{
    Editor()->setPlainText("select 1;");
    auto& state = WindowStateOf(*window);
    const struct
    {
        const char* name;
        int pane; // 0 editor, 1 output, 2 explorer
    } cases[] = {{"editor", 0}, {"output", 1}, {"explorer", 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CView* pane = c.pane == 0   ? static_cast<CView*>(Editor())
                      : c.pane == 1 ? static_cast<CView*>(View())
                                    : static_cast<CView*>(Explorer());
        // The output row dragged down to nothing.
        const int nTotal = state.m_wndSplitter.height();
        state.m_wndSplitter.setSizes({nTotal, 0});
        SettleEvents();
        ASSERT_EQ(View()->height(), 0);

        int nPreviewMode = -1;
        QString statusDuring;
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("PrintPreviewDialog"))
                {
                    nPreviewMode = state.m_bPreviewMode;
                    statusDuring = frame->m_wndStatusBar.GetPaneText(0);
                }
                return IDCANCEL;
            });
        ASSERT_TRUE(ChooseFromFileMenu(pane, ID_FILE_PRINT_PREVIEW));
        answer.Restore();
        EXPECT_EQ(nPreviewMode, 1);
        // The preview waits for the user: nothing is being worked on then.
        EXPECT_EQ(statusDuring, QString());
        EXPECT_EQ(state.m_bPreviewMode, 0);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), QString());
        EXPECT_GT(View()->height(), 0);
    }
}

TEST_F(PrintTest, WithoutAPrinterPrintingOnlySaysSo)
{
    const QString message = QStringLiteral(
        "Before you can print, you need to install a printer.\nTo do this, open your desktop's "
        "printer settings, and then add a printer.");
    const struct
    {
        const char* name;
        int pane; // 0 editor, 1 output, 2 explorer
        UINT nID;
        const char* dialogWithPrinter;
    } cases[] = {
        {"editor print", 0, ID_FILE_PRINT, "PrintDialog"},
        {"editor preview", 0, ID_FILE_PRINT_PREVIEW, "PrintPreviewDialog"},
        {"output print", 1, ID_FILE_PRINT, "PrintDialog"},
        {"output preview", 1, ID_FILE_PRINT_PREVIEW, "PrintPreviewDialog"},
        {"explorer print", 2, ID_FILE_PRINT, "PrintDialog"},
        {"explorer preview", 2, ID_FILE_PRINT_PREVIEW, "PrintPreviewDialog"},
        {"print setup", 0, ID_FILE_PRINT_SETUP, "PageSetupDialog"},
    };
    Editor()->setPlainText("select 1;");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CView* pane = c.pane == 0   ? static_cast<CView*>(Editor())
                      : c.pane == 1 ? static_cast<CView*>(View())
                                    : static_cast<CView*>(Explorer());
        for (const bool bPrinter : {false, true})
        {
            QFile::remove(m_strPdf);
            ui::SetPrintersHidden(!bPrinter);
            testsupport::ScopedModalScript script({IDCANCEL});
            ASSERT_TRUE(ChooseFromFileMenu(pane, c.nID));
            ASSERT_EQ(script.Requests().size(), 1u);
            const ui::ModalRequest& request = script.Requests()[0];
            if (bPrinter)
                EXPECT_EQ(request.kind, c.dialogWithPrinter);
            else
            {
                EXPECT_EQ(request.kind, "MessageBox");
                EXPECT_EQ(request.text, message);
                EXPECT_EQ(request.type & MB_ICONMASK, MB_ICONINFORMATION);
            }
            EXPECT_FALSE(QFile::exists(m_strPdf)) << "nothing is printed";
        }
    }
}

TEST_F(PrintTest, PrintDirectKeyPrintsTheGridWithoutTheDialog)
{
    // The sixth row holds a long value: paper shows its marker as the
    // screen does, never the program's key behind it.
    const QString key = QStringLiteral("KEY7f3a9c");
    ResultSet set;
    set.captions << "Name";
    for (int r = 1; r <= 5; ++r)
        set.rows.push_back({QStringLiteral("row%1").arg(r)});
    set.rows.push_back({kLongTextPrefix + key});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, key, QString(5000, QLatin1Char('w'))));
    Control()->SetColWidth(1, Control()->TwipsPerPixelX() * 600);
    window->SetActivePane(View());
    Control()->View()->setFocus();
    SettleEvents();
    {
        testsupport::ScopedModalScript none({});
        testsupport::PressKey(Control()->View(), Qt::Key_P,
                              Qt::ControlModifier | Qt::ShiftModifier);
        SettleEvents();
        EXPECT_TRUE(none.Requests().empty());
    }
    const QStringList pages = PdfPages(m_strPdf);
    ASSERT_EQ(pages.size(), 1);
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(PagesHolding(pages, QStringLiteral("row%1").arg(r)), std::vector<int>{1});
    EXPECT_TRUE(pages[0].contains("(double-click to view the contents)"));
    EXPECT_FALSE(pages[0].contains(key));
    EXPECT_TRUE(pages[0].contains("1 of 1"));
}
TEST_F(PrintTest, SizeColsToFitSizesTheColumnsBeforeTheGridPrints)
{
    constexpr long kNarrow = 150; // twips: narrower than any text of the grid
    ResultSet set;
    set.captions << "Name";
    set.rows.push_back({QStringLiteral("a value wider than the narrow column")});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    for (const int nSizeColsToFit : {0, 1})
    {
        SCOPED_TRACE(nSizeColsToFit);
        View()->m_bSizeColsToFit = nSizeColsToFit;
        Control()->SetColWidth(1, kNarrow);
        window->SetActivePane(View());
        Control()->View()->setFocus();
        SettleEvents();
        testsupport::PressKey(Control()->View(), Qt::Key_P,
                              Qt::ControlModifier | Qt::ShiftModifier);
        SettleEvents();
        ASSERT_EQ(PdfPages(m_strPdf).size(), 1);
        if (nSizeColsToFit)
            EXPECT_GT(Control()->GetColWidth(1), kNarrow);
        else
            EXPECT_EQ(Control()->GetColWidth(1), kNarrow);
    }
}

// The sizing before a print measures the first 1,771 rows; a print of more
// lines than that sizes the columns again over every line it prints, so a
// wide value further down shows whole on paper, as Size to Fit over all
// rows would size its column.
TEST_F(PrintTest, APrintOfMoreThan1771LinesSizesTheColumnsOverEveryLine)
{
    constexpr int kRows = 2000;
    constexpr int kWideRow = 1900;
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(kRows));
    const auto fitAll = [this]
    {
        EXPECT_TRUE(ChooseFromMenu(ID_SIZE_ALL_COLUMNS));
        return Control()->GetColWidth(1);
    };
    const long nNarrow = fitAll();
    Control()->SetTextMatrix(kWideRow, 1,
                             QStringLiteral("a value much wider than every other of its column"));
    const long nWide = fitAll();
    ASSERT_GT(nWide, nNarrow);

    Control()->SetColWidth(1, nNarrow);
    View()->m_bSizeColsToFit = 1;
    window->SetActivePane(View());
    Control()->View()->setFocus();
    SettleEvents();
    testsupport::PressKey(Control()->View(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    SettleEvents();
    const QStringList pages = PdfPages(m_strPdf);
    ASSERT_GT(pages.size(), 1);
    EXPECT_EQ(Control()->GetColWidth(1), nWide);
    const std::vector<int> onPage = PagesHolding(pages, QStringLiteral("wider"));
    ASSERT_EQ(onPage.size(), 1u);
    // On paper too: the next column starts after the whole value.
    const auto boxes = WordBoxes(m_strPdf, onPage.front());
    EXPECT_GT(OnlyBox(boxes, QStringLiteral("b%1").arg(kWideRow)).left(),
              OnlyBox(boxes, QStringLiteral("column")).right());
}

// A row holding a value of several lines is as tall on paper as its
// tallest cell; the rows around it keep one line each.
TEST_F(PrintTest, ARowOfSeveralLinesIsAsTallAsItsTallestCell)
{
    // A grid row holds one line of its font: a value of n lines takes n
    // rows on paper, two lines two rows.
    ResultSet set;
    set.captions << "First"
                 << "Second";
    set.rows.push_back({QStringLiteral("above"), QStringLiteral("b1")});
    set.rows.push_back({QStringLiteral("one\ntwo"), QStringLiteral("b2")});
    set.rows.push_back({QStringLiteral("middle"), QStringLiteral("b3")});
    set.rows.push_back({QStringLiteral("uno\ndos\r\ntres"), QStringLiteral("b4")});
    set.rows.push_back({QStringLiteral("below"), QStringLiteral("b5")});
    set.rows.push_back({QStringLiteral("last"), QStringLiteral("b6")});
    ASSERT_NO_FATAL_FAILURE(ShowGrid(set, QString(), QString()));
    View()->m_bSizeColsToFit = 0;
    window->SetActivePane(View());
    Control()->View()->setFocus();
    SettleEvents();
    testsupport::PressKey(Control()->View(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    SettleEvents();
    ASSERT_EQ(PdfPages(m_strPdf).size(), 1);
    const auto boxes = WordBoxes(m_strPdf, 1);
    const auto box = [&boxes](const char* word)
    { return OnlyBox(boxes, QString::fromLatin1(word)); };
    // A one-line row's height on paper.
    const double row = box("last").top() - box("below").top();
    ASSERT_GT(row, 0);
    const struct
    {
        const char* name;
        const char* before; // the one-line rows around the tall row
        std::vector<const char*> lines;
        const char* after;
        const char* other; // the row's other cell
    } cases[] = {
        {"two lines", "above", {"one", "two"}, "middle", "b2"},
        {"three lines, CR LF between two", "middle", {"uno", "dos", "tres"}, "below", "b4"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each line below the one before, none over another.
        QRectF previous = box(c.before);
        for (const char* line : c.lines)
        {
            const QRectF here = box(line);
            EXPECT_GE(here.top(), previous.bottom()) << line;
            previous = here;
        }
        EXPECT_GE(box(c.after).top(), previous.bottom());
        // The row's other cell stays in the row.
        EXPECT_GT(box(c.other).top(), box(c.before).bottom());
        EXPECT_LT(box(c.other).bottom(), box(c.after).top());
        // As many rows high as it has lines; a one-line row stays one.
        const double rows = (box(c.after).top() - box(c.before).top()) / row - 1;
        EXPECT_NEAR(rows, static_cast<double>(c.lines.size()), 0.1);
    }
}

TEST_F(PrintTest, APrintOfManyPagesGoesInTurnsShowingProgressWithEveryRowInItsPlace)
{
    constexpr int kRows = 3000;
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(kRows));
    // 0: one page a turn of the event loop, so that the turns surely come.
    for (const int nSlice : {-1, 0})
    {
        SCOPED_TRACE(nSlice);
        QFile::remove(m_strPdf);
        ui::SetPrintSliceForTesting(nSlice);
        QString statusDuring;
        if (nSlice == 0)
            AtNextTurn(
                [&]
                {
                    statusDuring = StatusText();
                    // Held while the print runs: the current row stays.
                    testsupport::PressKey(Control()->View(), Qt::Key_Down, Qt::NoModifier);
                });
        testsupport::ScopedModalScript dialog({IDOK});
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
        ASSERT_EQ(dialog.Requests().size(), 1u);

        const QStringList pages = PdfPages(m_strPdf);
        ASSERT_GT(pages.size(), 10);
        // Lines a page holds: the caption line and the rows on page 1.
        const std::vector<int> onFirst = PagesHolding(pages, QStringLiteral("First"));
        ASSERT_FALSE(onFirst.empty());
        EXPECT_EQ(onFirst.front(), 1);
        int nRowsOnFirst = 0;
        while (PagesHolding(pages, QStringLiteral("a%1").arg(nRowsOnFirst + 1)) ==
               std::vector<int>{1})
            ++nRowsOnFirst;
        ASSERT_GT(nRowsOnFirst, 0);
        const int nLinesPerPage = nRowsOnFirst + 1;
        ASSERT_EQ(pages.size(), (kRows + 1 + nLinesPerPage - 1) / nLinesPerPage);
        for (int r = 1; r <= kRows; ++r)
        {
            const std::vector<int> expected{r / nLinesPerPage + 1};
            ASSERT_EQ(PagesHolding(pages, QStringLiteral("a%1").arg(r)), expected) << r;
            ASSERT_EQ(PagesHolding(pages, QStringLiteral("b%1").arg(r)), expected) << r;
        }
        for (int n = 1; n <= pages.size(); ++n)
            EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("%1 of %2").arg(n).arg(pages.size())))
                << "page " << n;
        if (nSlice == 0)
        {
            EXPECT_EQ(statusDuring,
                      QStringLiteral("Printing page 2 of %1... (Esc stops)").arg(pages.size()));
            EXPECT_EQ(Control()->GetRow(), 1);
        }
        EXPECT_EQ(StatusText(), QString());
    }
}

TEST_F(PrintTest, EscDuringAPrintLeavesNoFileOrTheOldFileAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(3000));
    ui::SetPrintSliceForTesting(0);
    const QByteArray old("the file as it was before the print\n");
    for (const bool bOld : {false, true})
    {
        SCOPED_TRACE(bOld);
        QFile::remove(m_strPdf);
        if (bOld)
        {
            QFile file(m_strPdf);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        const QStringList before = QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden);
        QString statusDuring;
        AtNextTurn(
            [&]
            {
                statusDuring = StatusText();
                testsupport::PressKey(Control()->View(), Qt::Key_Escape, Qt::NoModifier);
            });
        testsupport::ScopedModalScript dialog({IDOK});
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
        // The print dialog only: a stop is no failure to report.
        EXPECT_EQ(dialog.Requests().size(), 1u);
        EXPECT_TRUE(statusDuring.startsWith(QStringLiteral("Printing page 2 of ")))
            << statusDuring.toStdString();
        EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden), before);
        QFile file(m_strPdf);
        EXPECT_EQ(file.exists(), bOld);
        if (bOld && file.open(QIODevice::ReadOnly))
        {
            EXPECT_EQ(file.readAll(), old);
        }
        EXPECT_EQ(StatusText(), QString());
    }
    // The next print runs to its end.
    ui::SetPrintSliceForTesting(-1);
    testsupport::ScopedModalScript dialog({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    EXPECT_GT(PdfPages(m_strPdf).size(), 10);
}

// The button of the preview's tool bar that reads text.
QAction* PreviewButton(QDialog& preview, const QString& text)
{
    for (QAction* action : preview.findChildren<QAction*>())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The fraction of a picture's pixels that are not white.
double InkedShare(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    long nInked = 0;
    for (int y = 0; y < image.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            nInked += qGray(line[x]) < 200;
    }
    return double(nInked) / std::max(1, image.width() * image.height());
}

TEST_F(PrintTest, PreviewPaintsThePagesShownAndGoesFromPageToPage)
{
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(3000));
    testsupport::ScopedModalScript print({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    const int nPages = int(PdfPages(m_strPdf).size());
    ASSERT_GT(nPages, 10);

    struct Seen
    {
        QString kind;
        QString title;
        int nPages = 0;
        int nKeptAtOpen = -1;
        std::vector<int> pagesVisited;
        int nKeptAfterPaging = -1;
        int nBoxValue = 0;
        std::vector<int> facingVisited;
        double zoomBefore = 0;
        double zoomIn = 0;
        double zoomOut = 0;
        int pictureWidth = 0;
        int viewWidth = 0;
        double inkFirst = 0;
        double inkLast = 0;
        bool bSamePictures = true;
    } seen;
    {
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog);
                if (!preview)
                    return IDCANCEL;
                seen.kind = request.kind;
                seen.title = preview->windowTitle();
                seen.nPages = preview->PageCount();
                preview->show();
                SettleEvents();
                seen.nKeptAtOpen = preview->PicturesKept();
                const char* steps[] = {"Next page", "Next page", "Last page", "Previous page",
                                       "First page"};
                for (const char* step : steps)
                {
                    if (QAction* button = PreviewButton(*preview, step))
                        button->trigger();
                    SettleEvents();
                    seen.pagesVisited.push_back(preview->CurrentPage());
                }
                if (auto* box = preview->findChild<QSpinBox*>())
                {
                    box->setValue(7);
                    seen.nBoxValue = box->value();
                    seen.pagesVisited.push_back(preview->CurrentPage());
                }
                seen.nKeptAfterPaging = preview->PicturesKept();
                seen.pictureWidth = preview->PagePicture(1).width();
                seen.viewWidth = preview->findChild<QScrollArea*>()->viewport()->width();
                seen.inkFirst = InkedShare(preview->PagePicture(1));
                seen.inkLast = InkedShare(preview->PagePicture(seen.nPages));
                seen.bSamePictures = preview->PagePicture(1) == preview->PagePicture(2);

                if (QAction* facing = PreviewButton(*preview, "Facing pages"))
                    facing->trigger();
                for (const char* step : {"First page", "Next page", "Last page"})
                {
                    if (QAction* button = PreviewButton(*preview, step))
                        button->trigger();
                    seen.facingVisited.push_back(preview->CurrentPage() * 10 +
                                                 preview->PagesShown());
                }
                seen.zoomBefore = preview->Zoom();
                if (QAction* zoomIn = PreviewButton(*preview, "Zoom in"))
                    zoomIn->trigger();
                seen.zoomIn = preview->Zoom();
                if (QAction* zoomOut = PreviewButton(*preview, "Zoom out"))
                    zoomOut->trigger();
                seen.zoomOut = preview->Zoom();
                if (QAction* close = PreviewButton(*preview, "Close"))
                    close->trigger();
                return IDCANCEL;
            });
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT_PREVIEW));
    }
    EXPECT_EQ(seen.kind, QStringLiteral("PrintPreviewDialog"));
    EXPECT_EQ(seen.title, QStringLiteral("Print Preview"));
    EXPECT_EQ(seen.nPages, nPages);
    // Only what is on screen is painted: one page when the preview opens.
    EXPECT_EQ(seen.nKeptAtOpen, 1);
    EXPECT_EQ(seen.pagesVisited, (std::vector<int>{2, 3, nPages, nPages - 1, 1, 7}));
    EXPECT_EQ(seen.nBoxValue, 7);
    EXPECT_LE(seen.nKeptAfterPaging, 4);
    // Fit width: the page as wide as the view less its margins.
    EXPECT_GT(seen.viewWidth, 200);
    EXPECT_LE(seen.pictureWidth, seen.viewWidth);
    EXPECT_GT(seen.pictureWidth, seen.viewWidth * 8 / 10);
    EXPECT_GT(seen.inkFirst, 0.001);
    EXPECT_GT(seen.inkLast, 0.001);
    EXPECT_FALSE(seen.bSamePictures);
    // Two pages a step, the last two shown together at the end.
    EXPECT_EQ(seen.facingVisited, (std::vector<int>{12, 32, (nPages - 1) * 10 + 2}));
    EXPECT_NEAR(seen.zoomIn, seen.zoomBefore * 1.25, 1e-9);
    EXPECT_NEAR(seen.zoomOut, seen.zoomBefore, 1e-9);
    EXPECT_EQ(StatusText(), QString());
}

TEST_F(PrintTest, PrintFromThePreviewPrintsEveryPageThroughThePrintDialog)
{
    ASSERT_NO_FATAL_FAILURE(ShowTallGrid(3000));
    testsupport::ScopedModalScript print({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT));
    const QStringList printed = PdfPages(m_strPdf);
    ASSERT_GT(printed.size(), 10);
    ASSERT_TRUE(QFile::remove(m_strPdf));

    ui::SetPrintSliceForTesting(0);
    QStringList kinds;
    QString statusDuring;
    {
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                kinds << request.kind;
                if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                {
                    if (QAction* button = PreviewButton(*preview, "Print"))
                        button->trigger();
                    // The print that follows shows how far it has got.
                    AtNextTurn([&] { statusDuring = StatusText(); });
                    return IDOK;
                }
                return IDOK;
            });
        ASSERT_TRUE(ChooseFromFileMenu(View(), ID_FILE_PRINT_PREVIEW));
    }
    EXPECT_EQ(kinds, (QStringList{"PrintPreviewDialog", "PrintDialog"}));
    EXPECT_EQ(statusDuring,
              QStringLiteral("Printing page 2 of %1... (Esc stops)").arg(printed.size()));
    const QStringList pages = PdfPages(m_strPdf);
    ASSERT_EQ(pages.size(), printed.size());
    for (int n = 0; n < pages.size(); ++n)
        EXPECT_EQ(pages[n].section(QLatin1Char('\n'), 0, -3),
                  printed[n].section(QLatin1Char('\n'), 0, -3))
            << "page " << n + 1;
    EXPECT_EQ(StatusText(), QString());
}
} // namespace
