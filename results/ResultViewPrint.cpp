// Printing of the results pane: the grid shown, as a picture of its cells
// cut into pages (every row, across then down when the grid is wider than
// a page), each page with the window's title and a footer of date, time
// and "n of m"; or else the messages text through the rich edit view's own
// printing. The pages are painted from the grid's cells, page by page, so
// the size of the grid sets no limit.
#include "results/ResultView.h"

#include "common/PrinterCheck.h"
#include "platform/grid/MSHFlexGridCtrl.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/LongCellText.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextCursor>

#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

namespace
{
const QString kPleaseWait = QStringLiteral("Please wait...");

int ScreenDpiY()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 96;
}

int TwipsToScreenPixels(long nTwips)
{
    return int(nTwips * ScreenDpiY() / 1440);
}

// The grid shown, painted page by page from its cells.
class CGridPrintJob : public CPrintJob
{
public:
    // resize, when given, sizes every column again measuring rows up to the
    // limit it is given.
    CGridPrintJob(const CMSHFlexGridCtrl& control, QString title,
                  std::function<void(long nRowLimit)> resize)
        : m_control(control), m_strTitle(std::move(title)), m_resize(std::move(resize))
    {
    }

    void OnBeginPrinting(QPainter& painter, CPrintInfo& info) override
    {
        (void)painter;
        const QFont gridFont = m_control.GetFont();
        m_textFont = ui::PrintTextFont(gridFont);
        m_titleFont = ui::PrintTitleFont(gridFont);
        LayOut(info);
        // The columns were sized from the first rows before printing; a
        // picture that goes further is sized again over every line it
        // shows, and laid out anew for the widths that gives.
        const int nPictureLines = m_picture.m_nImageHeight / m_picture.m_nLineHeight;
        if (m_resize && nPictureLines >= kFirstSizingRows)
        {
            m_resize(nPictureLines + 1);
            LayOut(info);
        }
    }

    // The row limit of the sizing before printing: it measures the rows up
    // to the first one past it.
    static constexpr long kFirstSizingRows = 1771;

    void OnPrint(QPainter& painter, CPrintInfo& info) override
    {
        const double scale = ui::ScreenToPrinterScale(*info.m_pPrinter);
        painter.scale(scale, scale);
        ui::DrawPictureHeaderFooter(painter, ui::PrintableRectInScreenPixels(*info.m_pPrinter),
                                    m_picture, m_strTitle, m_titleFont, m_textFont, info.m_nCurPage,
                                    info.m_nMaxPage);
        const QRect band = m_picture.Band(info.m_nCurPage, info.m_nMaxPage);
        painter.translate(m_picture.Origin() - band.topLeft());
        painter.setClipRect(band);
        PaintCells(painter, band);
    }

private:
    void LayOut(CPrintInfo& info)
    {
        const QFont gridFont = m_control.GetFont();
        m_nRows = m_control.GetRows();
        const long nCols = m_control.GetCols();
        m_columnLeft.assign(std::size_t(nCols) + 1, 0);
        for (long c = 0; c < nCols; ++c)
        {
            const long nTwips = m_control.GetColWidth(c);
            const int nWidth = nTwips > 0 ? TwipsToScreenPixels(nTwips) + 1 : 0;
            m_columnLeft[std::size_t(c) + 1] = m_columnLeft[std::size_t(c)] + nWidth;
        }
        const int nRowHeight =
            TwipsToScreenPixels(m_nRows > 0 ? m_control.GetRowHeight(0) : 240) + 1;
        const QFontMetrics metrics(gridFont);
        const QRectF printable = ui::PrintableRectInScreenPixels(*info.m_pPrinter);
        // The lines a page holds do not depend on how many there are.
        m_picture.Layout(m_columnLeft.back(), int(m_nRows), nRowHeight, metrics.averageCharWidth(),
                         printable);
        PlaceRows(m_picture.m_nLinesPerPage, nRowHeight, QFontMetrics(m_textFont).lineSpacing());
        info.m_nMaxPage = m_picture.Layout(m_columnLeft.back(), int(m_rowLine.back()), nRowHeight,
                                           metrics.averageCharWidth(), printable);
    }

    // The lines of a cell's text on paper.
    static int LinesOf(const QString& text)
    {
        int nLines = 1;
        for (qsizetype i = 0; i < text.size(); ++i)
        {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                continue;
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                ++nLines;
        }
        return nLines;
    }

