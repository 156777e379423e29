#include "platform/ui/Print.h"

#include "platform/ui/InputHold.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PrintPreview.h"
#include "platform/ui/PrintSpool.h"
#include "platform/ui/TextLineIndex.h"
#include "platform/ui/WinApp.h"

#include <QAbstractPrintDialog>
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPalette>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <optional>

namespace
{
bool g_bPrintersHidden = false;

QString& PrintToFilePath()
{
    static QString path;
    return path;
}

// The printer of the application, made when first asked for.
std::unique_ptr<QPrinter>& PrinterSlot()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// The margins of a text print the user set in Print Setup, in points, kept
// with the application's printer; none: the program's own.
std::optional<QMarginsF>& UserMarginsSlot()
{
    static std::optional<QMarginsF> margins;
    return margins;
}

// The program's own margins of a print of the whole text, in points: half
// an inch at the sides, three quarters of an inch at the top and bottom.
const QMarginsF kWholeTextMargins(36, 54, 36, 54);

bool SameMargins(const QMarginsF& a, const QMarginsF& b)
{
    // The dialog shows hundredths of its unit; a margin read back from it
    // differs from the one it was given by that much.
    constexpr qreal kTolerance = 0.05;
    return std::abs(a.left() - b.left()) < kTolerance && std::abs(a.top() - b.top()) < kTolerance &&
           std::abs(a.right() - b.right()) < kTolerance &&
           std::abs(a.bottom() - b.bottom()) < kTolerance;
}

double ScreenDpi()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

// A printer for one job: the application's settings, and the file when
// jobs go to one.
void PrepareJobPrinter(QPrinter& printer)
{
    const QString& path = PrintToFilePath();
    if (!path.isEmpty())
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    }
}

// How long pages are painted between two turns of the window's event loop.
constexpr qint64 kSliceMs = 15;
qint64 g_nSliceMs = kSliceMs;

// Whether the PDF file at path is whole and on the disk. Qt's PDF writer
// keeps the failures of its buffered writes to itself: a file cut short (a
// full disk, a size limit) lacks the "%%EOF" every PDF ends with.
bool IsWholePdfOnDisk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    char tail[32] = {};
    const bool bRead = ::fstat(fd, &info) == 0 && info.st_size > 0;
    const off_t nTail = bRead ? std::min<off_t>(info.st_size, sizeof tail) : 0;
    const bool bWhole = bRead &&
                        ::pread(fd, tail, std::size_t(nTail), info.st_size - nTail) == nTail &&
                        QByteArrayView(tail, nTail).trimmed().endsWith("%%EOF");
    const bool bSynced = bWhole && ::fsync(fd) == 0;
    return ::close(fd) == 0 && bSynced;
}

// A PDF file the printer writes under a name of its own beside the file,
// so that the file keeps what it held until every page is in the new one.
class PdfFileSwap
{
public:
    explicit PdfFileSwap(QPrinter& printer) : m_printer(printer)
    {
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
            return;
        QTemporaryFile temp(printer.outputFileName() + QStringLiteral(".XXXXXX"));
        temp.setAutoRemove(false);
        // A folder that takes no new file: the printer tries the file itself
        // and says so when it cannot start.
        if (!temp.open())
            return;
        m_strTarget = printer.outputFileName();
        m_strTemp = temp.fileName();
        temp.close();
        printer.setOutputFileName(m_strTemp);
    }
    ~PdfFileSwap() { Finish(false); }
    PdfFileSwap(const PdfFileSwap&) = delete;
    PdfFileSwap& operator=(const PdfFileSwap&) = delete;

    // The printer goes back to the file's name; with bKeep the new file
    // takes that name, else it goes. False when it could not take it.
    bool Finish(bool bKeep)
    {
        if (m_strTemp.isEmpty())
            return true;
        m_printer.setOutputFileName(m_strTarget);
        bool bDone = false;
        if (bKeep)
        {
            const QFileInfo old(m_strTarget);
            QFile::setPermissions(m_strTemp, old.exists()
                                                 ? old.permissions()
                                                 : QFile::ReadOwner | QFile::WriteOwner |
                                                       QFile::ReadGroup | QFile::ReadOther);
            bDone = IsWholePdfOnDisk(m_strTemp) &&
                    std::rename(QFile::encodeName(m_strTemp).constData(),
                                QFile::encodeName(m_strTarget).constData()) == 0;
        }
        if (!bDone)
            QFile::remove(m_strTemp);
        m_strTemp.clear();
        return bDone || !bKeep;
    }

private:
    QPrinter& m_printer;
    QString m_strTarget;
    QString m_strTemp;
};

enum class Painted
{
    All,
    NotStarted, // the printer would not start
    Stopped,    // Esc or a window's close
    NotEnded,   // the printer or its file failed at the end
};

