// File > Print and File > Print Preview of the SQL text, read back from PDF
// files: each page holds the lines a layout of the whole document on the
// same paper puts there, for short, wrapped, tabbed, non-ASCII and CRLF
// texts and for a selection; a long text is laid out while the window's
// event loop goes on, showing how far it has got, and Esc stops it leaving
// no file and no preview. Pages are read with poppler's pdfinfo and
// pdftotext.
#include "common/CommandIds.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/TextLineIndex.h"
#include "tests/editor/EditorTestFixtures.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"
#include "tests/support/PrintedPages.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using testsupport::PdfPageLines;
using testsupport::Settle;
using testsupport::WholeDocumentPages;

class ScriptPrintTest : public testsupport::EditorWindowTest
{
protected:
    ScriptPrintTest() : testsupport::EditorWindowTest(QStringLiteral("scriptprint")) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(EditorWindowTest::SetUp());
        m_strPdf = File(QStringLiteral("out.pdf"));
        ui::SetPrintToFile(m_strPdf);
        ui::SetPrintersHidden(false);
        window = OpenWindow();
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        ui::SetPrintSliceForTesting(-1);
        ui::SetPrintToFile(QString());
        EditorWindowTest::TearDown();
    }

    CQryView* Editor() const { return WindowStateOf(*window).m_pQryView; }

    // Triggers the File menu's item of nID with the editor the window's
    // active pane; false when the item is missing or greyed.
    bool ChooseFromFileMenu(UINT nID)
    {
        window->SetActivePane(Editor());
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QAction* item = file ? testsupport::FindCommandItem(file, nID) : nullptr;
        if (!item)
            return false;
        frame->Commands().UpdateMenu(file);
        if (!item->isEnabled())
            return false;
        item->trigger();
        Settle();
        return true;
    }

    QString StatusText() const { return frame->m_wndStatusBar.GetPaneText(0); }

    CChildFrame* window = nullptr;
    QString m_strPdf;
};

// The characters of text, blanks and line ends left out: what a page shows
// of it in order, wherever its printed lines break.
QString Ink(QStringView text)
{
    QString ink;
    for (const QChar c : text)
        if (!c.isSpace())
            ink += c;
    return ink;
}

// Whether picture shows red text.
bool HasRedText(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
        {
            const QColor color(image.pixel(x, y));
            if (color.red() > color.green() + 60 && color.red() > color.blue() + 60)
                return true;
        }
    return false;
}

// The lines of a page of the whole document on the application's printer.
int LinesPerPage(const QTextDocument& source)
{
    QTextDocument probe;
    probe.setDefaultFont(source.defaultFont());
    probe.setDefaultTextOption(source.defaultTextOption());
    probe.setDocumentMargin(source.documentMargin());
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("line %1").arg(i);
    probe.setPlainText(lines.join(QLatin1Char('\n')));
    const std::vector<QStringList> pages = WholeDocumentPages(probe, false, 0, 0);
    return pages.empty() ? 0 : int(pages.front().size());
}
} // namespace

