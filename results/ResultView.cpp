#include "results/ResultView.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/LogFontProfile.h"
#include "common/RichEditHelpers.h"
#include "platform/registry/Profile.h"
#include "platform/ui/FrameWnd.h"
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"

#include <QApplication>

namespace
{
const QString kTextSection = QStringLiteral("Options\\Results\\Text");

// The largest text the pane takes, as the rich edit's raised limit.
constexpr long kMaxResultsText = 268435455;

QFont BuiltInResultsFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(10);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}
} // namespace

CResultView::CResultView(QWidget* parent) : QTextEdit(parent), CView(this)
{
    if (CMainApp* app = GetMainApp())
        m_pMainFrame = app->GetMainFrame();
    m_bSizeColsToFit = GetProfileInt("Options\\Results\\Grid", "Size Cols to Fit", 1);
    m_nTabSize = GetProfileInt(kTextSection, "Tab Size", 4);

    CRichEditCtrl edit = GetRichEditCtrl();
    edit.SetReadOnly(true);
    edit.SetWordWrap(GetProfileInt(kTextSection, "WrapWord", 0) != 0);
    SetUpTextFont();
    edit.SetWindowText(QString());
    edit.LimitText(kMaxResultsText);
    if (m_nTabSize < 1 || m_nTabSize > 64)
    {
        m_nTabSize = 4;
        WriteProfileInt(kTextSection, "Tab Size", 4);
    }
    SetRichEditTabStops(&edit, font(), m_nTabSize);
    document()->setModified(false);
}

CResultView::~CResultView() = default;

QWidget* CResultView::CreatePane(QWidget* parent, CCreateContext* /*pContext*/)
{
    return new CResultView(parent);
}

void CResultView::SetUpTextFont()
{
    CRichEditCtrl edit = GetRichEditCtrl();
    if (!m_pMainFrame)
    {
        edit.SetFont(BuiltInResultsFont());
        return;
    }
    // The first pane after the start decides the font of all panes.
    if (m_pMainFrame->m_fontResultsText == QFont())
    {
        LOGFONT logFont{};
        m_pMainFrame->m_fontResultsText = ReadStoredLogFont(kTextSection + QStringLiteral("\\Font"),
                                                            &logFont, false, nullptr, nullptr)
                                              ? LogFontToQFont(logFont)
                                              : BuiltInResultsFont();
    }
    edit.SetFont(m_pMainFrame->m_fontResultsText);
}

void CResultView::ShowCurrentGrid()
{
    if (!m_pGrid)
        return;
    setUpdatesEnabled(false);
    m_pGrid->hide();
    m_pGrid->show();
    m_pGrid->raise();
    m_pGrid->GetControl()->setFocus();
    setUpdatesEnabled(true);
    m_pGrid->update();
}

BOOL CResultView::IsGridShown() const
{
    return m_pGrid && FindGrid(m_pGrid) && m_pChildFrame &&
                   m_pChildFrame->m_strOutputCaption.contains(QStringLiteral("Results grid #"))
               ? TRUE
               : FALSE;
}

void CResultView::ResetStatusIfFocused()
{
    QWidget* focus = QApplication::focusWidget();
    if (m_pMainFrame && focus && (focus == this || isAncestorOf(focus)))
        m_pMainFrame->SetStatusText(QString());
}

void CResultView::SetWordWrap(BOOL bWrap)
{
    if (m_pGrid && m_pGrid->isVisible())
        return;
    GetRichEditCtrl().SetWordWrap(bWrap != FALSE);
}

void CResultView::AddGrid(CMSHFlexGrid* pGrid)
{
    m_gridMap[pGrid] = pGrid;
}

CMSHFlexGrid* CResultView::FindGrid(const void* pWindow) const
{
    const auto found = m_gridMap.find(pWindow);
    return found == m_gridMap.end() ? nullptr : found->second;
}

void CResultView::ClearGridState()
{
    m_gridMap.clear();
    m_integerColumns.clear();
    m_decimalColumns.clear();
    m_dateColumns.clear();
    m_gridHasRows.clear();
    m_autoSizedColumns.clear();
    m_longTexts.clear();
}

void CResultView::ResetFindState()
{
    m_bFindStateReset = 1;
    m_nFindAnchorCol = -1;
    m_nFindAnchorRow = -1;
}

void CResultView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
    if (m_pGrid && FindGrid(m_pGrid) && m_pGrid->isVisible())
        ShowCurrentGrid();
}

void CResultView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    try
    {
        // A window being laid out for the first time sizes its grid itself.
        if (!m_pMainFrame || m_pMainFrame->m_bCreatingQueryWindow || !m_pGrid || !FindGrid(m_pGrid))
            return;
        if (m_pChildFrame && m_pChildFrame->m_batchParams.m_bGridFatalError)
            return;
        m_pGrid->setGeometry(rect());
        m_pGrid->SetRedraw(TRUE);
        m_pGrid->Refresh();
        m_pGrid->raise();
        m_pGrid->update();
    }
    catch (...)
    {
        // Layout never fails the pane.
    }
}