// Paints the pages of the job's range on printer, a slice at a time while
// the event loop turns, the input held.
Painted PaintPages(CPrintJob& job, CPrintInfo& info, QPrinter& printer)
{
    info.m_pPrinter = &printer;
    info.m_bStopped = false;
    PdfFileSwap file(printer);
    // A stopped job goes out to no printer.
    CPrintSpool spool(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return Painted::NotStarted;
    job.OnBeginPrinting(painter, info);
    bool bLaidOut = false;
    try
    {
        bLaidOut = ui::FinishBeginPrinting(job, info);
    }
    catch (...)
    {
        printer.abort();
        painter.end();
        job.OnEndPrinting(info);
        throw;
    }
    if (!bLaidOut)
    {
        printer.abort();
        painter.end();
        job.OnEndPrinting(info);
        info.m_bStopped = true;
        return Painted::Stopped;
    }
    int nFrom = 1;
    int nTo = std::max(1, info.m_nMaxPage);
    if (!info.m_bPreview && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
    {
        nFrom = std::max(1, printer.fromPage());
        nTo = std::min(nTo, std::max(nFrom, printer.toPage()));
    }
    int nPage = nFrom;
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    const auto paintSlice = [&]
    {
        QElapsedTimer slice;
        slice.start();
        try
        {
            while (nPage <= nTo && !stop)
            {
                if (nPage > nFrom)
                    printer.newPage();
                info.m_nCurPage = nPage;
                painter.save();
                job.OnPrint(painter, info);
                painter.restore();
                ++nPage;
                if (slice.elapsed() >= g_nSliceMs)
                    break;
            }
        }
        catch (...)
        {
            failure = std::current_exception();
            stop = true;
        }
    };
    paintSlice();
    if (nPage <= nTo && !stop)
    {
        const auto showProgress = [&]
        {
            if (info.m_showStatus)
                info.m_showStatus(QStringLiteral("Printing page %1 of %2... (Esc stops)")
                                      .arg(nPage - nFrom + 1)
                                      .arg(nTo - nFrom + 1));
        };
        ui::CInputHold hold(stop);
        QEventLoop loop;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, &loop,
                         [&]
                         {
                             paintSlice();
                             if (nPage > nTo || stop)
                                 loop.quit();
                             else
                                 showProgress();
                         });
        showProgress();
        turn.start();
        loop.exec();
    }
    const bool bStopped = nPage <= nTo;
    if (bStopped)
        printer.abort();
    const bool bEnded = painter.end();
    job.OnEndPrinting(info);
    if (failure)
        std::rethrow_exception(failure);
    if (bStopped)
    {
        info.m_bStopped = true;
        return Painted::Stopped;
    }
    if (!bEnded || !file.Finish(true) || !spool.Submit())
        return Painted::NotEnded;
    return Painted::All;
}
} // namespace

int CPrintPicture::Layout(int nImageWidth, int nLines, int nLineHeight, int nCharWidth,
                          const QRectF& printable)
{
    m_nLineHeight = std::max(1, nLineHeight);
    m_nCharWidth = std::max(1, nCharWidth);
    m_nLines = std::max(1, nLines);
    m_nImageWidth = std::max(1, nImageWidth);
    m_nLinesPerPage = std::max(1, int(printable.height()) / m_nLineHeight - 6);
    m_nPageWidth = std::max(1, int(printable.width()) - 8 * m_nCharWidth);
    m_bWide = m_nImageWidth > m_nPageWidth;
    const int nPagesDown = (m_nLines - 1) / m_nLinesPerPage + 1;
    if (m_bWide)
    {
        m_nImageHeight = nPagesDown * m_nLinesPerPage * m_nLineHeight;
        m_nPagesAcross = m_nImageWidth / m_nPageWidth + 1;
        return m_nPagesAcross * nPagesDown;
    }
    m_nImageHeight = m_nLines * m_nLineHeight;
    m_nPageWidth = m_nImageWidth;
    m_nPagesAcross = 1;
    return nPagesDown;
}

QRect CPrintPicture::Band(int nPage, int nMaxPage) const
{
    const int h = m_nLinesPerPage * m_nLineHeight;
    if (m_bWide)
    {
        const int q = nPage / m_nPagesAcross;
        if (nPage % m_nPagesAcross == 0)
        {
            const int x = (m_nPagesAcross - 1) * m_nPageWidth;
            return QRect(x, h * (q - 1), std::max(0, m_nImageWidth - x), h);
        }
        return QRect((nPage - q * m_nPagesAcross - 1) * m_nPageWidth, h * q, m_nPageWidth, h);
    }
    const int y = (nPage - 1) * h;
    return QRect(0, y, m_nPageWidth, nPage == nMaxPage ? m_nImageHeight - y : h);
}

CRichEditPrintJob::CRichEditPrintJob(const QTextDocument& document)
    : m_source(document), m_pSource(&document)
{
}

CRichEditPrintJob::~CRichEditPrintJob() = default;

