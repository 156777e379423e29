// Selecting a line of the messages text as error-batch navigation does: the
// tags of an error batch never become part of the selection.
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

namespace
{
using ResultLinesTest = resultstest::ResultWindowTest;

// Every position handed to SelectErrorLine lies inside its line, not at the start, so the call has
// to find both ends of the line itself and then drop an opening tag, a closing tag or both.
TEST_F(ResultLinesTest, SelectErrorLineLeavesTheTagsOut)
{
    CResultView* view = WindowStateOf(*window).m_pResultView;
    CRichEditCtrl edit = view->GetRichEditCtrl();
    const QString text = QStringLiteral("[3 row(s) affected]\n"
                                        "<eb1>no such table: t</eb1>\n"
                                        "<eb2>near \"SELEC\": syntax error\n"
                                        "second line of batch 2\n"
                                        "last line</eb2>\n"
                                        "\n"
                                        "x > y <eb3>after the first angle");
    edit.SetWindowText(text);
    // indexOf returns the first match, so a marker must not also occur earlier in the text, or the
    // case would test another line.
    auto at = [&](const char* marker) { return static_cast<long>(text.indexOf(marker)); };

    struct Case
    {
        const char* name;
        long pos;
        const char* selected;
    };
    const Case cases[] = {
        {"a plain line stays whole", at("row(s)"), "[3 row(s) affected]"},
        {"both tags on one line", at("such"), "no such table: t"},
        {"opening tag only", at("SELEC"), "near \"SELEC\": syntax error"},
        {"inside the batch", at("second"), "second line of batch 2"},
        {"closing tag only", at("last"), "last line"},
        {"the first '>' of the line ends the opening tag", at("after"),
         " y <eb3>after the first angle"},
    };
    for (const Case& c : cases)
    {
        // A missing marker gives -1, which SelectErrorLine ignores; without this stop the case
        // would be judged by the selection the previous case left.
        ASSERT_GE(c.pos, 0) << c.name;
        view->SelectErrorLine(c.pos);
        const QString expected = QString::fromUtf8(c.selected);
        EXPECT_EQ(edit.GetSelText(), expected) << c.name;
        EXPECT_EQ(view->m_strCurrentLine, expected) << c.name;
    }

    // An empty line is taken as one character long; -1 changes nothing.
    const long empty = at("\n\nx") + 1;
    // The search hits the line end behind the closing eb2 tag; one further is the empty line's own
    // line end, so the selection covers just that character.
    view->SelectErrorLine(empty);
    long start = 0;
    long end = 0;
    edit.GetSel(start, end);
    EXPECT_EQ(start, empty);
    EXPECT_EQ(end, empty + 1);
    view->SelectErrorLine(-1);
    long after = 0;
    long afterEnd = 0;
    // Read into fresh variables, because start and end from the empty line are now the expected
    // values.
    edit.GetSel(after, afterEnd);
    EXPECT_EQ(after, start);
    EXPECT_EQ(afterEnd, end);
    EXPECT_EQ(view->GetErrorBatchStart(), 1);
}
} // namespace
