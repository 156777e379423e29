// The widths the column sizing measures without laying out every text:
// the same as the font's own layout of each text, kerned pairs, joined
// letters, other scripts and controls among them.
#include "results/TextWidthMeter.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QtMath>

#include <random>

namespace
{

// Each text is measured three ways against Qt's own metrics for the font: alone, with a suffix,
// and rounded up. One meter serves all texts of a font, so a width that depended on the texts
// measured before would show up here.
TEST(TextWidthMeterTest, WidthsAreTheFontsOwnForEveryKindOfText)
{
    const QString alphabet = QStringLiteral(
        "AVTo fiflffWAYaL'\"yrv.,-0123456789:/ \u00e9\u00c5\u00df\u00a0\u00fcxX_()=+<>");
    const QString others = QStringLiteral("\u03a9\u6771\u0301\t\u00ad\U0001F600\u05d0");
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(1215);
    std::vector<QString> texts = {QString(),
                                  QStringLiteral("AV"),
                                  QStringLiteral("To"),
                                  QStringLiteral("office"),
                                  QStringLiteral("-2147483648"),
                                  QStringLiteral("2024-01-31 23:59:59"),
                                  QStringLiteral("\u00c5lesund Marina")};
    for (int i = 0; i < 3000; ++i)
    {
        QString text;
        const int length = int(random() % 24);
        // The index counts UTF-16 units, so the two halves of the emoji are drawn separately and a
        // text may hold one half alone.
        for (int j = 0; j < length; ++j)
            text += random() % 12 == 0 ? others[qsizetype(random() % others.size())]
                                       : alphabet[qsizetype(random() % alphabet.size())];
        texts.push_back(text);
    }
    for (const QFont& font :
         {QFont(), QFont(QStringLiteral("Serif"), 11), QFont(QStringLiteral("Monospace"), 9)})
    {
        SCOPED_TRACE(font.toString().toStdString());
        const QFontMetrics metrics(font);
        const QFontMetricsF exact(font);
        CTextWidthMeter meter(font);
        for (const QString& text : texts)
        {
            SCOPED_TRACE(text.toStdString());
            ASSERT_EQ(CTextWidthMeter::Rounded(meter.Advance64(text)),
                      metrics.horizontalAdvance(text));
            // The last letter may kern or join with the suffix, so the expected width is that of
            // the joined string, not a sum of two widths.
            ASSERT_EQ(CTextWidthMeter::Rounded(meter.Advance64(text, QStringLiteral("xx"))),
                      metrics.horizontalAdvance(text + QStringLiteral("xx")));
            // Covered rounds up: an exact advance of 20.25 must give 21.
            ASSERT_EQ(CTextWidthMeter::Covered(meter.Advance64(text)),
                      qCeil(exact.horizontalAdvance(text)));
        }
    }
}

} // namespace
