// Texts put into a text widget in slices: the document ends up exactly as
// one setPlainText of the whole text leaves it, whatever falls on a slice
// boundary; the caret follows the end only from the end; reads and edits see
// the whole text; a new text drops what is pending; the widget may go while
// slices are pending.
#include "platform/ui/RichEdit.h"
#include "tests/support/EventWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <vector>

namespace
{
enum class EditKind
{
    Plain,       // the SQL editor's widget
    PackedPlain, // the output pane's: lines kept packed
    Rich,
};

std::string KindName(const ::testing::TestParamInfo<EditKind>& info)
{
    switch (info.param)
    {
    case EditKind::Plain:
        return "PlainTextEdit";
    case EditKind::PackedPlain:
        return "PackedPlainTextEdit";
    case EditKind::Rich:
        break;
    }
    return "TextEdit";
}

// Lines of about 20 characters, some non-ASCII, some empty, line ends as
// given; nChars long at least.
QString Lines(qsizetype nChars, const QString& lineEnd)
{
    QString text;
    for (int n = 1; text.size() < nChars; ++n)
        text += (n % 50 == 0 ? QString() : QStringLiteral("customer %1 Grüße").arg(n)) + lineEnd;
    return text;
}

class TextSlicesTest : public ::testing::TestWithParam<EditKind>
{
protected:
    void SetUp() override
    {
        if (GetParam() != EditKind::Rich)
        {
            m_plain = std::make_unique<QPlainTextEdit>();
            m_widget = m_plain.get();
            m_edit.Attach(m_plain.get());
            if (GetParam() == EditKind::PackedPlain)
                m_edit.KeepLinesPacked();
        }
        else
        {
            m_rich = std::make_unique<QTextEdit>();
            m_rich->setAcceptRichText(false);
            m_widget = m_rich.get();
            m_edit.Attach(m_rich.get());
        }
        m_widget->resize(400, 300);
        m_widget->show();
    }

    QTextDocument* Document() const { return m_plain ? m_plain->document() : m_rich->document(); }

    // Runs the event loop until nothing is pending; false when it took
    // more than a minute.
    bool WaitForSlices() const
    {
        for (int i = 0; i < 60000 && m_edit.IsAppendPending(); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        return !m_edit.IsAppendPending();
    }

    std::pair<long, long> Sel() const
    {
        long start = -2;
        long end = -2;
        m_edit.GetSel(start, end);
        return {start, end};
    }

    std::unique_ptr<QPlainTextEdit> m_plain;
    std::unique_ptr<QTextEdit> m_rich;
    QAbstractScrollArea* m_widget = nullptr;
    CRichEditCtrl m_edit;
};

TEST_P(TextSlicesTest, SlicedTextEndsAsOneSetPlainTextOfItWouldLeaveIt)
{
    // A single line longer than a slice, with CR LF and a surrogate pair
    // placed around every possible cut near 8192 characters.
    QString longLine(8190, QLatin1Char('x'));
    longLine += QStringLiteral("\r\n");
    QString surrogates(8191, QLatin1Char('y'));
    surrogates += QString::fromUcs4(U"\U0001F600") + QStringLiteral("z\n");
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"LF lines", Lines(100000, QStringLiteral("\n"))},
        {"CR LF lines", Lines(100000, QStringLiteral("\r\n"))},
        {"CR lines", Lines(50000, QStringLiteral("\r"))},
        {"CR LF on the cut", longLine + longLine + QStringLiteral("end")},
        {"surrogate pair on the cut", surrogates + surrogates},
        {"no line end", QString(30000, QChar(0x00E9))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTextEdit reference;
        reference.setPlainText(c.text);
        m_edit.SetWindowText(QString());
        m_edit.AppendTextInSlices(c.text.left(1000));
        m_edit.AppendTextInSlices(c.text.mid(1000));
        ASSERT_TRUE(WaitForSlices());
        // The output pane shows a line of more than 1000 characters cut
        // into display lines; read back, it is the text's own line.
        if (GetParam() == EditKind::Plain)
            EXPECT_EQ(Document()->toPlainText(), reference.toPlainText());
        else
            EXPECT_EQ(m_edit.GetWindowText(), reference.toPlainText());
        // The output pane keeps several lines in a paragraph; its lines
        // are still the text's.
        if (GetParam() == EditKind::Plain)
        {
            EXPECT_EQ(Document()->blockCount(), reference.document()->blockCount());
        }
        else if (reference.document()->blockCount() >= 1000)
        {
            // Up to 64 lines share a paragraph (a slice's end also ends one).
            EXPECT_LE(Document()->blockCount(), reference.document()->blockCount() / 16);
        }
        EXPECT_EQ(m_edit.GetLineCount(), reference.document()->blockCount());
        EXPECT_FALSE(m_edit.CanUndo());
    }
}

// The text's lines: line ends as the pane gives them back ('\n' for CR LF,
// CR and LF).
QStringList LinesOf(const QString& text)
{
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return normal.split(QLatin1Char('\n'));
}

TEST_P(TextSlicesTest, LinesReadBackExactlyWhateverParagraphsHoldThem)
{
    QString manyLines;
    for (int n = 0; n < 300; ++n)
        manyLines += QStringLiteral("line %1 \u00e9\U0001F600\n").arg(n);
    const QString veryLong = QString(20000, QChar(0x0416)) + QStringLiteral("\nend");
    const struct
    {
        const char* name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"one line without a line end", QStringLiteral("[1 row(s) affected]")},
        {"one line with its line end", QStringLiteral("[1 row(s) affected]\n")},
        {"empty lines only", QStringLiteral("\n\n\n")},
        {"lines around paragraph edges", manyLines},
        {"CR LF and CR", QStringLiteral("a\r\nb\rc\r\n\r\nd")},
        {"a very long line", veryLong},
        {"lines across slice edges", Lines(40000, QStringLiteral("\r\n"))},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_edit.SetWindowText(QString());
        m_edit.AppendTextInSlices(c.text);
        ASSERT_TRUE(WaitForSlices());
        const QStringList lines = LinesOf(c.text);
        const QString whole = lines.join(QLatin1Char('\n'));
        EXPECT_EQ(m_edit.GetWindowText(), whole);
        // The output pane shows a line of more than 1000 characters cut
        // into display lines of 1000: each cut takes a position, but no
        // character of the text read back.
        if (GetParam() == EditKind::Plain)
        {
            EXPECT_EQ(Document()->toPlainText(), whole);
        }
        ASSERT_EQ(m_edit.GetLineCount(), lines.size());
        long nStart = 0;
        for (int n = 0; n < lines.size(); ++n)
        {
            SCOPED_TRACE(n);
            const long nLength = lines[n].size();
            const long nCuts =
                GetParam() == EditKind::Plain ? 0 : std::max(0L, (nLength - 1) / 1000);
            ASSERT_EQ(m_edit.LineIndex(n), nStart);
            ASSERT_EQ(m_edit.LineFromChar(nStart), n);
            ASSERT_EQ(m_edit.LineFromChar(nStart + nLength + nCuts), n);
            ASSERT_EQ(m_edit.LineLength(nStart), nLength);
            ASSERT_EQ(m_edit.GetLine(n), lines[n]);
            nStart += nLength + nCuts + 1;
        }
        EXPECT_EQ(m_edit.LineIndex(static_cast<int>(lines.size())), -1);
        // A selection across lines copies the text between its ends.
        if (whole.size() > 4)
        {
            m_edit.SetSel(2, m_edit.GetTextLength() - 2);
            EXPECT_EQ(m_edit.GetSelText(), whole.mid(2, whole.size() - 4));
            m_edit.SetSel(0, -1);
            m_edit.Copy();
            EXPECT_EQ(QApplication::clipboard()->text(), whole);
        }
    }
}