TEST_F(ScriptPrintTest, EachPageHoldsTheLinesTheWholeDocumentLayoutPutsThere)
{
    // Where a line breaks hangs on the face's widths: the test runs under
    // each face a machine may set "Courier New" in (tests/CMakeLists.txt).
    SCOPED_TRACE("face " + QFontInfo(Editor()->document()->defaultFont()).family().toStdString());
    const int nPerPage = LinesPerPage(*Editor()->document());
    ASSERT_GT(nPerPage, 10);
    const auto numbered = [](int nLines, const QString& separator)
    {
        QStringList lines;
        for (int i = 1; i <= nLines; ++i)
            lines << QStringLiteral("select %1 from t%1;").arg(i);
        return lines.join(separator);
    };
    QString longLines;
    for (int i = 1; i <= 40; ++i)
        longLines += QStringLiteral("select ") +
                     QStringLiteral("column_%1_value, ").arg(i).repeated(30 + i % 7) +
                     QStringLiteral("x from t%1;\n").arg(i);
    // One line of 5,000 characters, which the editor shows cut in five.
    QString longLine = QStringLiteral("select '");
    for (int i = 1; longLine.size() < 4990; ++i)
        longLine += QStringLiteral("w%1 ").arg(i, 4, 10, QLatin1Char('0'));
    longLine.truncate(4990);
    longLine += QStringLiteral("' from t;");
    // One line of 5,000 characters with no break opportunity in it (a
    // number runs on over its commas), printed on lines of as many
    // characters as the page's width takes.
    QString unbroken;
    for (int i = 1; unbroken.size() < 5000; ++i)
        unbroken += QStringLiteral("%1,").arg(i, 4, 10, QLatin1Char('0'));
    unbroken.truncate(5000);
    // A line of 400 characters, under the bound the editor cuts at.
    QString wideLine = QStringLiteral("select 1;\nselect ");
    for (int i = 1; i <= 16; ++i)
        wideLine += QStringLiteral("wide_column_name_%1 + ").arg(i, 2, 10, QLatin1Char('0'));
    wideLine += QStringLiteral("tail_end from t;\nselect 3;");
    QString tabs;
    for (int i = 1; i <= 150; ++i)
        tabs += QStringLiteral("\tselect\t%1\t\tfrom\tt;\n").arg(i);
    QString nonAscii;
    for (int i = 1; i <= 150; ++i)
        nonAscii += QStringLiteral("select 'café %1 Müller ßtraße ελληνικά' from t;\n").arg(i);

    struct Case
    {
        std::string name;
        QString text;
        int nSelStart = -1; // a selection, printed on its own; -1 none
        int nSelEnd = -1;
        bool bWrap = false; // the editor wraps its lines
        bool bBold = false; // every other line bold and red
    };
    std::vector<Case> cases = {
        {"empty", QString()},
        {"one line", QStringLiteral("select 1;")},
        {"long lines, wrapped", longLines, -1, -1, true},
        {"long lines, not wrapped on screen: wrapped on paper", longLines},
        {"a line of 5,000 characters, cut on screen", longLine},
        {"a line of 5,000 characters, wrapped on screen", longLine, -1, -1, true},
        {"a line of 5,000 characters without a blank", unbroken},
        {"a line of 5,000 characters without a blank, wrapped on screen", unbroken, -1, -1, true},
        {"a wide line between short ones", wideLine},
        {"a selection from inside one cut piece into another", longLine, 1500, 3700},
        {"a page and one line, wrapped", numbered(nPerPage + 1, QStringLiteral("\n")), -1, -1,
         true},
        {"tabs", tabs},
        {"exactly a page", numbered(nPerPage, QStringLiteral("\n"))},
        {"a page and one line", numbered(nPerPage + 1, QStringLiteral("\n"))},
        {"three pages and a half", numbered(nPerPage * 7 / 2, QStringLiteral("\n"))},
        {"CRLF", numbered(nPerPage + 5, QStringLiteral("\r\n"))},
        {"non-ASCII", nonAscii},
        {"bold and coloured lines, wrapped", longLines, -1, -1, true, true},
        {"a selection over pages", numbered(nPerPage * 3, QStringLiteral("\n")), 40,
         int(numbered(nPerPage * 2, QStringLiteral("\n")).size()) + 7},
    };
    // The line without a blank again, one to four digits longer in front,
    // so that whatever the face's width some case has a printed line start
    // at each place of its five-character groups.
    for (int nMore = 1; nMore <= 4; ++nMore)
        cases.push_back({"a line of 5,000 characters without a blank, " + std::to_string(nMore) +
                             " more in front",
                         QString(nMore, QLatin1Char('9')) + unbroken});
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        Editor()->GetRichEditCtrl().SetWordWrap(test.bWrap);
        Editor()->SetTextFromProgram(test.text, false);
        for (QTextBlock block = Editor()->document()->begin(); test.bBold && block.isValid();
             block = block.next().next())
        {
            CHARFORMAT format;
            format.dwMask = CFM_BOLD | CFM_COLOR;
            format.dwEffects = CFE_BOLD;
            format.crTextColor = Qt::red;
            Editor()->GetRichEditCtrl().SetCharFormat(
                block.position(), block.position() + block.length() - 1, format);
        }
        const bool bSelection = test.nSelStart >= 0;
        QTextCursor cursor = Editor()->textCursor();
        cursor.setPosition(bSelection ? test.nSelStart : 0);
        if (bSelection)
            cursor.setPosition(test.nSelEnd, QTextCursor::KeepAnchor);
        Editor()->setTextCursor(cursor);
        QFile::remove(m_strPdf);

        testsupport::ScopedModalScript dialog({IDOK}); // the print dialog, Selection kept
        ASSERT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT));
        ASSERT_EQ(dialog.Requests().size(), 1u);
        EXPECT_EQ(dialog.Requests()[0].kind, "PrintDialog");

        std::vector<QStringList> printed = PdfPageLines(m_strPdf);
        const std::vector<QStringList> expected =
            WholeDocumentPages(*Editor()->document(), bSelection, test.nSelStart, test.nSelEnd);
        ASSERT_EQ(printed.size(), expected.size());
        // The whole text carries its heading on every page; a selection
        // prints bare.
        const QString title = Doc(window)->GetTitle();
        if (!bSelection && !test.text.isEmpty())
        {
            for (QStringList& page : printed)
            {
                ASSERT_FALSE(page.isEmpty());
                EXPECT_EQ(page.front(), title);
                page.removeFirst();
            }
        }
        for (std::size_t n = 0; n < expected.size(); ++n)
            EXPECT_EQ(expected[n].join(QLatin1Char('\n')).toStdString(),
                      printed[n].join(QLatin1Char('\n')).toStdString())
                << "page " << n + 1;
        // Every character of the text (of the selection) is on paper, in
        // order, wherever the page's width ends its printed lines.
        const QString whole = Editor()->GetRichEditCtrl().GetWindowText();
        const QString wanted =
            bSelection ? Editor()->GetRichEditCtrl().GetTextRange(test.nSelStart, test.nSelEnd)
                       : whole;
        QString ink;
        for (const QStringList& page : printed)
            ink += Ink(page.join(QString()));
        EXPECT_EQ(ink.toStdString(), Ink(wanted).toStdString());

        // Print Direct (its key, no dialog) prints the same pages.
        if (!bSelection)
        {
            QFile::remove(m_strPdf);
            testsupport::ScopedModalScript none({});
            window->SetActivePane(Editor());
            testsupport::PressKey(Editor(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            Settle();
            EXPECT_TRUE(none.Requests().empty());
            std::vector<QStringList> direct = PdfPageLines(m_strPdf);
            for (QStringList& page : direct)
                if (!test.text.isEmpty() && !page.isEmpty())
                    page.removeFirst();
            EXPECT_EQ(direct, printed);
        }

        // The preview counts the same pages.
        int nPreviewPages = -1;
        bool bRed = false;
        {
            testsupport::ModalAnswererScope answer(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                    {
                        nPreviewPages = preview->PageCount();
                        bRed = HasRedText(preview->PagePicture(1));
                    }
                    return IDCANCEL;
                });
            ASSERT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT_PREVIEW));
        }
        // A preview shows the whole text.
        if (!bSelection)
        {
            EXPECT_EQ(nPreviewPages, int(expected.size()));
        }
        // Coloured characters keep their colour on the page.
        EXPECT_EQ(bRed, test.bBold);
    }
}

