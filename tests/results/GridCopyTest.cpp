// The copy commands of the results pane as the user reaches them: the
// grid's context menu, Ctrl+C on the grid, and the messages text's menu.
// What lands on the clipboard: whole cell texts (also of long cells the
// grid shows shortened), binary values as hex where the grid holds their
// bytes, line breaks inside values as they are, quoted names, and the HTML
// table with its container.
#include "platform/ui/Commands.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "tests/results/ExportTestSupport.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace
{
using resultstest::ResultSet;
using testsupport::SettleEvents;

// SetUp puts this key into the note cell of row 3, behind the placeholder text, and hands over the
// long text with it. A copy of the cell as shown would contain the key instead of the text.
const QString kLongKey = QStringLiteral("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
const QString kLongText = QString(40000, u'z') + QStringLiteral(" & the end");

class GridCopyTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(ShowGrid(
            ResultSet{{"id", "name <", "note"},
                      {{"1", "Ada", "a < b & \"c\""},
                       {"2", "Chlo\u00e9", QString()},
                       {"3", "Brian", "(double-click to view the contents) | " + kLongKey}}},
            kLongKey, kLongText));
        // This marker stays on the clipboard when a command copies nothing, which is how the fatal
        // error test sees that nothing was written.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
};
} // namespace

TEST_F(GridCopyTest, GridMenuCopiesTheSelectionInEachMode)
{
    struct Case
    {
        const char* name;
        UINT nID;
        long row, col, rowSel, colSel;
        QString text;
    };
    // A selection is given as its anchor and its far corner; from (2, 2) to (1, 1) the text still
    // runs from the top left. Names alone ignore the selected rows, come quoted and end in CRLF.
    // Names with data come unquoted, and the empty note of row 2 leaves a tab at the end.
    const Case cases[] = {
        {"one cell", ID_EDIT_COPY, 2, 2, 2, 2, "Chlo\u00e9"},
        {"2 x 2 cells, selected upwards", ID_EDIT_COPY, 2, 2, 1, 1, "1\tAda\r\n2\tChlo\u00e9"},
        {"a long cell copies whole", ID_EDIT_COPY, 3, 3, 3, 3, kLongText},
        {"one name, whole, in quotes", ID_COPY_COLUMN_NAMES, 1, 2, 3, 2, "\"name <\"\r\n"},
        {"two names", ID_COPY_COLUMN_NAMES, 1, 1, 1, 2, "\"id\", \"name <\"\r\n"},
        {"names and data", ID_COPY_COLUMN_NAMES_AND_DATA, 1, 2, 2, 3,
         "name <\tnote\r\nAda\ta < b & \"c\"\r\nChlo\u00e9\t"},
    };
    WindowStateOf(*window).m_strQuotePrefix = QStringLiteral("\"");
    WindowStateOf(*window).m_strQuoteSuffix = QStringLiteral("\"");
    for (const Case& c : cases)
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        Select(c.row, c.col, c.rowSel, c.colSel);
        ASSERT_TRUE(ChooseFromMenu(c.nID)) << c.name;
        EXPECT_EQ(ClipboardText(), c.text) << c.name;
        // Exactly one of the three flags may be 1 after a command. The order of the cases tests
        // the clearing too: after the three cell copies, m_bCopyData has to be 0 once names are
        // copied.
        EXPECT_EQ(View()->m_bCopyData, c.nID == ID_EDIT_COPY ? 1 : 0) << c.name;
        EXPECT_EQ(View()->m_bCopyNames, c.nID == ID_COPY_COLUMN_NAMES ? 1 : 0) << c.name;
        EXPECT_EQ(View()->m_bCopyNamesAndData, c.nID == ID_COPY_COLUMN_NAMES_AND_DATA ? 1 : 0)
            << c.name;
    }
}