TEST(OutputPaneText, DoesNotSpendAParagraphOnEachLine)
{
    QTextEdit pane;
    pane.resize(400, 300);
    pane.show();
    CRichEditCtrl edit(&pane);
    QString messages;
    for (int n = 0; n < 10000; ++n)
        messages += QStringLiteral("[1 row(s) affected]\n\n");
    edit.AppendTextInSlices(messages);
    edit.FinishAppend();
    EXPECT_EQ(edit.GetWindowText(), messages);
    EXPECT_EQ(edit.GetLineCount(), 20001);
    // 64 lines a paragraph at most, and a paragraph at each slice's end.
    EXPECT_LE(pane.document()->blockCount(), 20001 / 64 + messages.size() / 8192 + 2);
}

TEST_P(TextSlicesTest, FinalLengthAndLineCountAreKnownBeforeTheSlicesAreIn)
{
    const QString text = Lines(200000, QStringLiteral("\r\n"));
    QTextEdit reference;
    reference.setPlainText(text);
    m_edit.AppendTextInSlices(text);
    ASSERT_TRUE(m_edit.IsAppendPending()) << "200,000 characters take more than one slice";
    EXPECT_LT(m_edit.GetTextLength(), m_edit.GetFinalTextLength());
    EXPECT_EQ(m_edit.GetFinalTextLength(), reference.document()->characterCount() - 1);
    EXPECT_EQ(m_edit.GetFinalLineCount(), reference.document()->blockCount());
    ASSERT_TRUE(WaitForSlices());
    EXPECT_EQ(m_edit.GetTextLength(), reference.document()->characterCount() - 1);
}