// The page's margins are all the space around the text on paper: half an
// inch at each side; a selection, printed bare, begins half an inch from
// the top, and the whole text, under its heading, three quarters of an inch
// from it. The editor's own margin around its text on the screen stays
// there. In points, as the PDF file's word boxes give them.
TEST_F(ScriptPrintTest, TheTextBeginsAtThePagesMarginsOnPaper)
{
    const QString text = QStringLiteral("zqfirst line\nzqsecond line");
    struct Case
    {
        const char* name;
        bool bSelection;
        double top; // points from the paper's top to the first line's top
    };
    for (const Case c : {Case{"a selection, bare", true, 36}, Case{"the whole text", false, 54}})
    {
        SCOPED_TRACE(c.name);
        Editor()->SetTextFromProgram(text, false);
        QTextCursor cursor = Editor()->textCursor();
        cursor.setPosition(0);
        if (c.bSelection)
            cursor.setPosition(int(text.size()), QTextCursor::KeepAnchor);
        Editor()->setTextCursor(cursor);
        QFile::remove(m_strPdf);
        testsupport::ScopedModalScript dialog({IDOK});
        ASSERT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT));
        const std::multimap<QString, QRectF> boxes = testsupport::PdfWordBoxes(m_strPdf, 1);
        // The heading may name the text too: the text's word is the lowest.
        QRectF first;
        const auto [from, to] = boxes.equal_range(QStringLiteral("zqfirst"));
        for (auto it = from; it != to; ++it)
            if (first.isNull() || it->second.top() > first.top())
                first = it->second;
        ASSERT_FALSE(first.isNull()) << "zqfirst is not on the page";
        EXPECT_NEAR(first.left(), 36, 0.5);
        EXPECT_NEAR(first.top(), c.top, 1.0);
    }
}

