// Printing in place of the class library's view printing: a print job with
// the class library's steps (begin with the number of pages, each page,
// end), run through the print dialog, straight to the printer (Print
// Direct) or into a print preview, and the Print Setup (page setup) dialog.
// The application keeps one printer: its choice, paper and orientation
// from Print Setup or the last print dialog carry over to every later job.
//
// Every dialog passes through the modal seam (Modal.h) with kinds
// "PrintDialog", "PrintPreviewDialog" and "PageSetupDialog"; the dialog
// object goes with the request, so a test can read or fill it. Where the
// program has no printer, a job can still go to a PDF file: SetPrintToFile
// makes every job write that file, and counts as an installed printer.
//
// Painting helpers lay pages out in pixels of the screen, as the panes
// measure themselves; ScreenToPrinterScale maps them to the printer. UI
// thread only; nothing here throws.
#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;
class QPaintDevice;
class QPrinter;
class QWidget;

// What a print job knows while it runs, as the class library's print
// information: the printer (the device every page goes to), whether the
// job is direct or a preview, the choice of the selection, and the pages.
struct CPrintInfo
{
    QPrinter* m_pPrinter = nullptr;
    bool m_bDirect = false;         // no print dialog
    bool m_bPreview = false;        // the pages go to the preview
    bool m_bOfferSelection = false; // the dialog offers Selection and proposes it
    bool m_bSelection = false;      // the user kept Selection
    int m_nCurPage = 1;             // the page being printed, from 1
    int m_nMaxPage = 1;             // the job's last page, set by OnBeginPrinting
    // Why DoPrint printed nothing although the user did not cancel: the
    // printer would not start the job. Empty otherwise.
    QString m_strError;
    // Where a print of many pages shows how far it has got (the main
    // window's status bar); none shows nothing.
    std::function<void(const QString&)> m_showStatus;
    // The user stopped the print with Esc, or closed a window, before its
    // end: nothing was printed, and a file it went to is as it was.
    bool m_bStopped = false;
};

class CPrintJob
{
public:
    virtual ~CPrintJob() = default;
    // Lays the pages out for info.m_pPrinter and sets info.m_nMaxPage.
    virtual void OnBeginPrinting(QPainter& painter, CPrintInfo& info) = 0;
    // Goes on laying the pages out for about nMilliseconds, setting
    // info.m_nMaxPage to the pages found so far; true once all are. A job
    // whose OnBeginPrinting lays out every page answers true at once.
    virtual bool OnContinueBeginPrinting(CPrintInfo& info, int nMilliseconds)
    {
        (void)info;
        (void)nMilliseconds;
        return true;
    }
    // Paints page info.m_nCurPage; the painter is at the page's origin,
    // in printer pixels, with its state saved and restored around the call.
    virtual void OnPrint(QPainter& painter, CPrintInfo& info) = 0;
    virtual void OnEndPrinting(CPrintInfo& info) { (void)info; }
};

// A picture of lines (grid rows, tree lines) cut into pages: rows of whole
// lines, and, when the picture is wider than a page, columns of page width
// (one more column than whole widths fit, so a picture exactly two widths
// wide gets a third, empty one). Pages run left to right, then down. Sizes
// in screen pixels; each page keeps three lines above the picture for its
// heading and three below for its footer, and four average characters on
// either side.
struct CPrintPicture
{
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nLines = 0;
    int m_nLineHeight = 1;
    int m_nCharWidth = 1;
    int m_nLinesPerPage = 1;
    int m_nPageWidth = 1;
    int m_nPagesAcross = 1;
    bool m_bWide = false;

    // Lays out nLines lines of nLineHeight, nImageWidth wide, on pages of
    // printable (screen pixels); answers the number of pages.
    int Layout(int nImageWidth, int nLines, int nLineHeight, int nCharWidth,
               const QRectF& printable);
    // The part of the picture page nPage (from 1) shows, of nMaxPage pages.
    QRect Band(int nPage, int nMaxPage) const;
    // Where the picture starts on a page.
    QPoint Origin() const { return QPoint(4 * m_nCharWidth, 3 * m_nLineHeight); }
};