TEST_P(TextSlicesTest, CaretFollowsTheEndOnlyFromTheEnd)
{
    const QString text = Lines(100000, QStringLiteral("\n"));
    const long finalLength = CountRichEditPositions(text) + 5;
    struct Case
    {
        const char* name;
        bool bFollowFromStart;
        long start; // the selection before the slices; -1: at the end
        long end;
        long wantStart; // -1: the final end
        long wantEnd;
    } cases[] = {
        {"caret at the end follows", false, -1, -1, -1, -1},
        {"caret at 0 of an empty text stays", false, 0, 0, 0, 0},
        {"caret at 0 follows when asked to", true, 0, 0, -1, -1},
        {"caret inside stays", false, 2, 2, 2, 2},
        {"selection up to the end stays as it was", false, 1, -1, 1, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_edit.SetWindowText(c.start == 0 && c.end == 0 ? QString() : QStringLiteral("first"));
        m_edit.SetSel(c.start < 0 ? 5 : c.start, c.end < 0 ? 5 : c.end);
        m_edit.AppendTextInSlices(text, c.bFollowFromStart);
        ASSERT_TRUE(WaitForSlices());
        const long length = c.start == 0 && c.end == 0 ? finalLength - 5 : finalLength;
        EXPECT_EQ(Sel(), std::make_pair(c.wantStart < 0 ? length : c.wantStart,
                                        c.wantEnd < 0 ? length : c.wantEnd));
    }
}

TEST_P(TextSlicesTest, KeptPlaceHoldsWhileTheSlicesGoIn)
{
    m_edit.SetWindowText(QString());
    m_edit.KeepPlaceDuringSlices(10, 20, 0, 0);
    m_edit.AppendTextInSlices(Lines(100000, QStringLiteral("\n")), false);
    ASSERT_TRUE(WaitForSlices());
    EXPECT_EQ(Sel(), std::make_pair(10L, 20L));
    EXPECT_EQ(m_edit.GetScrollPos(SB_VERT), 0);
}

TEST_P(TextSlicesTest, ReadsAndEditsSeeTheWholeText)
{
    const QString text = Lines(200000, QStringLiteral("\n"));
    struct Case
    {
        const char* name;
        std::function<void(CRichEditCtrl&)> step;
        QString want; // the whole text after the step
    } cases[] = {
        {"whole text", [](CRichEditCtrl&) {}, text},
        {"an edit at the start",
         [](CRichEditCtrl& edit)
         {
             edit.SetSel(0, 0);
             edit.ReplaceSel(QStringLiteral("head"));
         },
         QStringLiteral("head") + text},
        {"select all", [](CRichEditCtrl& edit) { edit.SetSel(0, -1); }, text},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_edit.SetWindowText(QString());
        m_edit.AppendTextInSlices(text);
        ASSERT_TRUE(m_edit.IsAppendPending());
        c.step(m_edit);
        EXPECT_EQ(m_edit.GetWindowText(), c.want);
        EXPECT_FALSE(m_edit.IsAppendPending());
    }
    m_edit.SetWindowText(QString());
    m_edit.AppendTextInSlices(text);
    EXPECT_EQ(m_edit.FindText(FR_DOWN | FR_MATCHCASE, 0, -1, QStringLiteral("customer 9999 ")),
              text.indexOf(QStringLiteral("customer 9999 ")));
    m_edit.SetWindowText(QString());
    m_edit.AppendTextInSlices(text);
    m_edit.SetSel(0, -1);
    EXPECT_EQ(m_edit.GetSelText(), text);
}

TEST_P(TextSlicesTest, NewTextDropsWhatIsPendingAndTellsTheHandler)
{
    std::vector<bool> done;
    m_edit.SetAppendDoneHandler([&done](bool bComplete) { done.push_back(bComplete); });
    m_edit.AppendTextInSlices(Lines(200000, QStringLiteral("\n")));
    ASSERT_TRUE(m_edit.IsAppendPending());
    m_edit.SetWindowText(QStringLiteral("new"));
    EXPECT_FALSE(m_edit.IsAppendPending());
    EXPECT_EQ(done, std::vector<bool>{false});
    ASSERT_TRUE(testsupport::LetQueuedWorkRun());
    EXPECT_EQ(m_edit.GetWindowText(), QStringLiteral("new"));

    m_edit.SetAppendDoneHandler([&done](bool bComplete) { done.push_back(bComplete); });
    m_edit.AppendTextInSlices(QStringLiteral(" and more"));
    EXPECT_EQ(done, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_edit.GetWindowText(), QStringLiteral("new and more"));
}

TEST_P(TextSlicesTest, WidgetMayGoWhileSlicesArePending)
{
    m_edit.AppendTextInSlices(Lines(200000, QStringLiteral("\n")));
    ASSERT_TRUE(m_edit.IsAppendPending());
    m_plain.reset();
    m_rich.reset();
    ASSERT_TRUE(testsupport::LetQueuedWorkRun());
    EXPECT_FALSE(m_edit.IsWindow());
    EXPECT_FALSE(m_edit.IsAppendPending());
    EXPECT_EQ(m_edit.GetWindowText(), QString());
}

INSTANTIATE_TEST_SUITE_P(Widgets, TextSlicesTest,
                         ::testing::Values(EditKind::Plain, EditKind::PackedPlain, EditKind::Rich),
                         KindName);

} // namespace