namespace
{
// Lengths as text layout keeps them: 1/64 pixel, cut toward zero.
qint64 Fixed(qreal value)
{
    return qint64(value * 64);
}

qreal FromFixed(qint64 value)
{
    return qreal(value) / 64;
}

// The dots per inch text layout takes as its own.
constexpr qreal kLayoutDpi = 96;

// The tab stop of a print, in the units its text layout takes a stop in:
// as many of the printed font's spaces as the screen's stop holds of the
// screen font's, so tabs line up with the printed columns (the screen's
// widths are hinted to whole pixels, the printer's are not, and the
// screen's stop scaled up would miss a printed column by a fraction of a
// character at each stop). Text layout multiplies the stop, kept to 1/64,
// by the printer's resolution over the screen's, kept to 1/64 too: the
// stop is cut down so that the product never lies past the end of text
// that fills the columns up to it, where a tab would advance by nothing.
qreal PrintTabStop(const QTextDocument& source, const QFont& printFont, QPaintDevice& printer)
{
    const qreal screenStop = source.defaultTextOption().tabStopDistance();
    const qreal screenSpace =
        QFontMetricsF(source.defaultFont()).horizontalAdvance(QStringLiteral(" "));
    const QFontMetricsF printed(printFont, &printer);
    const qreal printedSpace = printed.horizontalAdvance(QStringLiteral(" "));
    if (screenStop <= 0 || screenSpace <= 0 || printedSpace <= 0)
        return screenStop;
    const qreal columns = screenStop / screenSpace;
    const int nColumns = qRound(columns);
    const qreal paperStop = std::abs(columns - nColumns) < 1e-6 && nColumns > 0
                                ? printed.horizontalAdvance(QString(nColumns, QLatin1Char(' ')))
                                : columns * printedSpace;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal screenDpi = screen ? qRound(screen->logicalDotsPerInchY()) : kLayoutDpi;
    const qint64 scale = std::max<qint64>(1, std::llround(printer.logicalDpiY() / screenDpi * 64));
    const qint64 target = std::llround(paperStop * 64);
    qint64 stop = target * 64 / scale;
    while (stop > 1 && ((stop * scale + 32) >> 6) > target)
        --stop;
    return qreal(stop) / 64;
}
} // namespace

void CRichEditPrintJob::OnBeginPrinting(QPainter& painter, CPrintInfo& info)
{
    (void)painter;
    QPrinter& printer = *info.m_pPrinter;
    m_bSelection = info.m_bSelection && !info.m_bPreview;
    const QMarginsF margins = ui::TextPrintMargins(printer, m_bSelection);
    m_topMargin = margins.top();
    m_bottomMargin = margins.bottom();
    const QRectF paper = ui::PaperRectInDevicePixels(printer);
    m_body = QRectF(margins.left(), m_topMargin,
                    std::max<qreal>(1, paper.width() - margins.left() - margins.right()),
                    std::max<qreal>(1, paper.height() - m_topMargin - m_bottomMargin));

    m_nFrom = 0;
    m_nTo = std::max(0, m_source.characterCount() - 1);
    if (m_bSelection)
    {
        m_nTo = std::clamp(m_nSelEnd, 0, m_nTo);
        m_nFrom = std::clamp(m_nSelStart, 0, m_nTo);
    }

    // The margins around the text and the width of its lines, as the
    // document's own layout takes them on this paper: from a layout of one
    // line in a document of the same settings.
    m_pDevice = &printer;
    m_font = QFont(m_source.defaultFont(), &printer);
    m_option = m_source.defaultTextOption();
    // Paper shows every character: a line goes on where the page's width
    // ends it, whatever the view's wrap, and a word wider than the page is
    // broken where the width ends.
    m_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_option.setTabStopDistance(PrintTabStop(m_source, m_font, printer));
    m_lineScaling =
        printer.logicalDpiY() != int(kLayoutDpi) ? printer.logicalDpiY() / kLayoutDpi : 1;
    m_pageHeight = Fixed(m_body.height());
    {
        QTextDocument probe;
        probe.setDefaultFont(m_source.defaultFont());
        probe.setDefaultTextOption(m_option);
        // The page's margins are the only space around the text on paper:
        // the margin the editor keeps around its text on the screen stays
        // there.
        QTextFrameFormat frame = m_source.rootFrame()->frameFormat();
        frame.setMargin(0);
        probe.rootFrame()->setFrameFormat(frame);
        probe.documentLayout()->setPaintDevice(&printer);
        probe.setPageSize(m_body.size());
        QTextCursor(&probe).insertText(QStringLiteral("x"));
        const qreal height = probe.documentLayout()->documentSize().height();
        const QTextLayout* layout = probe.begin().layout();
        const QTextLine line = layout->lineAt(0);
        m_textTop = Fixed(layout->position().y());
        m_textLeft = layout->position().x();
        m_lineWidth = line.isValid() ? line.width() : m_body.width();
        const qreal ceiling = std::ceil(line.ascent() + line.descent() + line.leading());
        m_textBottom =
            Fixed(height) - m_textTop -
            std::max(Fixed(probe.begin().blockFormat().lineHeight(ceiling, m_lineScaling)),
                     Fixed(probe.begin().blockFormat().lineHeight(line.height(), m_lineScaling)));
        m_textBottom = std::max<qint64>(0, m_textBottom);
    }
    m_layout.setFont(m_font);
    m_layout.setCacheEnabled(true);

    m_pages.clear();
    m_pages.shrink_to_fit();
    m_y = m_textTop;
    m_pageBottom = m_pageHeight - m_textBottom;
    m_previousFormat = QTextBlockFormat();
    m_bCounted = false;
    m_bPlaced = false;
    m_nPages = 1;
    const QTextBlock first = m_source.findBlock(m_nFrom);
    m_next = {first.blockNumber(), m_nFrom - first.position()};
    m_bNextStartsLine = true;
    info.m_nMaxPage = 1;
}