// The rich edit view's printing of its text: the whole text, or the
// selected range when the user kept Selection, laid out on the paper within
// margins of half an inch left and right and three quarters of an inch top
// and bottom (half an inch all round for a selection). Pages of the whole
// text show a heading (m_strHeader, centred, shortened as m_headerElide
// says) in the top margin and, with m_bFooter, the date and time on the
// left and the page number on the right in the bottom margin; a selection
// prints bare.
//
// Every line of the text is fitted to the page whatever the view's wrap:
// a line wider than the page goes on, on the next printed line, from the
// first character not printed, and a long line the view shows cut into
// display lines (RichEditCuts.h) prints as the one line it is.
//
// The text is not copied: its lines are laid out a piece at a time, in
// slices (OnContinueBeginPrinting), keeping only where each page starts;
// a page painted lays out again only the pieces it shows. A piece is a
// line, or of a long line a stretch of a few thousand characters starting
// where a printed line starts, laid out after some of the text before it
// so that it breaks its printed lines where the whole line does. The pages
// break where a whole-document layout of the text's lines, wrapped, on the
// same paper breaks them.
class CRichEditPrintJob : public CPrintJob
{
public:
    // The document must outlive the job and keep its text while it runs.
    explicit CRichEditPrintJob(const QTextDocument& document);
    ~CRichEditPrintJob() override;

    int m_nSelStart = 0;
    int m_nSelEnd = 0;
    QString m_strHeader;
    Qt::TextElideMode m_headerElide = Qt::ElideMiddle;
    bool m_bFooter = false;

    void OnBeginPrinting(QPainter& painter, CPrintInfo& info) override;
    bool OnContinueBeginPrinting(CPrintInfo& info, int nMilliseconds) override;
    void OnPrint(QPainter& painter, CPrintInfo& info) override;
    void OnEndPrinting(CPrintInfo& info) override;

private:
    // Where a printed line starts: the paragraph (block) and the
    // character in it. A long line runs over several paragraphs, each after
    // the first going on with the one before it.
    struct TextPlace
    {
        int nBlock = 0;
        int nOffset = 0;
    };
    // Where a page starts: its first printed line, and the line's top; in
    // 1/64 printer pixels from the text's top.
    struct PageStart
    {
        TextPlace place;
        qint64 y = 0;
    };
    // Lays out into m_layout the printed characters of the line that
    // place's paragraph belongs to, from place on: the whole of the rest of
    // the line, or of a long one a stretch that ends in a whole printed
    // line and leaves m_next at the start of the printed line after it.
    // Its printed lines, from m_nFirstLine, break where a layout of the
    // whole line breaks. False when nothing of it is printed.
    bool LayOutPiece(TextPlace place);
    // Places the lines of m_layout that m_nKeep says, from line nFirst, as
    // the whole-document layout does (bAfterLine: a line printed before
    // this piece's line starts it), moving m_y and m_pageBottom; calls
    // onLine(nLine, top, shift, nPage) for each, nPage from 0, and stops
    // when it answers false.
    template <typename OnLine> bool PlaceLines(int nFirst, bool bAfterLine, OnLine onLine);
    // The place of character nIndex of the piece laid out.
    TextPlace PlaceInPiece(int nIndex) const;

    const QTextDocument& m_source;
    QPointer<const QTextDocument> m_pSource;
    QRectF m_body; // paper less the margins, printer pixels from the paper's corner
    qreal m_topMargin = 0;
    qreal m_bottomMargin = 0;
    bool m_bSelection = false;
    int m_nFrom = 0; // the printed range of the text's positions
    int m_nTo = 0;

    // The layout's measures for the paper: in 1/64 printer pixels.
    QFont m_font;
    QTextOption m_option;
    QPaintDevice* m_pDevice = nullptr;
    qint64 m_pageHeight = 0;
    qint64 m_textTop = 0;    // the text's margin above it on every page
    qint64 m_textBottom = 0; // and below
    qreal m_textLeft = 0;
    qreal m_lineWidth = 0;
    qreal m_lineScaling = 1;

    QTextLayout m_layout;
    // The piece laid out: the paragraph format of its line, where each of
    // its paragraphs starts in the piece's text, whether it starts its
    // line, and how many of its printed lines are whole (all of them when
    // it reaches the line's end).
    QTextBlockFormat m_pieceFormat;
    struct PieceBlock
    {
        int nStart = 0;
        TextPlace place;
    };
    std::vector<PieceBlock> m_pieceBlocks;
    bool m_bPieceStartsLine = true;
    bool m_bPieceEndsLine = true;
    int m_nKeep = 0;
    // The lines of m_layout before the piece's first: the text before it
    // in its line, laid out only so that the piece breaks as the line does.
    int m_nFirstLine = 0;
    // Where the piece after it starts, and whether that starts a line;
    // nBlock -1 past the printed text.
    TextPlace m_next;
    bool m_bNextStartsLine = true;