    // Each row takes the grid rows' height as often as its tallest cell's
    // lines of text need (a row of one-line cells once, as on screen). A
    // row of several that would cross the end of a page starts on the next
    // one; a row taller than a page shows what a page holds.
    void PlaceRows(int nLinesPerPage, int nRowHeight, int nTextLineHeight)
    {
        m_rowLine.assign(std::size_t(m_nRows) + 1, 0);
        m_rowSpan.assign(std::size_t(m_nRows), 1);
        const long nCols = m_control.GetCols();
        long nLine = 0;
        for (long r = 0; r < m_nRows; ++r)
        {
            int nTextLines = 1;
            for (long c = 0; c < nCols; ++c)
                nTextLines =
                    std::max(nTextLines, LinesOf(ShownCellText(m_control.GetTextMatrix(r, c))));
            int nSpan = 1;
            if (nTextLines > 1)
            {
                const int nHeight = nTextLines * nTextLineHeight + 2;
                nSpan = (nHeight + nRowHeight - 1) / std::max(1, nRowHeight);
            }
            nSpan = std::clamp(nSpan, 1, std::max(1, nLinesPerPage));
            const long nOnPage = nLine % std::max(1, nLinesPerPage);
            if (nSpan > 1 && nOnPage + nSpan > nLinesPerPage)
                nLine += nLinesPerPage - nOnPage;
            m_rowLine[std::size_t(r)] = nLine;
            m_rowSpan[std::size_t(r)] = nSpan;
            nLine += nSpan;
        }
        m_rowLine[std::size_t(m_nRows)] = nLine;
    }

    void PaintCells(QPainter& painter, const QRect& band) const
    {
        const int nLine = m_picture.m_nLineHeight;
        // The first row that ends below the band's top.
        const long nFirstRow =
            long(std::upper_bound(m_rowLine.begin(), m_rowLine.end() - 1, band.top() / nLine) -
                 m_rowLine.begin()) -
            1;
        const long nFixedRows = m_control.GetFixedRows();
        const long nFixedCols = m_control.GetFixedCols();
        painter.setFont(m_textFont);
        painter.setPen(Qt::black);
        for (long r = std::max(0L, nFirstRow);
             r < m_nRows && m_rowLine[std::size_t(r)] * nLine <= band.bottom(); ++r)
        {
            const int y = int(m_rowLine[std::size_t(r)]) * nLine;
            const int h = m_rowSpan[std::size_t(r)] * nLine;
            for (std::size_t c = 0; c + 1 < m_columnLeft.size(); ++c)
            {
                const int x = m_columnLeft[c];
                const int w = m_columnLeft[c + 1] - x;
                if (w <= 0 || x + w < band.left() || x > band.right())
                    continue;
                const QRect cell(x, y, w - 1, h - 1);
                if (r < nFixedRows || long(c) < nFixedCols)
                    painter.fillRect(cell, QColor(224, 224, 224));
                painter.setPen(QColor(160, 160, 160));
                painter.drawRect(cell);
                painter.setPen(Qt::black);
                // Paper shows what the screen shows: a long cell's marker,
                // never the key behind it.
                painter.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 ShownCellText(m_control.GetTextMatrix(r, long(c))));
            }
        }
    }

    const CMSHFlexGridCtrl& m_control;
    QString m_strTitle;
    std::function<void(long)> m_resize;
    QFont m_titleFont;
    QFont m_textFont;
    long m_nRows = 0;
    std::vector<int> m_columnLeft; // left edge of each column, and the right edge last
    std::vector<long> m_rowLine;   // first picture line of each row, and the line count last
    std::vector<int> m_rowSpan;    // the lines each row takes
    CPrintPicture m_picture;
};
} // namespace

void CResultView::RegisterPrintCommands()
{
    ON_COMMAND(ID_FILE_PRINT, &CResultView::OnFilePrintWithDialog);
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CResultView::OnFilePrintDirect);
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CResultView::OnFilePrintPreview);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT, &CResultView::OnUpdateFilePrint);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_DIRECT, &CResultView::OnUpdateFilePrint);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, &CResultView::OnUpdateFilePrintPreview);
}

void CResultView::OnUpdateFilePrint(CCmdUI* pCmdUI)
{
    // A grid prints once the batch that fills it is done, whatever runs
    // after it; the text only while nothing writes to it.
    bool bEnable = false;
    if (m_pHost)
        bEnable = IsGridShown() ? !m_pHost->IsFillingGrid(m_pGrid)
                                : !m_pHost->IsBatchRunning() && !m_pHost->IsFindInFilesRunning();
    pCmdUI->Enable(bEnable);
}

void CResultView::OnUpdateFilePrintPreview(CCmdUI* pCmdUI)
{
    OnUpdateFilePrint(pCmdUI);
    pCmdUI->SetCheck(m_bPreviewingGrid || m_bPreviewingText);
}

bool CResultView::CanStartPrinting()
{
    if (m_pHost)
    {
        CWaitCursor wait;
        m_pHost->RestoreIfMinimized();
    }
    QString refusal;
    if (!CheckResources(refusal))
    {
        AfxMessageBox(refusal, MB_ICONERROR);
        return false;
    }
    return CheckPrinterInstalled();
}

void CResultView::OnFilePrintWithDialog()
{
    if (CanStartPrinting())
        OnFilePrint();
}

void CResultView::OnFilePrintDirect()
{
    if (!CanStartPrinting())
        return;
    m_bPrintDirect = 1;
    OnFilePrint();
    m_bPrintDirect = 0;
}