namespace
{
// The characters a piece of a long line takes at least: a few printed
// lines' worth, so that each character is laid out about once.
constexpr int kPieceChars = kDisplayPieceChars;
// The characters before a piece inside a line laid out with it, so that
// its line breaks are the whole line's.
constexpr int kContextChars = 256;

bool GoesOnWithLineBefore(const QTextBlock& block)
{
    return block.blockNumber() > 0 && ContinuesLine(block);
}
} // namespace

CRichEditPrintJob::TextPlace CRichEditPrintJob::PlaceInPiece(int nIndex) const
{
    auto it = std::upper_bound(m_pieceBlocks.begin(), m_pieceBlocks.end(), nIndex,
                               [](int n, const PieceBlock& piece) { return n < piece.nStart; });
    if (it == m_pieceBlocks.begin())
        return m_pieceBlocks.empty() ? TextPlace{-1, 0} : m_pieceBlocks.front().place;
    --it;
    return {it->place.nBlock, it->place.nOffset + nIndex - it->nStart};
}

bool CRichEditPrintJob::LayOutPiece(TextPlace place)
{
    m_next = {-1, 0};
    m_bNextStartsLine = true;
    m_pieceBlocks.clear();
    m_nFirstLine = 0;
    const QTextBlock block = m_source.findBlockByNumber(place.nBlock);
    if (!block.isValid() || block.position() > m_nTo)
        return false;
    if (!block.isVisible())
    {
        m_next = {place.nBlock + 1, 0};
        return false;
    }
    const int nStart = std::max(block.position() + place.nOffset, m_nFrom);
    m_bPieceStartsLine =
        nStart == m_nFrom || (nStart == block.position() && !GoesOnWithLineBefore(block));

    // Where a line may break depends on the characters before it (a number
    // goes on over its commas and points, a run of regional indicators
    // pairs up), so a stretch laid out from its own first character could
    // break where the whole line does not. The text before a stretch inside
    // a line goes first, back to the line's start or by kContextChars, laid
    // out in lines that end where the stretch starts and kept off the page.
    QTextBlock first = block;
    int nFirstChar = nStart;
    if (!m_bPieceStartsLine)
    {
        const int nLimit = std::max(m_nFrom, nStart - kContextChars);
        while (first.position() > nLimit && GoesOnWithLineBefore(first) &&
               first.previous().isVisible())
            first = first.previous();
        nFirstChar = std::max(nLimit, first.position());
        // Never from the second half of a surrogate pair.
        const QString firstText = first.text();
        const int nAt = nFirstChar - first.position();
        if (nAt > 0 && nAt < firstText.size() && firstText.at(nAt).isLowSurrogate())
            ++nFirstChar;
    }

    // The characters of the line from nFirstChar, over the paragraphs it is
    // cut into, up to the printed range's end; of a long line, about
    // nWant of them from nStart.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    bool bContext = nFirstChar < nStart;
    for (int nWant = kPieceChars;;)
    {
        text.clear();
        formats.clear();
        m_pieceBlocks.clear();
        m_bPieceEndsLine = false;
        const int nTextFrom = bContext ? nFirstChar : nStart;
        int nContext = 0; // the characters of the text before nStart
        QTextBlock last = block;
        for (QTextBlock piece = bContext ? first : block;;)
        {
            const int nPosition = piece.position();
            const int nLength = piece.length() - 1;
            const int nFrom = std::max(nTextFrom, nPosition) - nPosition;
            const int nTo = std::max(nFrom, std::min(m_nTo, nPosition + nLength) - nPosition);
            const int nAt = int(text.size());
            if (piece == block)
                nContext = nAt + nStart - nPosition - nFrom;
            m_pieceBlocks.push_back({nAt, {piece.blockNumber(), nFrom}});
            text += QStringView(piece.text()).mid(nFrom, nTo - nFrom);
            // Characters of a format of their own (a colour, a font) keep it.
            for (QTextBlock::iterator it = piece.begin(); !it.atEnd(); ++it)
            {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (format.properties().isEmpty())
                    continue;
                const int nFragFrom = std::max(fragment.position() - nPosition, nFrom);
                const int nFragTo =
                    std::min(fragment.position() - nPosition + fragment.length(), nTo);
                if (nFragTo > nFragFrom)
                    formats.push_back({nAt + nFragFrom - nFrom, nFragTo - nFragFrom, format});
            }
            last = piece;
            const QTextBlock next = piece.next();
            if (nPosition + nLength >= m_nTo || !next.isValid() || !ContinuesLine(next))
            {
                m_bPieceEndsLine = true;
                break;
            }
            if (piece.blockNumber() >= block.blockNumber() && text.size() - nContext >= nWant)
                break;
            piece = next;
        }
        m_layout.setText(text);
        m_layout.setFormats(formats);

        m_pieceFormat = block.blockFormat();
        const QTextBlockFormat& format = m_pieceFormat;
        QTextOption option = m_option;
        const Qt::LayoutDirection direction = block.textDirection();
        option.setTextDirection(direction);
        option.setTabs(format.tabPositions());
        Qt::Alignment align = m_option.alignment();
        if (format.hasProperty(QTextFormat::BlockAlignment))
            align = format.alignment();
        if (direction == Qt::RightToLeft && !(align & Qt::AlignAbsolute) &&
            (align & (Qt::AlignLeft | Qt::AlignRight)))
            align ^= Qt::AlignLeft | Qt::AlignRight;
        option.setAlignment(align);
        m_layout.setTextOption(option);

        const qreal left = format.leftMargin();
        const qreal right = format.rightMargin();
        // The first printed line of a line takes its indent.
        const qreal indent = m_bPieceStartsLine ? format.textIndent() : 0;
        m_layout.beginLayout();
        // The text before the stretch: lines of as many characters as
        // reach the stretch's start (fewer where a line separator or a tab
        // ends one sooner).
        m_nFirstLine = 0;
        int nReached = 0;
        while (nReached < nContext)
        {
            QTextLine line = m_layout.createLine();
            if (!line.isValid())
                break;
            int nColumns = nContext - nReached;
            for (int nTry = 0; nTry < 4; ++nTry)
            {
                line.setNumColumns(nColumns);
                const int nOver = line.textStart() + line.textLength() - nContext;
                if (nOver <= 0 || nColumns <= nOver)
                    break;
                nColumns -= nOver;
            }
            ++m_nFirstLine;
            const int nEnd = line.textStart() + line.textLength();
            if (nEnd <= nReached)
                break;
            nReached = nEnd;
        }
        if (nReached != nContext)
        {
            // No line ends where the stretch starts: it is laid out from
            // there on its own.
            m_layout.endLayout();
            bContext = false;
            continue;
        }
        for (bool bFirst = true;; bFirst = false)
        {
            QTextLine line = m_layout.createLine();
            if (!line.isValid())
                break;
            line.setLeadingIncluded(true);
            line.setLineWidth(
                std::max<qreal>(0, m_lineWidth - left - right - (bFirst ? indent : 0)));
            line.setPosition(QPointF(
                m_textLeft + left + (bFirst && direction == Qt::LeftToRight ? indent : 0), 0));
        }
        m_layout.endLayout();

        if (m_bPieceEndsLine)
        {
            m_nKeep = m_layout.lineCount();
            const QTextBlock next = last.next();
            if (next.isValid())
                m_next = {next.blockNumber(), 0};
            return true;
        }
        // The last printed line may go on past the stretch: the next piece
        // lays it out again from its start. A stretch of one printed line
        // takes more of the line.
        if (m_layout.lineCount() - m_nFirstLine >= 2)
        {
            m_nKeep = m_layout.lineCount() - 1;
            m_next = PlaceInPiece(m_layout.lineAt(m_nKeep).textStart());
            m_bNextStartsLine = false;
            return true;
        }
        nWant *= 2;
    }
}

