// A document's plain text read fast: the same characters as Qt's own
// QTextDocument::toPlainText, for each character that one turns into
// another.
#include "common/DocumentText.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrameFormat>

namespace
{

TEST(DocumentTextTest, ReadsWhatQtsPlainTextReads)
{
    struct Case
    {
        QString typed;    // inserted at a cursor, as an editor inserts it
        QString expected; // the document's plain text
    };
    const QChar nbsp(QChar::Nbsp);
    const QChar lineSeparator(QChar::LineSeparator);
    const Case cases[] = {
        {QStringLiteral("SELECT 1;\nSELECT 2;"), QStringLiteral("SELECT 1;\nSELECT 2;")},
        {QStringLiteral("SELECT") + nbsp + QStringLiteral("1"), QStringLiteral("SELECT 1")},
        {QStringLiteral("a") + lineSeparator + QStringLiteral("b"), QStringLiteral("a\nb")},
        {QStringLiteral("x\n\n\ny"), QStringLiteral("x\n\n\ny")},
        {QStringLiteral("'Grüße' \u00e9 \u2027 \u202f \ufdcf \ufdd2"),
         QStringLiteral("'Grüße' \u00e9 \u2027 \u202f \ufdcf \ufdd2")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        QTextDocument document;
        QTextCursor(&document).insertText(c.typed);
        EXPECT_EQ(DocumentPlainText(document), c.expected);
        EXPECT_EQ(DocumentPlainText(document), document.toPlainText());
    }
}

// A frame's bounds are characters of their own in the document.
TEST(DocumentTextTest, FrameBoundsReadAsLineEnds)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("before"));
    cursor.insertFrame(QTextFrameFormat());
    cursor.insertText(QStringLiteral("inside"));
    const QString raw = document.toRawText();
    ASSERT_TRUE(raw.contains(QChar(0xfdd0)));
    ASSERT_TRUE(raw.contains(QChar(0xfdd1)));
    EXPECT_FALSE(DocumentPlainText(document).contains(QChar(0xfdd0)));
    EXPECT_EQ(DocumentPlainText(document), document.toPlainText());
}

// Long enough for the vector path and its tail alike.
TEST(DocumentTextTest, EveryPositionOfALongTextIsRead)
{
    QString typed;
    for (int i = 0; i < 100; ++i)
        typed += QString(i % 7, u'x') + QChar(QChar::Nbsp) + QStringLiteral("y\n");
    QTextDocument document;
    QTextCursor(&document).insertText(typed);
    const QString text = DocumentPlainText(document);
    EXPECT_FALSE(text.contains(QChar(QChar::Nbsp)));
    EXPECT_EQ(text, document.toPlainText());
}

} // namespace