// A tab on paper goes on to the next stop as it does on the screen, also
// from text that ends on a stop: each word begins at the column its tabs
// put it in, measured against a line of plain characters.
TEST_F(ScriptPrintTest, TabsOnPaperReachTheNextStop)
{
    SCOPED_TRACE("face " + QFontInfo(Editor()->document()->defaultFont()).family().toStdString());
    const QString ruler(60, QLatin1Char('m'));
    const QString text = ruler + QStringLiteral("\nabcd\tX4\nabcdefgh\tX8\nline\twith\ttabs");
    Editor()->SetTextFromProgram(text, false);
    QTextCursor cursor = Editor()->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(int(text.size()), QTextCursor::KeepAnchor);
    Editor()->setTextCursor(cursor);
    QFile::remove(m_strPdf);
    testsupport::ScopedModalScript dialog({IDOK});
    ASSERT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT));
    const std::multimap<QString, QRectF> boxes = testsupport::PdfWordBoxes(m_strPdf, 1);
    const auto rulerBox = boxes.find(ruler);
    ASSERT_NE(rulerBox, boxes.end()) << "the line of plain characters is not on the page whole";
    const qreal left = rulerBox->second.left();
    const qreal column = rulerBox->second.width() / ruler.size();
    const struct
    {
        const char* word;
        int nColumn;
    } words[] = {{"abcd", 0}, {"X4", 8},   {"abcdefgh", 0}, {"X8", 12},
                 {"line", 0}, {"with", 8}, {"tabs", 16}};
    for (const auto& w : words)
    {
        SCOPED_TRACE(w.word);
        ASSERT_EQ(boxes.count(QString::fromLatin1(w.word)), 1U);
        EXPECT_NEAR(boxes.find(QString::fromLatin1(w.word))->second.left(),
                    left + w.nColumn * column, 0.3);
    }
}

