// A tab in the editor reaches the next tab stop, every tab size columns of
// the editor's fixed-pitch font, also when the text before it ends right on
// a stop (there it takes a whole stop, never nothing): the columns of a
// tab-aligned script line up as they do in a line of plain characters. The
// places are read from the editor's own layout, for several sizes of the
// face "Courier New" resolves to; the test runs again under each face the
// set-up installs (tests/CMakeLists.txt).
#include "platform/registry/Profile.h"
#include "tests/editor/EditorTestFixtures.h"

#include <QTextBlock>
#include <QTextLayout>

namespace
{
using testsupport::Settle;

class EditorTabStopTest : public testsupport::HostedEditorTest
{
protected:
    EditorTabStopTest() : HostedEditorTest(QStringLiteral("tabstops")) {}

    // The x of each character of block nBlock of the editor, from the
    // block's start, and one more for its end.
    std::vector<qreal> CharacterPlaces(int nBlock) const
    {
        const QTextBlock block = view->document()->findBlockByNumber(nBlock);
        const QTextLayout* layout = block.layout();
        std::vector<qreal> places;
        if (!layout || layout->lineCount() == 0)
            return places;
        const qreal start = layout->lineAt(0).cursorToX(0);
        for (int i = 0; i <= block.length() - 1; ++i)
            places.push_back(layout->lineForTextPosition(i).cursorToX(i) - start);
        return places;
    }
};

// The column each character of text stands in when a tab goes on to the
// next multiple of nTabSize.
std::vector<int> Columns(const QString& text, int nTabSize)
{
    std::vector<int> columns;
    int nColumn = 0;
    for (const QChar c : text)
    {
        columns.push_back(nColumn);
        nColumn = c == QLatin1Char('\t') ? (nColumn / nTabSize + 1) * nTabSize : nColumn + 1;
    }
    columns.push_back(nColumn);
    return columns;
}
} // namespace

TEST_F(EditorTabStopTest, ATabGoesOnToTheNextStopAlsoFromAStop)
{
    const QStringList lines = {
        QStringLiteral("abcd\tX4"),
        QStringLiteral("abcdefgh\tX8"),
        QStringLiteral("line\twith\ttabs"),
        QStringLiteral("\tX"),
        QStringLiteral("ab\tX\t\tY"),
        QStringLiteral("abcde\tX"),
        QStringLiteral("select\ta,\tb,\tc\tfrom\tt;\t--\tend"),
    };
    // A line of plain characters, the columns the tabs are to line up with.
    const QString ruler(80, QLatin1Char('m'));
    for (const int nTabSize : {4, 8, 3})
    {
        for (const int nPoints : {8, 9, 10, 11, 12, 14})
        {
            SCOPED_TRACE(testing::Message() << "tab size " << nTabSize << ", " << nPoints << " pt");
            WriteProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Tab Size"),
                            nTabSize);
            QFont font(QStringLiteral("Courier New"));
            font.setPointSize(nPoints);
            font.setStyleHint(QFont::TypeWriter);
            host.editorFont = font;
            ASSERT_TRUE(Open());
            view->resize(1200, 400);
            view->setPlainText(ruler + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
            Settle();
            const std::vector<qreal> column = CharacterPlaces(0);
            ASSERT_EQ(column.size(), size_t(ruler.size() + 1));
            const qreal space = column[1];
            ASSERT_GT(space, 0);
            for (int n = 0; n < lines.size(); ++n)
            {
                SCOPED_TRACE(lines[n].toStdString());
                const std::vector<qreal> places = CharacterPlaces(n + 1);
                const std::vector<int> want = Columns(lines[n], nTabSize);
                ASSERT_EQ(places.size(), want.size());
                for (size_t i = 0; i < want.size(); ++i)
                {
                    EXPECT_NEAR(places[i], column[size_t(want[i])], 0.05) << "character " << i;
                    if (i > 0 && lines[n][qsizetype(i - 1)] == QLatin1Char('\t'))
                    {
                        EXPECT_GE(places[i] - places[i - 1], space - 0.05)
                            << "the tab before character " << i << " is narrower than a space";
                    }
                }
            }
        }
    }
}