template <typename OnLine>
bool CRichEditPrintJob::PlaceLines(int nFirst, bool bAfterLine, OnLine onLine)
{
    const QTextBlockFormat& format = m_pieceFormat;
    if (bAfterLine)
    {
        qreal margin = std::max(format.topMargin(), m_previousFormat.bottomMargin());
        if (margin > 0)
            margin *= m_pDevice->logicalDpiY() / kLayoutDpi;
        m_y += Fixed(margin);
    }
    m_previousFormat = format;
    const auto type = QTextBlockFormat::LineHeightTypes(format.lineHeightType());
    qint64 bottom = 0;
    for (int n = nFirst; n < m_nKeep; ++n)
    {
        const QTextLine line = m_layout.lineAt(n);
        const qreal ceiling = std::ceil(line.ascent() + line.descent() + line.leading());
        const qint64 lineHeight = Fixed(format.lineHeight(ceiling, m_lineScaling));
        const qint64 lineBottom = Fixed(format.lineHeight(line.height(), m_lineScaling));
        qint64 lineBreak = Fixed(line.height());
        qint64 adjust = 0;
        if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight)
        {
            lineBreak = lineBottom;
            adjust =
                type == QTextBlockFormat::FixedHeight
                    ? Fixed(line.ascent() + std::max<qreal>(line.leading(), 0)) - lineHeight * 4 / 5
                    : Fixed(line.height()) - lineHeight;
        }
        // A line that would cross the page's foot starts the next page,
        // unless it is taller than a page.
        while (m_pageHeight > 0 && m_y + lineBreak > m_pageBottom && m_pageHeight >= lineBreak)
        {
            m_pageBottom += m_pageHeight;
            m_y = std::max(m_y, m_pageBottom - m_pageHeight + m_textBottom + m_textTop);
        }
        const int nPage =
            int((m_pageBottom + m_textBottom) / std::max<qint64>(1, m_pageHeight)) - 1;
        if (!onLine(n, m_y, adjust, nPage))
            return false;
        bottom = m_y + lineBottom;
        m_y += lineHeight;
    }
    if (m_bPieceEndsLine)
        m_y = std::max(m_y, bottom);
    return true;
}

