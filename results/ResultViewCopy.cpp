// The results pane's copy commands: the grid selection as text or as an
// HTML table on the clipboard, or the selected messages text.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/GridJob.h"
#include "results/HtmlTableWriter.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QPointer>

#include <algorithm>
#include <exception>

namespace
{
// "Please wait..." in the main frame's status pane for one copy; the
// grid is repainted around it while a run still fills it.
class CCopyInProgress
{
public:
    CCopyInProgress(CResultViewProgramHost* pProgramHost, CMSHFlexGrid* pGrid, bool bRunning)
        : m_pProgramHost(pProgramHost), m_pGrid(bRunning ? pGrid : nullptr)
    {
        SetStatus(QStringLiteral("Please wait..."));
        Repaint();
    }
    ~CCopyInProgress()
    {
        Repaint();
        SetStatus(QString());
    }
    CCopyInProgress(const CCopyInProgress&) = delete;
    CCopyInProgress& operator=(const CCopyInProgress&) = delete;

private:
    void SetStatus(const QString& text)
    {
        if (m_pProgramHost)
            m_pProgramHost->SetStatusPaneText(text);
    }
    void Repaint()
    {
        if (m_pGrid)
            m_pGrid->repaint();
    }

    CResultViewProgramHost* m_pProgramHost;
    // A grid a running batch destroys while a big copy runs is not
    // repainted.
    QPointer<CMSHFlexGrid> m_pGrid;
    CWaitCursor m_wait;
};

// A copy stopped by the user.
struct CopyStopped
{
};

// Cells read between two looks at whether the copy is to stop.
constexpr long kCellsBetweenLooks = 4096;

// Counts the cells a copy reads, reports them to its job and stops the
// copy when the user asked.
class CCellCounter
{
public:
    explicit CCellCounter(CGridJob::Context& context) : m_context(context) {}

    void Count()
    {
        if (++m_nCells % kCellsBetweenLooks != 0)
            return;
        m_context.Advance(kCellsBetweenLooks);
        if (m_context.Stopped())
            throw CopyStopped();
    }

private:
    CGridJob::Context& m_context;
    long m_nCells = 0;
};

long CellsOf(const GridRange& range)
{
    return std::max(range.nLastRow - range.nFirstRow + 1, 0L) *
           std::max(range.nLastCol - range.nFirstCol + 1, 0L);
}

// Runs a copy's work for the view's grid: on a worker for a big selection,
// showing how far it is. False when the user stopped it or the view or its
// grid went meanwhile: the clipboard then keeps what it held.
bool RunCopyJob(CResultView* pView, CResultViewProgramHost* pProgramHost, long nCells,
                const CGridJob::Work& work)
{
    const QPointer<CResultView> view(pView);
    const CGridJob::Outcome outcome = CGridJob::Run(
        pView->m_pGrid, nCells, work,
        [pProgramHost](int percent)
        {
            if (pProgramHost)
                pProgramHost->SetStatusPaneText(QStringLiteral("Please wait... %1%").arg(percent));
        });
    return view && outcome == CGridJob::Outcome::Done;
}

void ShowCopyFailure(const QString& text)
{
    AfxMessageBox(text.trimmed().isEmpty() ? QString::fromLatin1(kUnknownErrorText)
                                           : text.trimmed(),
                  MB_ICONSTOP);
}
} // namespace

CMSHFlexGrid* CResultView::CopyableGrid() const
{
    if (!IsGridShown() || !VisibleGrid())
        return nullptr;
    if (m_pHost && m_pHost->HasGridFatalError())
        return nullptr;
    return m_pGrid;
}

void CResultView::OnEditCopy()
{
    if (!VisibleGrid())
    {
        copy();
        return;
    }
    if (CopyableGrid())
        CopyGridToClipboard(1, 0, 0);
}

void CResultView::OnUpdateEditCopy(CCmdUI* pCmdUI)
{
    if (VisibleGrid())
        pCmdUI->Enable(CopyableGrid() && GridHasRows(m_pGrid));
    else
        pCmdUI->Enable(textCursor().hasSelection());
}

void CResultView::OnCopyColumnNames()
{
    if (CopyableGrid())
        CopyGridToClipboard(0, 1, 0);
}

void CResultView::OnCopyColumnNamesAndData()
{
    if (CopyableGrid())
        CopyGridToClipboard(0, 0, 1);
}

void CResultView::OnCopyHtml()
{
    if (CopyableGrid())
        CopyGridAsHtml();
}