TEST_F(GridCopyTest, CtrlCOnTheGridCopiesTheSelectedCells)
{
    Select(1, 1, 2, 2);
    PressCtrlOnGrid(Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(ClipboardText(), "1\tAda\r\n2\tChlo\u00e9");
}

TEST_F(GridCopyTest, CopyInHtmlFormatPutsTheEscapedTableItsContainerAndItsSource)
{
    Select(1, 2, 3, 3);
    ASSERT_TRUE(ChooseFromMenu(ID_COPY_HTML));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // The caption row is there although the selection starts at row 1. The null note becomes a
    // non-breaking space, the shortened cell its whole escaped text, and no line end follows the
    // closing table tag.
    const QString table = "<TABLE BORDER=1>\r\n<TR>\r\n"
                          "<TH align=\"left\">name &lt;</TH>\r\n<TH align=\"left\">note</TH>\r\n"
                          "</TR>\r\n<TR>\r\n"
                          "<TD valign=\"top\">Ada</TD>\r\n"
                          "<TD valign=\"top\">a &lt; b &amp; &quot;c&quot;</TD>\r\n"
                          "</TR>\r\n<TR>\r\n"
                          "<TD valign=\"top\">Chlo\u00e9</TD>\r\n"
                          "<TD valign=\"top\">&nbsp;</TD>\r\n"
                          "</TR>\r\n<TR>\r\n"
                          "<TD valign=\"top\">Brian</TD>\r\n"
                          "<TD valign=\"top\">" +
                          QString(40000, u'z') +
                          " &amp; the end</TD>\r\n"
                          "</TR>\r\n</TABLE>";
    EXPECT_EQ(data->text(), table);
    EXPECT_EQ(data->html(), table);
    // The text and HTML flavours hold the bare table; the container format holds the same table as
    // UTF-8, wrapped by BuildClipboardHtml. The check after it looks for the bytes C3 A9 directly,
    // so the encoding is tested without relying on that function.
    EXPECT_EQ(data->data(ClipboardHtmlFormat()), BuildClipboardHtml(table.toUtf8()));
    EXPECT_TRUE(data->data(ClipboardHtmlFormat()).contains("Chlo\xc3\xa9"));
}

TEST_F(GridCopyTest, AFatalGridErrorOffersNoCopyAndCopiesNothing)
{
    // Cells are selected first, so that the refusals below come from the error flag and not from a
    // missing selection.
    Select(1, 1, 2, 2);
    WindowStateOf(*window).m_batchParams.m_bGridFatalError = 1;
    for (const UINT nID :
         {ID_EDIT_COPY, ID_COPY_COLUMN_NAMES, ID_COPY_COLUMN_NAMES_AND_DATA, ID_COPY_HTML})
        EXPECT_FALSE(ChooseFromMenu(nID)) << nID;
    // The shortcut does not go through the menu, so its refusal needs a check of its own.
    PressCtrlOnGrid(Qt::Key_C, QStringLiteral("c"));
    EXPECT_EQ(ClipboardText(), "before");
    WindowStateOf(*window).m_batchParams.m_bGridFatalError = 0;
}

TEST_F(GridCopyTest, CopyOfTheMessagesTextNeedsASelection)
{
    // The messages text is changed with m_lock held, and before the pane is shown, so that the
    // pane has it when the selection is made.
    WindowStateOf(*window).m_lock.Lock();
    WindowStateOf(*window).m_strMessages = QStringLiteral("[3 row(s) affected]");
    WindowStateOf(*window).m_lock.Unlock();
    window->ShowMessagesPane();
    SettleEvents();
    ASSERT_FALSE(View()->IsGridShown());
    CRichEditCtrl edit = View()->GetRichEditCtrl();
    edit.SetSel(0, 0);
    EXPECT_FALSE(ChooseFromMenu(ID_EDIT_COPY)) << "an empty selection offers no copy";
    // The end position is exclusive: position 0 is the bracket, so the range 1 to 2 takes the
    // single character "3".
    edit.SetSel(1, 2);
    ASSERT_TRUE(ChooseFromMenu(ID_EDIT_COPY));
    EXPECT_EQ(ClipboardText(), "3");
}

// The copies write a binary column's values as hex where the grid holds
// their bytes and "<Binary/Raw>" where it does not, which they say after
// copying; line breaks inside values are copied as they are.
TEST_F(GridCopyTest, BinaryValuesAreCopiedAsHexWhereTheGridHoldsTheirBytes)
{
    // "ABC" is held and becomes 0x414243, from its bytes 41, 42 and 43. The placeholder in row 2
    // stands for bytes the grid lacks, while the empty value of row 3 copies as empty and is not
    // counted.
    Deliver({ResultSet{{"id", "data", "note"},
                       {{"1", "ABC", "l1\nl2"}, {"2", "<Binary/Raw>", "cr\rx"}, {"3", "", "y"}}}});
    // The grid from SetUp is number 1, so the one delivered here is number 2. It has to be on show
    // before its column 2 is marked as binary, because the marking goes through the view's current
    // grid.
    window->GoToGrid(2);
    SettleEvents();
    ASSERT_TRUE(View()->IsGridShown());
    resultstest::SetBinaryColumns(View()->m_pGrid, {2});
    CMSHFlexGridCtrl* control = View()->m_pGrid->GetControl();
    struct Case
    {
        const char* name;
        UINT nID;
        long lastRow;
        QString text;
        int nNotHeld;
    };
    // The last number counts the placeholders inside the selection: rows 1 to 3 and rows 1 to 2
    // contain one, row 1 alone none.
    const Case cases[] = {
        {"cells", ID_EDIT_COPY, 3, "0x414243\tl1\nl2\r\n<Binary/Raw>\tcr\rx\r\n\ty", 1},
        {"names and cells", ID_COPY_COLUMN_NAMES_AND_DATA, 1, "data\tnote\r\n0x414243\tl1\nl2", 0},
        {"HTML", ID_COPY_HTML, 2,
         "<TABLE BORDER=1>\r\n<TR>\r\n"
         "<TH align=\"left\">data</TH>\r\n<TH align=\"left\">note</TH>\r\n"
         "</TR>\r\n<TR>\r\n"
         "<TD valign=\"top\">0x414243</TD>\r\n<TD valign=\"top\">l1\nl2</TD>\r\n"
         "</TR>\r\n<TR>\r\n"
         "<TD valign=\"top\">&lt;Binary/Raw&gt;</TD>\r\n<TD valign=\"top\">cr\rx</TD>\r\n"
         "</TR>\r\n</TABLE>",
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The anchor is set before the far corner, since in FlexGrid controls setting the row or
        // column shrinks the selection to that cell.
        control->SetRow(1);
        control->SetCol(2);
        control->SetRowSel(c.lastRow);
        control->SetColSel(3);
        // The one scripted answer closes the note about missing bytes. Where every value is held
        // it goes unused, and the empty request list shows that no box came up.
        resultstest::ExportScript script({[](const ui::ModalRequest&) { return IDOK; }});
        ASSERT_TRUE(ChooseFromMenu(c.nID));
        EXPECT_EQ(ClipboardText(), c.text);
        std::vector<QString> messages;
        for (const ui::ModalRequest& request : script.requests)
            messages.push_back(request.text);
        if (c.nNotHeld == 0)
        {
            EXPECT_TRUE(messages.empty());
            continue;
        }
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages.front(), BinaryNotHeldNote(c.nNotHeld));
        // The type carries the button choice as well, so the mask leaves just the icon bits to
        // compare.
        EXPECT_EQ(script.requests.front().type & MB_ICONMASK, MB_ICONINFORMATION);
    }
}