bool CRichEditPrintJob::OnContinueBeginPrinting(CPrintInfo& info, int nMilliseconds)
{
    if (m_bCounted)
        return true;
    QElapsedTimer clock;
    clock.start();
    for (int n = 1; m_next.nBlock >= 0 && m_pSource; ++n)
    {
        if (LayOutPiece(m_next))
        {
            PlaceLines(
                m_nFirstLine, m_bPlaced && m_bPieceStartsLine,
                [&](int nLine, qint64 y, qint64 adjust, int nPage)
                {
                    (void)adjust;
                    while (int(m_pages.size()) <= nPage)
                        m_pages.push_back({PlaceInPiece(m_layout.lineAt(nLine).textStart()), y});
                    return true;
                });
            m_bPlaced = true;
        }
        // Time is read every few pieces: a piece is quick to lay out.
        if (n % 16 == 0 && clock.elapsed() >= nMilliseconds)
            break;
    }
    info.m_nMaxPage = std::max(1, int(m_pages.size()));
    if (m_next.nBlock >= 0 && m_pSource)
        return false;
    // The pages the text's height fills, its margin below included, as the
    // whole-document layout counts them.
    const int nFilled = int(std::ceil(FromFixed(m_y + m_textBottom) / m_body.height()));
    info.m_nMaxPage = std::max(info.m_nMaxPage, nFilled);
    m_nPages = info.m_nMaxPage;
    m_bCounted = true;
    m_layout.clearLayout();
    return true;
}

void CRichEditPrintJob::OnPrint(QPainter& painter, CPrintInfo& info)
{
    QPrinter& printer = *info.m_pPrinter;
    const QRectF paper = ui::PaperRectInDevicePixels(printer);
    // From the printable area's corner to the paper's.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.translate(-printable.left(), -printable.top());
    if (!m_pSource)
        return;

    const int nPage = info.m_nCurPage - 1;
    if (nPage >= 0 && nPage < int(m_pages.size()))
    {
        const PageStart& start = m_pages[std::size_t(nPage)];
        const qint64 pageTop = qint64(nPage) * m_pageHeight;
        painter.save();
        painter.translate(m_body.left(), m_body.top());
        // Lines fit the body's width; only a line taller than the page
        // runs past its foot.
        painter.setClipRect(QRectF(-m_body.left(), 0, paper.width(), m_body.height()));
        painter.setPen(QGuiApplication::palette().color(QPalette::Text));
        m_y = start.y;
        m_pageBottom = pageTop + m_pageHeight - m_textBottom;
        bool bMore = true;
        bool bFirst = true;
        for (TextPlace place = start.place; bMore && place.nBlock >= 0; place = m_next)
        {
            if (!LayOutPiece(place))
                continue;
            bMore =
                PlaceLines(m_nFirstLine, !bFirst && m_bPieceStartsLine,
                           [&](int nLine, qint64 y, qint64 adjust, int nLinePage)
                           {
                               if (nLinePage != nPage)
                                   return false;
                               QTextLine line = m_layout.lineAt(nLine);
                               line.setPosition(QPointF(line.x(), FromFixed(y - adjust - pageTop)));
                               line.draw(&painter, QPointF());
                               return true;
                           });
            bFirst = false;
        }
        m_layout.clearLayout();
        painter.restore();
    }

    if (m_bSelection || m_source.isEmpty())
        return;
    const int nOneLine = Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(m_source.defaultFont());
    const qreal left = m_body.left();
    const qreal width = m_body.width();
    const QRectF header(left, m_topMargin / 4, width, m_topMargin - m_topMargin / 4);
    painter.drawText(header, Qt::AlignHCenter | nOneLine,
                     painter.fontMetrics().elidedText(m_strHeader, m_headerElide, int(width)));
    if (m_bFooter)
    {
        const QRectF footer(left, paper.height() - m_bottomMargin, width,
                            m_bottomMargin - m_bottomMargin / 4);
        painter.drawText(footer, Qt::AlignLeft | nOneLine, ui::PrintDateTimeText());
        painter.drawText(footer, Qt::AlignRight | nOneLine, QString::number(info.m_nCurPage));
    }
}

