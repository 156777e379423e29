/*
 * Checks that text and HTML reach the clipboard and that the header of a Windows "HTML Format"
 * payload is stripped by its byte offsets. HtmlFormatPayload builds the payloads, which go either
 * through the clipboard and back out of Qt's mime data, or straight into the stripping function.
 */
#include "platform/ui/Clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace
{
// A Windows "HTML Format" payload with its byte offsets filled in.
QString HtmlFormatPayload(const QString& html, bool fragmentOnly)
{
    // Offsets count UTF-8 bytes, not characters: "£" is one QChar but two bytes, "€" one QChar but
    // three.
    const QByteArray body = html.toUtf8();
    const char* pattern = "Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\n"
                          "StartFragment:%3\r\nEndFragment:%4\r\n";
    // Offsets of ten digits keep the header's length fixed.
    const int headerLength = QString(pattern)
                                 .arg(0, 10, 10, QChar('0'))
                                 .arg(0, 10, 10, QChar('0'))
                                 .arg(0, 10, 10, QChar('0'))
                                 .arg(0, 10, 10, QChar('0'))
                                 .toUtf8()
                                 .size();
    // The header filled with zeros measures 105 bytes, so the body starts at byte 105 whatever the
    // real offsets are.
    const qsizetype start = headerLength;
    const qsizetype end = headerLength + body.size();
    // With fragmentOnly the HTML offsets are -1 and only the fragment offsets locate the body;
    // otherwise both pairs span the whole body.
    const QString header = QString(pattern)
                               .arg(fragmentOnly ? -1 : start, 10, 10, QChar('0'))
                               .arg(fragmentOnly ? -1 : end, 10, 10, QChar('0'))
                               .arg(start, 10, 10, QChar('0'))
                               .arg(end, 10, 10, QChar('0'));
    return header + html;
}

TEST(ClipboardTest, TextReplacesTheClipboard)
{
    QString errorText;
    ASSERT_TRUE(ui::SetClipboardText("a\tb\r\nc\td", errorText)) << errorText.toStdString();
    EXPECT_EQ(ui::GetClipboardText(), QString("a\tb\r\nc\td"));
    // A null string must succeed and empty the clipboard, not leave the earlier text there.
    ASSERT_TRUE(ui::SetClipboardText(QString(), errorText));
    EXPECT_TRUE(ui::GetClipboardText().isEmpty());
}

TEST(ClipboardTest, HtmlGoesWithItsPlainText)
{
    const QString html = "<html><body><table><tr><td>Zürich</td></tr></table></body></html>";
    QString errorText;
    ASSERT_TRUE(ui::SetClipboardHtml(HtmlFormatPayload(html, false), "Zürich", errorText));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->html(), html);
    EXPECT_EQ(data->text(), QString("Zürich"));
}

TEST(ClipboardTest, HtmlFormatHeaderIsRemoved)
{
    const QString html = "<html><body>£ and € cost bytes</body></html>";
    QString broken = HtmlFormatPayload(html, false);
    // The extra 9 makes EndHTML an eleven-digit number above 90,000,000,000, past the payload and
    // past a 32-bit int.
    broken.replace("EndHTML:", "EndHTML:9");
    const struct
    {
        const char* name;
        QString payload;
        QString want;
    } cases[] = {
        {"plain HTML passes", html, html},
        {"offsets count UTF-8 bytes", HtmlFormatPayload(html, false), html},
        {"fragment when StartHTML is -1", HtmlFormatPayload(html, true), html},
        {"offsets past the end give nothing", broken, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::HtmlFromHtmlFormat(c.payload), c.want) << c.name;
}

} // namespace
