// The results pane's copy commands: the grid selection as text or as an
// HTML table on the clipboard, or the selected messages text.
#include "results/ResultView.h"

#include "common/ErrorText.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/RichEditCuts.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/GridCellJob.h"
#include "results/GridClipboard.h"
#include "results/GridExportCells.h"
#include "results/HtmlTableWriter.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultViewHost.h"
#include "results/ResultViewProgramHost.h"

#include <QMimeData>
#include <QPointer>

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
        // The control's copy gives a long line shown cut back whole.
        GetRichEditCtrl().Copy();
        return;
    }
    if (CopyableGrid())
        CopyGridToClipboard(1, 0, 0);
}

QMimeData* CResultView::createMimeDataFromSelection() const
{
    const CRichEditCtrl edit(const_cast<CResultView*>(this));
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    // The widget's own data would turn each cut of a long line into a line
    // end; where none is selected it is the text as it stands.
    if (TextIndexFromPosition(edit, nEnd) - TextIndexFromPosition(edit, nStart) == nEnd - nStart)
        return QPlainTextEdit::createMimeDataFromSelection();
    auto* data = new QMimeData;
    data->setText(edit.GetSelText());
    return data;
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
    const auto work = [&](CCellCounter& counter)
    {
        auto cellText = [pGrid, &cells, &counter](long row, long col)
        {
            const QString shown = pGrid->GetControl()->GetTextMatrix(row, col);
            if (row == 0)
                return shown;
            QString text = cells.Text(shown, col);
            counter.Count(CellCostOf(text));
            return text;
        };
        text = PrepareClipboardText(
            BuildGridCopyText(mode, range, cellText, quotePrefix, quoteSuffix));
    };
    if (!RunCellJob(this, m_pProgramHost, mode == GridCopyMode::Names ? 0 : CellsOf(range), work))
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
            const auto work = [&](CCellCounter& counter)
            {
                QString table =
                    BuildGridHtmlTable(cells, range, [&counter] { counter.Count(); }).trimmed();
                if (!table.isEmpty())
                    html = PrepareClipboardHtml(table);
            };
            if (!RunCellJob(this, m_pProgramHost, CellsOf(range), work))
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
