// What a print put on paper and what it should have: the text lines of
// each page of a PDF file, read with poppler's pdfinfo and pdftotext, and
// the lines a layout of the whole document puts on each page of the
// application's printer. A test compares the two.
#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QTextDocument;

namespace testsupport
{

// Output of a poppler tool, failing the test when it is missing or fails.
QString RunPoppler(const QString& tool, const QStringList& arguments);

// The text lines of each page of a PDF file, blanks dropped and the
// spaces in each line run together.
std::vector<QStringList> PdfPageLines(const QString& path);

// Where each word of page nPage (from 1) of a PDF file stands, in points
// from the page's top left; a word printed more than once has a box each
// time.
std::multimap<QString, QRectF> PdfWordBoxes(const QString& path, int nPage);

// The pages of source as a layout of the whole document puts them on the
// application's printer, each line of the text one paragraph (the display
// lines a long line is cut into joined again) wrapped to the page's width:
// the lines of each page, as PdfPageLines reads them. Selection keeps only
// [nStart, nEnd), on the margins a selection prints with.
std::vector<QStringList> WholeDocumentPages(const QTextDocument& source, bool bSelection,
                                            int nStart, int nEnd);

} // namespace testsupport