    std::vector<PageStart> m_pages;
    // The count so far: the text's bottom so far and the bottom of the
    // page being filled.
    QTextBlockFormat m_previousFormat;
    bool m_bPlaced = false; // a line is placed
    bool m_bCounted = false;
    int m_nPages = 1;
    qint64 m_y = 0;
    qint64 m_pageBottom = 0;
};

namespace ui
{

// The heading and footer of a page of a picture: title centred in the
// title font on the second line, cut with an ellipsis at its end when too
// long; the date and time on the left and "%d of %d" on the right of the
// second line from the bottom, in the text font. Painter in screen pixels
// at the printable area's origin.
void DrawPictureHeaderFooter(QPainter& painter, const QRectF& printable,
                             const CPrintPicture& picture, const QString& title,
                             const QFont& titleFont, const QFont& textFont, int nPage,
                             int nMaxPage);

// The fonts of a picture's pages, sized in screen pixels so they scale
// with the picture: the text font is base at its weight 400, the heading
// font one size larger and bold.
QFont PrintTextFont(const QFont& base);
QFont PrintTitleFont(const QFont& base);

// A printer is installed, or jobs go to a file (SetPrintToFile).
bool IsPrinterInstalled();

// Every later job writes a PDF file at path, without a printer; an empty
// path ends that.
void SetPrintToFile(const QString& path);
QString GetPrintToFile();
// With bHidden no printer counts as installed, whatever the system has and
// whether or not jobs go to a file: the path of a machine without one.
void SetPrintersHidden(bool bHidden);

// The application's printer, its settings kept between jobs.
QPrinter& ApplicationPrinter();

// Runs job: the print dialog first unless info.m_bDirect (its choice of
// printer and settings kept for later jobs), then every page chosen. False
// when the dialog was cancelled, the printer could not start or the user
// stopped the print (info.m_bStopped); nothing was printed then, and
// info.m_strError says why when it was the printer.
//
// The pages are painted a few milliseconds' worth at a time while the
// window's event loop goes on; a print that does not end in its first
// slice shows "Printing page n of m... (Esc stops)" through
// info.m_showStatus and holds the program's input, and Esc or a window's
// close stops it. A PDF file is written under a name of its own beside the
// file and takes the file's name only when every page is in it.
bool DoPrint(CPrintJob& job, CPrintInfo& info, QWidget* pOwner);

// Lays the rest of job's pages out after its OnBeginPrinting, a slice at a
// time while the window's event loop turns: when that takes more than its
// first slice, "Preparing page n... (Esc stops)" shows through
// info.m_showStatus and the program's input is held. False when the user
// stopped it with Esc or a window's close (info.m_bStopped).
bool FinishBeginPrinting(CPrintJob& job, CPrintInfo& info);

// How long a print paints pages between two turns of the event loop; a
// test sets 0 to paint one page a turn. Negative restores the default.
void SetPrintSliceForTesting(int nMilliseconds);

// Shows job in the print preview (PrintPreview.h), which paints only the
// pages on screen; its Print button closes it and prints every page of the
// job through the print dialog, as DoPrint does. Returns when the preview
// has closed and such a print has ended.
void DoPrintPreview(CPrintJob& job, CPrintInfo& info, QWidget* pOwner);

// The Print Setup dialog on the application's printer; true on OK. Besides
// the printer, paper and orientation it shows the margins a print of the
// whole text uses (TextPrintMargins) and takes the user's: margins other
// than the program's own are kept with the printer's settings for every
// later print of a text, for the rest of the session; set back to the
// program's own, they are the program's again. The printer's own margins
// stay as they were, so a grid's picture keeps its printable area.
bool DoPageSetup(QWidget* pOwner);

// The margins of a text print (the editor's, the output pane's) in printer
// pixels from the paper's edges: the ones the user set in Print Setup, or
// the program's own: half an inch at the sides and three quarters of an
// inch at the top and bottom, half an inch there when only a selection
// prints (it has no header or footer).
QMarginsF TextPrintMargins(const QPrinter& printer, bool bSelection);

// Printer pixels per screen pixel, from the horizontal resolutions.
double ScreenToPrinterScale(const QPrinter& printer);
// The printable area (paper less the printer's margins) in screen pixels,
// from the origin of what the painter paints.
QRectF PrintableRectInScreenPixels(const QPrinter& printer);
// The paper size in printer pixels.
QRectF PaperRectInDevicePixels(const QPrinter& printer);
// Twips (1/1440 inch) in printer pixels.
double TwipsToDevicePixels(const QPrinter& printer, int nTwips);

// The present date and time in the user's own short format, as page
// footers show it.
QString PrintDateTimeText();

} // namespace ui