void CResultView::OnUpdateGridCopy(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CopyableGrid() != nullptr);
}

void CResultView::CopyGridToClipboard(unsigned char bData, unsigned char bNames,
                                      unsigned char bNamesAndData)
{
    m_bCopyData = bData;
    m_bCopyNames = bNames;
    m_bCopyNamesAndData = bNamesAndData;
    QString refusal;
    if (!CheckResources(refusal))
    {
        AfxMessageBox(refusal, MB_ICONSTOP);
        return;
    }
    int nBinaryNotHeld = 0;
    try
    {
        CCopyInProgress progress(m_pProgramHost, m_pGrid, m_pHost && m_pHost->IsBatchRunning());
        nBinaryNotHeld = CopyGridText();
    }
    catch (const _com_error& error)
    {
        ShowCopyFailure(GetComErrorText(error));
    }
    catch (const std::exception& exception)
    {
        ShowCopyFailure(QString::fromLocal8Bit(exception.what()));
    }
    catch (...)
    {
        ShowCopyFailure(GetLastErrorText());
    }
    if (nBinaryNotHeld > 0)
        AfxMessageBox(BinaryNotHeldNote(nBinaryNotHeld), MB_ICONINFORMATION);
}

int CResultView::CopyGridText()
{
    CMSHFlexGrid* pGrid = CopyableGrid();
    if (!pGrid)
        throw _com_error(E_POINTER);
    const GridCopyMode mode = m_bCopyNames          ? GridCopyMode::Names
                              : m_bCopyNamesAndData ? GridCopyMode::NamesAndData
                                                    : GridCopyMode::Data;
    const QString quotePrefix = m_pHost ? m_pHost->GetQuotePrefix() : QString();
    const QString quoteSuffix = m_pHost ? m_pHost->GetQuoteSuffix() : QString();
    const GridRange range = GetGridSelection(*pGrid->GetControl());
    // A running batch may still add long texts to the grid's facts, which
    // are read under their own lock; the cells are read through the
    // control's any-thread members, so a big copy is made on a worker.
    CGridExportCells cells(*this);
    QByteArray text;
    const auto work = [&](CGridJob::Context& context)
    {
        CCellCounter counter(context);
        auto cellText = [pGrid, &cells, &counter](long row, long col)
        {
            const QString shown = pGrid->GetControl()->GetTextMatrix(row, col);
            if (row == 0)
                return shown;
            counter.Count();
            return cells.Text(shown, col);
        };
        try
        {
            text = PrepareClipboardText(
                BuildGridCopyText(mode, range, cellText, quotePrefix, quoteSuffix));
        }
        catch (const CopyStopped&)
        {
            text.clear();
        }
    };
    if (!RunCopyJob(this, m_pProgramHost, mode == GridCopyMode::Names ? 0 : CellsOf(range), work))
        return 0;
    PutTextOnClipboard(text);
    return cells.BinaryValuesNotHeld();
}

void CResultView::CopyGridAsHtml()
{
    QString refusal;
    if (!CheckResources(refusal))
    {
        AfxMessageBox(refusal, MB_ICONSTOP);
        return;
    }
    QString error;
    try
    {
        int nBinaryNotHeld = 0;
        {
            CCopyInProgress progress(m_pProgramHost, nullptr, false);
            const GridRange range = GetGridSelection(*m_pGrid->GetControl());
            CGridExportCells cells(*this);
            ClipboardHtml html;
            const auto work = [&](CGridJob::Context& context)
            {
                CCellCounter counter(context);
                try
                {
                    QString table =
                        BuildGridHtmlTable(cells, range, [&counter] { counter.Count(); }).trimmed();
                    if (!table.isEmpty())
                        html = PrepareClipboardHtml(table);
                }
                catch (const CopyStopped&)
                {
                    html = ClipboardHtml();
                }
            };
            if (!RunCopyJob(this, m_pProgramHost, CellsOf(range), work))
                return;
            if (!html.container.isEmpty())
                PutHtmlOnClipboard(html);
            nBinaryNotHeld = cells.BinaryValuesNotHeld();
        }
        if (nBinaryNotHeld > 0)
            AfxMessageBox(BinaryNotHeldNote(nBinaryNotHeld), MB_ICONINFORMATION);
        return;
    }
    catch (const _com_error& comError)
    {
        error = GetComErrorText(comError);
    }
    catch (const std::exception& exception)
    {
        error = QString::fromLocal8Bit(exception.what());
    }
    catch (...)
    {
        error = GetLastErrorText();
    }
    ShowCopyFailure(error);
}
