// In a run without a display nobody sees an editor: no line of its text is
// laid out (the layout of a line costs tens of bytes a character), neither
// by the window's sizing and painting nor by the caret or the title, and
// the file's text is held by the document as a run reads it, not by the
// editor, whose document would cost a block for every line.
#include "querywindow/ChildFrame.h"
#include "tests/editor/EditorTestFixtures.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextLayout>

namespace
{
using testsupport::Settle;

// The lines of the text the layout has laid out.
int LaidOutLines(QTextDocument* document)
{
    int nLines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        nLines += block.layout()->lineCount();
    return nLines;
}

class UnseenEditorTest : public testsupport::EditorWindowTest
{
protected:
    UnseenEditorTest() : EditorWindowTest(QStringLiteral("unseen")) {}

    void SetUp() override
    {
        CQryView::SetNobodySees(true);
        EditorWindowTest::SetUp();
    }

    void TearDown() override
    {
        EditorWindowTest::TearDown();
        CQryView::SetNobodySees(false);
    }
};
} // namespace

TEST_F(UnseenEditorTest, AScriptIsHeldWithoutLayingOutALine)
{
    const QByteArray longLine = "select length('" + QByteArray(2000000, 'x') + "') as n;";
    QByteArray manyLines;
    for (int i = 0; i < 20000; ++i)
        manyLines += "insert into s values (" + QByteArray::number(i) + ");\r\n";
    const struct
    {
        const char* name;
        const char* file;
        QByteArray bytes;
        // Whether the white space that ends the file is kept: only where
        // the title's excerpt (16 characters) would show it.
        bool bEndKept;
    } cases[] = {
        {"one line of 2 MB, loaded in slices", "line.sql", longLine, false},
        {"20,000 lines with CR LF, loaded in slices", "lines.sql", manyLines, false},
        {"a short script, loaded at once", "short.sql", "select 1;\nselect 2;\n", false},
        {"a script within the excerpt", "tiny.sql", "select 1;\n", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.file), c.bytes);
        CChildFrame* window = OpenWindow(path);
        ASSERT_NE(window, nullptr);
        COrvaneDoc* pDoc = Doc(window);
        ASSERT_NE(pDoc, nullptr);
        QElapsedTimer waited;
        waited.start();
        while (pDoc->IsLoading() && waited.elapsed() < 60000)
            Settle();
        ASSERT_FALSE(pDoc->IsLoading());
        CQryView* view = pDoc->GetQryView();
        ASSERT_NE(view, nullptr);
        // Sized, painted, the caret moved to the end and back, the text read.
        window->resize(window->width() + 40, window->height() + 40);
        frame->resize(frame->width() + 40, frame->height() + 40);
        view->repaint();
        CRichEditCtrl edit = view->GetRichEditCtrl();
        edit.SetSel(edit.GetTextLength(), edit.GetTextLength());
        edit.SetSel(0, 0);
        Settle();
        QString expected = QString::fromUtf8(c.bytes);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        ASSERT_TRUE(pDoc->HoldsText());
        EXPECT_TRUE(pDoc->HeldText() == (c.bEndKept ? expected : expected.trimmed()));
        EXPECT_TRUE(edit.GetWindowText().isEmpty());
        EXPECT_EQ(view->document()->blockCount(), 1);
        EXPECT_TRUE(pDoc->GetTitle().contains(QString::fromLatin1(c.file) + QStringLiteral(" - (") +
                                              expected.left(6)))
            << pDoc->GetTitle().toStdString();
        EXPECT_EQ(LaidOutLines(view->document()), 0);
    }
}
