/*
 * Gets the text of each page from two independent sides, so that a test can set one against the
 * other. One side runs poppler's tools on a finished PDF and parses their output; the other lays
 * out a private copy of the document for the application's printer and assigns each line to a page
 * by its height. Both sides collapse blanks and drop empty lines, so their lists have the same
 * form. The layout side reads the printer's paper and margins at the time of the call, so these
 * must match the print under test.
 */
#include "tests/support/PrintedPages.h"

#include "platform/ui/Print.h"
#include "platform/ui/TextLineIndex.h"
#include "tests/support/SpawnedProcess.h"

#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

namespace testsupport
{

QString RunPoppler(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
    {
        // ADD_FAILURE marks the test failed but does not leave the function, so callers carry on
        // with an empty string, which matches none of their patterns and gives an empty result.
        ADD_FAILURE() << tool.toStdString()
                      << " is missing: install poppler-utils (scripts/setup.sh does)";
        return QString();
    }
    testsupport::SpawnedProcess process;
    if (!process.Start(tool, arguments) || !process.WaitForFinished(120000) ||
        process.ExitCode() != 0)
    {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.ReadAllStandardError().data();
        return QString();
    }
    return QString::fromUtf8(process.ReadAllStandardOutput());
}

std::vector<QStringList> PdfPageLines(const QString& path)
{
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(RunPoppler("pdfinfo", {path}));
    std::vector<QStringList> result;
    // Each page is fetched by its own call (-f n -l n), so a line's page is known without
    // searching the output for page breaks.
    for (int n = 1; pages.hasMatch() && n <= pages.captured(1).toInt(); ++n)
    {
        QStringList lines;
        const QString text = RunPoppler("pdftotext", {"-layout", "-f", QString::number(n), "-l",
                                                      QString::number(n), path, "-"});
        // simplified() also strips the form feed pdftotext writes after a page, so it leaves no
        // extra line.
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        // A blank page still adds an empty list, which keeps page n at index n - 1.
        result.push_back(lines);
    }
    return result;
}

std::multimap<QString, QRectF> PdfWordBoxes(const QString& path, int nPage)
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

std::vector<QStringList> WholeDocumentPages(const QTextDocument& source, bool bSelection,
                                            int nStart, int nEnd)
{
    QPrinter& printer = ui::ApplicationPrinter();
    const QMarginsF margins = ui::TextPrintMargins(printer, bSelection);
    const QRectF paper = ui::PaperRectInDevicePixels(printer);
    const QSizeF body(paper.width() - margins.left() - margins.right(),
                      paper.height() - margins.top() - margins.bottom());
    std::unique_ptr<QTextDocument> document(source.clone());
    // On paper the page's margins alone stand around the text.
    document->setDocumentMargin(0);
    if (bSelection)
    {
        // The tail goes first because removing the head shifts every later position. For [10, 25),
        // cutting from 25 on and then 0 to 10 leaves 15 characters.
        QTextCursor tail(document.get());
        tail.setPosition(nEnd);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        QTextCursor head(document.get());
        head.setPosition(nStart, QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    for (QTextBlock block = document->begin(); block.isValid();)
    {
        const QTextBlock next = block.next();
        if (!next.isValid() || !ContinuesLine(next))
        {
            block = next;
            continue;
        }
        QTextCursor cut(document.get());
        // Deletes the paragraph separator that ends block. The loop then tests the same block
        // again, so a line cut in three is joined in two turns.
        cut.setPosition(next.position() - 1);
        cut.deleteChar();
    }
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);
    // Measures the fonts in the printer's pixels, the unit body is in.
    document->documentLayout()->setPaintDevice(&printer);
    document->setPageSize(body);
    std::vector<QStringList> pages(std::size_t(std::max(1, document->pageCount())));
    // The text's margin below it on every page, in printer pixels.
    const qreal foot =
        document->rootFrame()->frameFormat().bottomMargin() * printer.logicalDpiY() / 96.0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    {
        const QTextLayout* layout = block.layout();
        for (int n = 0; n < layout->lineCount(); ++n)
        {
            const QTextLine line = layout->lineAt(n);
            const qreal top = layout->position().y() + line.y();
            auto page = std::size_t(top / body.height());
            // The document's layout now and then leaves a paragraph's first
            // line running over the page's foot (seen with Nimbus Mono PS):
            // on paper it cannot go there, and starts the next page.
            if (top + line.height() > qreal(page + 1) * body.height() - foot &&
                line.height() <= body.height() - foot)
                ++page;
            const QString text = block.text().mid(line.textStart(), line.textLength()).simplified();
            // The step to the next page can pass the last one counted, so the index is checked.
            if (!text.isEmpty() && page < pages.size())
                pages[page] << text;
        }
    }
    return pages;
}

} // namespace testsupport