namespace
{
// File > Print Setup as the user fills it in: the margins its fields show
// (in points, the unit chosen in the dialog first) and, when set is given,
// those margins typed into the fields and OK; else Cancel.
QMarginsF PrintSetup(const std::function<bool(UINT)>& choose, std::optional<QMarginsF> set)
{
    QMarginsF shown(-1, -1, -1, -1);
    testsupport::ModalAnswererScope answer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<QPageSetupDialog*>(request.dialog);
            if (!dialog)
            {
                ADD_FAILURE() << "an unexpected " << request.kind.toStdString();
                return IDCANCEL;
            }
            auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("unitCombo"));
            for (int i = 0; unit && i < unit->count(); ++i)
                if (unit->itemData(i).value<QPageLayout::Unit>() == QPageLayout::Point)
                {
                    // As the user picks it.
                    unit->setCurrentIndex(i);
                    emit unit->activated(i);
                }
            auto field = [dialog](const char* name)
            { return dialog->findChild<QDoubleSpinBox*>(QString::fromLatin1(name)); };
            QDoubleSpinBox* left = field("leftMargin");
            QDoubleSpinBox* top = field("topMargin");
            QDoubleSpinBox* right = field("rightMargin");
            QDoubleSpinBox* bottom = field("bottomMargin");
            if (!unit || !left || !top || !right || !bottom)
            {
                ADD_FAILURE() << "the dialog shows no margins";
                return IDCANCEL;
            }
            shown = QMarginsF(left->value(), top->value(), right->value(), bottom->value());
            if (!set)
                return IDCANCEL;
            // Typed into the dialog while it runs, and OK: the dialog hands
            // what it shows to the printer when its run ends accepted.
            QTimer::singleShot(0, dialog,
                               [&]
                               {
                                   left->setValue(set->left());
                                   top->setValue(set->top());
                                   right->setValue(set->right());
                                   bottom->setValue(set->bottom());
                                   dialog->accept();
                               });
            return dialog->exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    EXPECT_TRUE(choose(ID_FILE_PRINT_SETUP));
    return shown;
}

void ExpectMargins(const QMarginsF& shown, const QMarginsF& want)
{
    EXPECT_NEAR(shown.left(), want.left(), 0.05);
    EXPECT_NEAR(shown.top(), want.top(), 0.05);
    EXPECT_NEAR(shown.right(), want.right(), 0.05);
    EXPECT_NEAR(shown.bottom(), want.bottom(), 0.05);
}
} // namespace

// Print Setup shows the margins a print of the whole text uses; margins
// the user sets there are what later prints of the text use, a selection's
// too, and the dialog shows them again next time; set back to the ones it
// showed first, prints are as before. In points, as the PDF file's word
// boxes give them.
TEST_F(ScriptPrintTest, PrintSetupShowsThePrintsMarginsAndTheUsersAreKeptAndUsed)
{
    const auto choose = [this](UINT nID) { return ChooseFromFileMenu(nID); };
    const QMarginsF own(36, 54, 36, 54);
    const QMarginsF users(72, 90, 144, 72);
    // Whatever happens, the program's own margins for the tests after this.
    struct Restore
    {
        std::function<void()> restore;
        ~Restore() { restore(); }
    } restore{[&] { PrintSetup(choose, own); }};

    // One line too long for the page, and two more.
    QString text = QStringLiteral("zqfirst");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral(" word%1").arg(i);
    text += QStringLiteral("\nzqsecond line\nzqthird line");
    Editor()->SetTextFromProgram(text, false);
    const qreal paperWidth =
        ui::ApplicationPrinter().pageLayout().fullRect(QPageLayout::Point).width();
    // Prints the text (or only its selection) and answers where its words
    // stand on the first page.
    const auto print = [&](bool bSelection)
    {
        QTextCursor cursor = Editor()->textCursor();
        cursor.setPosition(0);
        if (bSelection)
            cursor.setPosition(int(text.size()), QTextCursor::KeepAnchor);
        Editor()->setTextCursor(cursor);
        QFile::remove(m_strPdf);
        testsupport::ScopedModalScript dialog({IDOK});
        EXPECT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT));
        return testsupport::PdfWordBoxes(m_strPdf, 1);
    };
    // The lowest box of word (the heading may name the text too).
    const auto lowest = [](const std::multimap<QString, QRectF>& boxes, const QString& word)
    {
        QRectF found;
        const auto [from, to] = boxes.equal_range(word);
        for (auto it = from; it != to; ++it)
            if (found.isNull() || it->second.top() > found.top())
                found = it->second;
        return found;
    };

    ExpectMargins(PrintSetup(choose, users), own);
    for (const bool bSelection : {true, false})
    {
        SCOPED_TRACE(bSelection ? "a selection" : "the whole text");
        const std::multimap<QString, QRectF> boxes = print(bSelection);
        const QRectF first = lowest(boxes, QStringLiteral("zqfirst"));
        ASSERT_FALSE(first.isNull()) << "zqfirst is not on the page";
        EXPECT_NEAR(first.left(), users.left(), 0.5);
        EXPECT_NEAR(first.top(), users.top(), 1.0);
        qreal rightmost = 0;
        for (const auto& [word, box] : boxes)
            if (word.startsWith(QStringLiteral("word")))
                rightmost = std::max(rightmost, box.right());
        EXPECT_GT(rightmost, paperWidth - users.right() - 60) << "the line breaks too soon";
        EXPECT_LE(rightmost, paperWidth - users.right() + 0.5) << "the line runs into the margin";
    }

    // Kept: shown again, and a cancelled dialog changes nothing.
    ExpectMargins(PrintSetup(choose, std::nullopt), users);
    EXPECT_NEAR(lowest(print(true), QStringLiteral("zqfirst")).left(), users.left(), 0.5);

    // Back to the ones shown first: a selection prints half an inch from
    // the top again.
    ExpectMargins(PrintSetup(choose, own), users);
    const QRectF first = lowest(print(true), QStringLiteral("zqfirst"));
    EXPECT_NEAR(first.left(), 36, 0.5);
    EXPECT_NEAR(first.top(), 36, 1.0);
    ExpectMargins(PrintSetup(choose, std::nullopt), own);
}