void CRichEditPrintJob::OnEndPrinting(CPrintInfo& info)
{
    (void)info;
    m_pages.clear();
    m_pages.shrink_to_fit();
    m_layout.clearLayout();
    m_layout.setText(QString());
    m_pieceBlocks.clear();
    m_pieceBlocks.shrink_to_fit();
    m_next = {-1, 0};
}

namespace ui
{

void DrawPictureHeaderFooter(QPainter& painter, const QRectF& printable,
                             const CPrintPicture& picture, const QString& title,
                             const QFont& titleFont, const QFont& textFont, int nPage, int nMaxPage)
{
    const int nLine = picture.m_nLineHeight;
    const qreal left = 4 * picture.m_nCharWidth;
    const qreal right = printable.width() - 4 * picture.m_nCharWidth;
    const qreal pageHeight = printable.height();
    const int nOneLine = Qt::AlignVCenter | Qt::TextSingleLine;

    painter.setFont(titleFont);
    const QRectF titleBand(left, nLine, right - left, nLine);
    painter.drawText(
        titleBand, Qt::AlignHCenter | nOneLine,
        painter.fontMetrics().elidedText(title, Qt::ElideRight, int(titleBand.width())));

    painter.setFont(textFont);
    const QRectF footer(left, pageHeight - 2 * nLine, right - left, nLine);
    painter.drawText(footer, Qt::AlignLeft | nOneLine, PrintDateTimeText());
    painter.drawText(footer, Qt::AlignRight | nOneLine,
                     QString::asprintf("%d of %d", nPage, nMaxPage));
}

QFont PrintTextFont(const QFont& base)
{
    QFont font = base;
    if (base.pixelSize() <= 0)
        font.setPixelSize(std::max(1, qRound(base.pointSizeF() * ScreenDpi() / 72.0)));
    font.setWeight(QFont::Normal);
    return font;
}

QFont PrintTitleFont(const QFont& base)
{
    QFont font = PrintTextFont(base);
    font.setPixelSize(font.pixelSize() + 1);
    font.setWeight(QFont::Bold);
    return font;
}

bool IsPrinterInstalled()
{
    if (g_bPrintersHidden)
        return false;
    return !PrintToFilePath().isEmpty() || !QPrinterInfo::availablePrinterNames().isEmpty();
}

void SetPrintToFile(const QString& path)
{
    PrintToFilePath() = path;
}

QString GetPrintToFile()
{
    return PrintToFilePath();
}

void SetPrintersHidden(bool bHidden)
{
    g_bPrintersHidden = bHidden;
}

QPrinter& ApplicationPrinter()
{
    std::unique_ptr<QPrinter>& printer = PrinterSlot();
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

bool FinishBeginPrinting(CPrintJob& job, CPrintInfo& info)
{
    info.m_bStopped = false;
    if (job.OnContinueBeginPrinting(info, int(g_nSliceMs)))
        return true;
    std::atomic<bool> stop{false};
    bool bDone = false;
    std::exception_ptr failure;
    // The last page found is the one the layout is still filling: a slice
    // ends inside a page, and the page after it may never come.
    const auto showProgress = [&]
    {
        if (info.m_showStatus)
            info.m_showStatus(QStringLiteral("Preparing page %1... (Esc stops)")
                                  .arg(std::max(1, info.m_nMaxPage)));
    };
    {
        CInputHold hold(stop);
        QEventLoop loop;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, &loop,
                         [&]
                         {
                             if (!stop)
                             {
                                 try
                                 {
                                     bDone = job.OnContinueBeginPrinting(info, int(g_nSliceMs));
                                 }
                                 catch (...)
                                 {
                                     failure = std::current_exception();
                                     stop = true;
                                 }
                             }
                             if (bDone || stop)
                                 loop.quit();
                             else
                                 showProgress();
                         });
        showProgress();
        turn.start();
        loop.exec();
    }
    if (info.m_showStatus)
        info.m_showStatus(QString());
    if (failure)
        std::rethrow_exception(failure);
    info.m_bStopped = !bDone;
    return bDone;
}

void SetPrintSliceForTesting(int nMilliseconds)
{
    g_nSliceMs = nMilliseconds < 0 ? kSliceMs : nMilliseconds;
}

bool DoPrint(CPrintJob& job, CPrintInfo& info, QWidget* pOwner)
{
    QPrinter& printer = ApplicationPrinter();
    PrepareJobPrinter(printer);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    info.m_bPreview = false;
    info.m_bSelection = false;
    if (!info.m_bDirect)
    {
        QPrintDialog dialog(&printer, AfxGetSafeOwner(pOwner));
        if (info.m_bOfferSelection)
        {
            dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
            printer.setPrintRange(QPrinter::Selection);
            dialog.setPrintRange(QAbstractPrintDialog::Selection);
        }
        // While the dialog waits for the user, nothing is under way.
        if (info.m_showStatus)
            info.m_showStatus(QString());
        if (RunDialogModal(dialog, QStringLiteral("PrintDialog"), dialog.windowTitle()) != IDOK)
            return false;
        info.m_bSelection = info.m_bOfferSelection && printer.printRange() == QPrinter::Selection;
        // The dialog may have chosen a file of its own; a job that goes to
        // the test's file keeps it.
        PrepareJobPrinter(printer);
    }
    info.m_strError.clear();
    const Painted painted = PaintPages(job, info, printer);
    if (painted == Painted::All || painted == Painted::Stopped)
        return painted == Painted::All;
    const QString name =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    info.m_strError =
        painted == Painted::NotStarted
            ? QStringLiteral("The printer \"%1\" could not start printing. Nothing "
                             "was printed.")
                  .arg(name)
            : QStringLiteral("The printer \"%1\" could not finish printing.").arg(name);
    return false;
}

void DoPrintPreview(CPrintJob& job, CPrintInfo& info, QWidget* pOwner)
{
    QPrinter& printer = ApplicationPrinter();
    PrepareJobPrinter(printer);
    printer.setPrintRange(QPrinter::AllPages);
    bool bPrint = false;
    {
        CPrintPreviewDialog dialog(job, info, printer, AfxGetSafeOwner(pOwner));
        if (!dialog.Stopped())
        {
            // The pages are laid out; the preview waits for the user.
            if (info.m_showStatus)
                info.m_showStatus(QString());
            RunDialogModal(dialog, QStringLiteral("PrintPreviewDialog"), dialog.windowTitle());
            bPrint = dialog.PrintChosen();
        }
    }
#ifdef __GLIBC__
    // The pictures of the pages are gone; the allocator keeps such room
    // for later unless told to give it back.
    malloc_trim(0);
#endif
    if (!bPrint)
        return;
    // The preview's Print prints what the preview showed: every page of
    // the whole text, through the print dialog.
    info.m_bDirect = false;
    info.m_bOfferSelection = false;
    if (!DoPrint(job, info, pOwner) && !info.m_strError.isEmpty())
        AfxMessageBox(info.m_strError, MB_ICONERROR);
}

bool DoPageSetup(QWidget* pOwner)
{
    QPrinter& printer = ApplicationPrinter();
    // The dialog shows and edits the printer's margins: for its run they are
    // the text print's, and afterwards the printer's own again.
    const QMarginsF own = printer.pageLayout().margins(QPageLayout::Point);
    const QMarginsF shown = UserMarginsSlot().value_or(kWholeTextMargins);
    printer.setPageMargins(shown, QPageLayout::Point);
    bool bOk = false;
    {
        QPageSetupDialog dialog(&printer, AfxGetSafeOwner(pOwner));
        bOk =
            RunDialogModal(dialog, QStringLiteral("PageSetupDialog"), dialog.windowTitle()) == IDOK;
    }
    const QMarginsF chosen = printer.pageLayout().margins(QPageLayout::Point);
    printer.setPageMargins(own, QPageLayout::Point);
    if (bOk && !SameMargins(chosen, shown))
    {
        if (SameMargins(chosen, kWholeTextMargins))
            UserMarginsSlot().reset();
        else
            UserMarginsSlot() = chosen;
    }
    return bOk;
}

QMarginsF TextPrintMargins(const QPrinter& printer, bool bSelection)
{
    QMarginsF points = kWholeTextMargins;
    if (UserMarginsSlot())
        points = *UserMarginsSlot();
    else if (bSelection)
        points = QMarginsF(36, 36, 36, 36);
    const qreal scale = printer.logicalDpiX() / 72.0;
    return points * scale;
}

double ScreenToPrinterScale(const QPrinter& printer)
{
    return printer.logicalDpiX() / ScreenDpi();
}

QRectF PrintableRectInScreenPixels(const QPrinter& printer)
{
    const double scale = ScreenToPrinterScale(printer);
    const QRect area = printer.pageLayout().paintRectPixels(printer.resolution());
    return QRectF(0, 0, area.width() / scale, area.height() / scale);
}

QRectF PaperRectInDevicePixels(const QPrinter& printer)
{
    return printer.pageLayout().fullRectPixels(printer.resolution());
}

double TwipsToDevicePixels(const QPrinter& printer, int nTwips)
{
    return nTwips * printer.logicalDpiX() / 1440.0;
}

QString PrintDateTimeText()
{
    return QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
}

} // namespace ui
