#include "platform/ui/Print.h"

#include "platform/ui/InputHold.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PrintPreview.h"
#include "platform/ui/WinApp.h"

#include <QAbstractPrintDialog>
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <exception>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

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
            bDone = std::rename(QFile::encodeName(m_strTemp).constData(),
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
    QPainter painter;
    if (!painter.begin(&printer))
        return Painted::NotStarted;
    job.OnBeginPrinting(painter, info);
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
    if (!bEnded || !file.Finish(true))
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

CRichEditPrintJob::CRichEditPrintJob(const QTextDocument& document) : m_source(document) {}

CRichEditPrintJob::~CRichEditPrintJob() = default;

namespace
{
// How tall a text may be laid out, in device pixels: a fifth short of the
// 2^25 that text layout's fixed-point positions reach, for what the
// estimate below misses.
constexpr qreal kLayoutReach = 0.8 * (1 << 25);

// The height the text takes on a page width wide, in the printer's pixels,
// from its lines and how many times each wraps at the font's widest
// average; a little over rather than under.
qreal EstimatedTextHeight(const QTextDocument& document, QPrinter& printer, qreal width)
{
    const QFontMetricsF metrics(document.defaultFont(), &printer);
    const qreal charWidth = std::max<qreal>(1, metrics.averageCharWidth());
    const qreal perLine = std::max<qreal>(1, width / charWidth);
    qreal lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += std::max<qreal>(1, std::ceil(block.length() / perLine));
    return lines * metrics.lineSpacing();
}
} // namespace

void CRichEditPrintJob::OnBeginPrinting(QPainter& painter, CPrintInfo& info)
{
    (void)painter;
    QPrinter& printer = *info.m_pPrinter;
    m_bSelection = info.m_bSelection && !info.m_bPreview;
    const qreal side = ui::TwipsToDevicePixels(printer, 720);
    m_topMargin = ui::TwipsToDevicePixels(printer, m_bSelection ? 720 : 1080);
    m_bottomMargin = m_topMargin;
    const QRectF paper = ui::PaperRectInDevicePixels(printer);
    m_body = QRectF(side, m_topMargin, std::max<qreal>(1, paper.width() - 2 * side),
                    std::max<qreal>(1, paper.height() - m_topMargin - m_bottomMargin));

    m_pPages.reset(m_source.clone());
    if (m_bSelection)
    {
        // Only the selected range stays.
        const int nEnd = std::clamp(m_nSelEnd, 0, m_pPages->characterCount() - 1);
        const int nStart = std::clamp(m_nSelStart, 0, nEnd);
        QTextCursor tail(m_pPages.get());
        tail.setPosition(nEnd);
        tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        tail.removeSelectedText();
        QTextCursor head(m_pPages.get());
        head.setPosition(nStart, QTextCursor::KeepAnchor);
        head.removeSelectedText();
    }
    // Text layout keeps positions in 26.6 fixed point: past 2^25 device
    // pixels (about 2,900 pages at 1,200 dots an inch) they wrap, and a long
    // script came out as one page. Such a text is laid out at a resolution
    // where its height stays well inside that reach, and drawn scaled.
    const qreal height = EstimatedTextHeight(*m_pPages, printer, m_body.width());
    m_layoutScale = 1;
    m_pLayoutDevice.reset();
    if (height > kLayoutReach)
    {
        const int dpi = std::max(1, int(printer.logicalDpiY() * kLayoutReach / height));
        m_pLayoutDevice = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(dpi / 0.0254);
        m_pLayoutDevice->setDotsPerMeterX(dotsPerMeter);
        m_pLayoutDevice->setDotsPerMeterY(dotsPerMeter);
        m_layoutScale = qreal(printer.logicalDpiY()) / std::max(1, m_pLayoutDevice->logicalDpiY());
        m_pPages->documentLayout()->setPaintDevice(m_pLayoutDevice.get());
    }
    else
        m_pPages->documentLayout()->setPaintDevice(&printer);
    m_layoutPage = m_body.size() / m_layoutScale;
    m_pPages->setPageSize(m_layoutPage);
    info.m_nMaxPage = std::max(1, m_pPages->pageCount());
}

void CRichEditPrintJob::OnPrint(QPainter& painter, CPrintInfo& info)
{
    QPrinter& printer = *info.m_pPrinter;
    const QRectF paper = ui::PaperRectInDevicePixels(printer);
    // From the printable area's corner to the paper's.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    painter.translate(-printable.left(), -printable.top());

    const qreal pageTop = (info.m_nCurPage - 1) * m_layoutPage.height();
    painter.save();
    painter.translate(m_body.left(), m_body.top());
    painter.scale(m_layoutScale, m_layoutScale);
    painter.translate(0, -pageTop);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, pageTop, m_layoutPage.width(), m_layoutPage.height());
    painter.setClipRect(context.clip);
    m_pPages->documentLayout()->draw(&painter, context);
    painter.restore();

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
    m_pPages.reset();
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
        RunDialogModal(dialog, QStringLiteral("PrintPreviewDialog"), dialog.windowTitle());
        bPrint = dialog.PrintChosen();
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
    QPageSetupDialog dialog(&printer, AfxGetSafeOwner(pOwner));
    return RunDialogModal(dialog, QStringLiteral("PageSetupDialog"), dialog.windowTitle()) == IDOK;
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