namespace
{
// A script of nLines short lines of the same length.
QString ShortLines(int nLines)
{
    QString text;
    text.reserve(nLines * 24);
    for (int i = 0; i < nLines; ++i)
        text += QStringLiteral("select %1 from t;\n").arg(i % 100000, 6, 10, QLatin1Char('0'));
    text.chop(1);
    return text;
}

// Counts the turns of the event loop while the status bar says the pages
// are being laid out, and the page numbers it says.
class LayoutWatch
{
public:
    explicit LayoutWatch(std::function<QString()> status) : m_status(std::move(status))
    {
        m_timer.setInterval(0);
        QObject::connect(
            &m_timer, &QTimer::timeout,
            [this]
            {
                const QRegularExpressionMatch match =
                    QRegularExpression(
                        QStringLiteral("^Preparing page (\\d+)\\.\\.\\. \\(Esc stops\\)$"))
                        .match(m_status());
                if (!match.hasMatch())
                    return;
                ++m_nTurns;
                m_nLastPage = match.captured(1).toInt();
                m_nMostPage = std::max(m_nMostPage, m_nLastPage);
                if (m_atTurn)
                    m_atTurn(m_nTurns);
            });
        m_timer.start();
    }
    int Turns() const { return m_nTurns; }
    int LastPage() const { return m_nLastPage; }
    int MostPage() const { return m_nMostPage; }
    // Work to do at each turn counted.
    void AtTurn(std::function<void(int)> work) { m_atTurn = std::move(work); }

private:
    std::function<QString()> m_status;
    QTimer m_timer;
    int m_nTurns = 0;
    int m_nLastPage = 0;
    int m_nMostPage = 0;
    std::function<void(int)> m_atTurn;
};
} // namespace