void CResultView::OnFilePrintPreview()
{
    if (CanStartPrinting())
        PreviewResults();
}

QString CResultView::PrintTitle(bool bGrid) const
{
    const auto* frame = dynamic_cast<const CMDIChildWnd*>(GetParentFrame());
    const CDocument* document = frame ? frame->GetActiveDocument() : nullptr;
    if (!document)
        return QString();
    if (!bGrid)
        return !document->GetPathName().isEmpty() ? document->GetPathName() : document->GetTitle();
    QString title = document->GetTitle();
    const QString queryText = m_pHost ? m_pHost->GetQueryText() : QString();
    if (!queryText.isEmpty())
    {
        const qsizetype nCut = title.indexOf(QStringLiteral(" - ("));
        if (nCut >= 0)
            title.truncate(nCut);
        title += QStringLiteral(" - (") + queryText + QLatin1Char(')');
    }
    return title;
}

void CResultView::RunPrintJob(bool bPreview)
{
    CMSHFlexGrid* pGrid = IsGridShown() ? m_pGrid : nullptr;
    CPrintInfo info;
    info.m_bDirect = m_bPrintDirect != 0;
    if (m_pProgramHost)
        info.m_showStatus = [this](const QString& text) { m_pProgramHost->SetStatusMessage(text); };
    if (pGrid)
    {
        std::function<void(long)> resize;
        if (m_bSizeColsToFit)
        {
            // Paper shows whole values where the columns allow; a failed
            // sizing prints the widths as they are.
            QString ignored;
            SizeColumnsToFit(ignored, 2, CGridPrintJob::kFirstSizingRows);
            resize = [this](long nRowLimit)
            {
                QString failed;
                SizeColumnsToFit(failed, 2, nRowLimit);
            };
        }
        CGridPrintJob job(*pGrid->GetControl(), PrintTitle(true), std::move(resize));
        if (bPreview)
            ui::DoPrintPreview(job, info, this);
        else if (!ui::DoPrint(job, info, this) && !info.m_strError.isEmpty())
            AfxMessageBox(info.m_strError, MB_ICONERROR);
        return;
    }
    CRichEditPrintJob job(*document());
    const QTextCursor selection = textCursor();
    job.m_nSelStart = selection.selectionStart();
    job.m_nSelEnd = selection.selectionEnd();
    info.m_bOfferSelection =
        selection.hasSelection() && !selection.selectedText().trimmed().isEmpty();
    job.m_strHeader = PrintTitle(false);
    job.m_bFooter = m_pHost && m_pHost->GetFixedFontFace().compare(QStringLiteral("Consolas"),
                                                                   Qt::CaseInsensitive) == 0;
    if (bPreview)
        ui::DoPrintPreview(job, info, this);
    else if (!ui::DoPrint(job, info, this) && !info.m_strError.isEmpty())
        AfxMessageBox(info.m_strError, MB_ICONERROR);
}

void CResultView::OnFilePrint()
{
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(kPleaseWait);
    try
    {
        RunPrintJob(false);
        if (IsGridShown())
            ShowCurrentGrid();
    }
    catch (const std::exception& e)
    {
        AfxMessageBox(*e.what() ? QString::fromLocal8Bit(e.what())
                                : QStringLiteral("An unknown error has occurred."),
                      MB_ICONERROR);
    }
    catch (...)
    {
        AfxMessageBox(QStringLiteral("An unknown error has occurred."), MB_ICONERROR);
    }
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
}

void CResultView::PreviewResults()
{
    CWaitCursor wait;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(kPleaseWait);
    const bool bGrid = IsGridShown();
    (bGrid ? m_bPreviewingGrid : m_bPreviewingText) = 1;
    if (m_pHost)
        m_pHost->SetPreviewMode(true);
    // The grid on screen keeps its column widths: the sizing for paper and
    // the row-number column, which follows its header while the preview
    // holds the focus, would otherwise leave it narrowed.
    CMSHFlexGridCtrl* pControl = bGrid && m_pGrid ? m_pGrid->GetControl() : nullptr;
    std::vector<long> widths;
    try
    {
        for (long c = 0; pControl && c < pControl->GetCols(); ++c)
            widths.push_back(pControl->GetColWidth(c));
        RunPrintJob(true);
    }
    catch (...) // a preview that failed has shown nothing; the pane stays as it was
    {
    }
    try
    {
        if (pControl && FindGrid(m_pGrid) && pControl->GetCols() == long(widths.size()))
            for (long c = 0; c < long(widths.size()); ++c)
                if (pControl->GetColWidth(c) != widths[std::size_t(c)])
                    pControl->SetColWidth(c, widths[std::size_t(c)]);
    }
    catch (...) // a grid that changed meanwhile keeps the widths it has
    {
    }
    if (m_pHost)
        m_pHost->SetPreviewMode(false);
    m_bPreviewingGrid = 0;
    m_bPreviewingText = 0;
    if (m_pProgramHost)
        m_pProgramHost->SetStatusMessage(QString());
}