TEST_F(ScriptPrintTest, ALongScriptIsLaidOutWhileTheWindowsEventLoopGoesOn)
{
    const int nPerPage = LinesPerPage(*Editor()->document());
    ASSERT_GT(nPerPage, 10);
    struct Case
    {
        const char* name;
        int nLines;
        int nSliceMs; // -1: the program's own
    };
    // Slices of no time end every few lines, so some end inside the last
    // page while it is still being filled.
    for (const Case c : {Case{"150,000 lines", 150000, -1},
                         Case{"20 pages but a line, slices of no time", 20 * nPerPage - 1, 0}})
    {
        SCOPED_TRACE(c.name);
        ui::SetPrintSliceForTesting(c.nSliceMs);
        Editor()->SetTextFromProgram(ShortLines(c.nLines), false);
        Settle();

        int nPages = -1;
        LayoutWatch watch([this] { return StatusText(); });
        {
            testsupport::ModalAnswererScope answer(
                [&](const ui::ModalRequest& request)
                {
                    if (auto* preview = dynamic_cast<ui::CPrintPreviewDialog*>(request.dialog))
                        nPages = preview->PageCount();
                    return IDCANCEL;
                });
            ASSERT_TRUE(ChooseFromFileMenu(ID_FILE_PRINT_PREVIEW));
        }
        // Every page counted, the same lines on each.
        EXPECT_EQ(nPages, (c.nLines + nPerPage - 1) / nPerPage);
        // The window went on between slices, showing how far it had got,
        // and never named a page past the last.
        EXPECT_GT(watch.Turns(), 10);
        EXPECT_GT(watch.LastPage(), nPages / 2);
        EXPECT_LE(watch.MostPage(), nPages);
        if (c.nSliceMs == 0)
        {
            EXPECT_EQ(watch.LastPage(), nPages);
        }
    }
}

TEST_F(ScriptPrintTest, EscWhileALongScriptIsLaidOutStopsWithNoFileAndNoPreview)
{
    Editor()->SetTextFromProgram(ShortLines(300000), false);
    Settle();
    for (const UINT nID : {UINT(ID_FILE_PRINT), UINT(ID_FILE_PRINT_PREVIEW)})
    {
        SCOPED_TRACE(nID == ID_FILE_PRINT ? "Print" : "Print Preview");
        ASSERT_FALSE(QFileInfo::exists(m_strPdf));
        LayoutWatch watch([this] { return StatusText(); });
        bool bEscSent = false;
        watch.AtTurn(
            [&](int nTurn)
            {
                if (nTurn != 3)
                    return;
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(Editor(), &press);
                bEscSent = true;
            });
        QStringList kinds;
        {
            testsupport::ModalAnswererScope answer(
                [&](const ui::ModalRequest& request)
                {
                    kinds << request.kind;
                    return IDOK;
                });
            ASSERT_TRUE(ChooseFromFileMenu(nID));
        }
        ASSERT_TRUE(bEscSent);
        // Stopped at the turn after Esc.
        EXPECT_LE(watch.Turns(), 4);
        // Nothing printed or shown, and no file of the print's own left.
        EXPECT_EQ(kinds, nID == ID_FILE_PRINT ? QStringList{"PrintDialog"} : QStringList{});
        EXPECT_FALSE(QFileInfo::exists(m_strPdf));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{});
        EXPECT_EQ(StatusText(), QString());
        // The text is as it was.
        EXPECT_EQ(Editor()->document()->blockCount(), 300000);
    }
}

// "Please wait..." shows while the pages are made, not while the print
// dialog or the preview waits for the user.
TEST_F(ScriptPrintTest, TheStatusBarSaysNothingWhileThePrintDialogOrThePreviewWaits)
{
    Editor()->SetTextFromProgram(QStringLiteral("select 1"), false);
    for (const UINT nID : {UINT(ID_FILE_PRINT), UINT(ID_FILE_PRINT_PREVIEW)})
    {
        SCOPED_TRACE(nID);
        QStringList shown;
        testsupport::ModalAnswererScope answer(
            [&](const ui::ModalRequest& request)
            {
                shown << request.kind + QStringLiteral(": \"") + StatusText() +
                             QStringLiteral("\"");
                return IDCANCEL;
            });
        ASSERT_TRUE(ChooseFromFileMenu(nID));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.front().endsWith(QStringLiteral(": \"\"")))
            << shown.front().toStdString();
        EXPECT_EQ(StatusText(), QString());
    }
}
