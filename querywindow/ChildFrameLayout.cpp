// The query window's bars and panes: creation, pane proportions, the
// explorer and output toggles, the caption rule, focus and repaint.
#include "querywindow/ChildFrame.h"

#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"
#include "results/ResultView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

namespace
{
// Where the caption rule leaves a window's own text empty.
bool CaptionIsEmpty(const CChildFrame& window, const CProgramHost* program)
{
    return window.IsZoomed() || window.IsDestroying() || !program ||
           !program->IsActivationSettled();
}
} // namespace

int CChildFrame::OnCreate()
{
    if (m_pProgramHost)
        m_bHighDpi = m_pProgramHost->IsHighDpi() ? 1 : 0;

    if (!CreateToolBar())
        return -1;

    m_wndCatalogCombo.setParent(this);
    SetDlgCtrlID(&m_wndCatalogCombo, IDC_CATALOG_COMBO);

    if (!m_wndReBar.Create(this, AFX_IDW_REBAR) ||
        !m_wndReBar.AddBar(&m_wndCatalogCombo, QStringLiteral("Catalog:"), RBBS_BREAK))
        return -1;
    // The band shows once a connection has given a database list.
    m_wndReBar.setVisible(m_bCatalogSelectorEnabled != 0);

    if (!CreateStatusBar())
        return -1;

    auto* box = static_cast<QBoxLayout*>(layout());
    box->addWidget(&m_wndToolBar);
    box->addWidget(&m_wndReBar);
    box->addWidget(m_wndStatusBar.GetControl());
    if (CWinApp* app = AfxGetApp())
        app->AddIdleUpdate(this,
                           [this]
                           {
                               if (!IsDestroyed())
                                   m_wndStatusBar.OnUpdateCmdUI(this, false);
                           });
    return 0;
}

BOOL CChildFrame::OnCreateClient(CCreateContext* pContext)
{
    if (!m_wndSplitter.CreateStatic(this, 2, 1, AFX_IDW_PANE_FIRST))
        return FALSE;
    if (!m_wndInnerSplitter.CreateStatic(&m_wndSplitter, 1, 2, m_wndSplitter.IdFromRowCol(0, 0)))
        return FALSE;
    // The splitters go between the bars at the top and the status bar.
    auto* box = static_cast<QBoxLayout*>(layout());
    box->removeWidget(&m_wndSplitter);
    box->insertWidget(box->indexOf(m_wndStatusBar.GetControl()), &m_wndSplitter, 1);

    const CSplitterWnd::PaneFactory editorFactory =
        pContext && pContext->m_pNewViewClass ? pContext->m_pNewViewClass : &CQryView::CreatePane;
    // The output pane knows this window and the program only as its hosts.
    const CSplitterWnd::PaneFactory outputFactory = [this](QWidget* parent, CCreateContext*)
    { return new CResultView(parent, this, m_pProgramHost); };
    if (!m_wndInnerSplitter.CreateView(0, 0, &CSchemaView::CreatePane, QSize(0, 0), pContext) ||
        !m_wndInnerSplitter.CreateView(0, 1, editorFactory, QSize(0, 0), pContext) ||
        !m_wndSplitter.CreateView(1, 0, outputFactory, QSize(0, 0), pContext))
        return FALSE;

    m_pSchemaView = dynamic_cast<CSchemaView*>(m_wndInnerSplitter.GetPane(0, 0));
    if (m_pSchemaView)
    {
        m_pSchemaView->SetExplorerHost(this);
        if (m_pProgramHost)
            m_pProgramHost->InitUIFont(m_pSchemaView);
    }
    if (!m_pQryView)
        m_pQryView = dynamic_cast<CQryView*>(m_wndInnerSplitter.GetPane(0, 1));
    if (m_pQryView)
        m_pQryView->SetEditorHost(this);
    m_pResultView = dynamic_cast<CResultView*>(m_wndSplitter.GetPane(1, 0));
    if (!m_pSchemaView || !m_pQryView || !m_pResultView)
        return FALSE;
    // Files dropped on the explorer or the output pane open in new windows
    // with this window's connection, as files dropped on the editor do.
    const auto openDropped = [this](const QStringList& files) { OpenDroppedFiles(files); };
    ui::DragAcceptFiles(m_pSchemaView, openDropped);
    ui::DragAcceptFiles(m_pResultView, openDropped);

    // A new window starts with its output row hidden until something shows it.
    OnToggleOutput();
    m_bPanesCreated = 1;
    return TRUE;
}

void CChildFrame::SetInitialPaneSizes(int cx, int cy)
{
    m_wndSplitter.SetRowInfo(0, static_cast<int>(2u * static_cast<unsigned>(cy) / 3u),
                             m_nExplorerMinWidth);
    m_wndInnerSplitter.SetColumnInfo(0, static_cast<int>(static_cast<unsigned>(cx) / 6u),
                                     m_nExplorerMinWidth);
    m_wndSplitter.RecalcLayout();
    m_wndInnerSplitter.RecalcLayout();
}

void CChildFrame::OnSize(UINT nType, int cx, int cy)
{
    try
    {
        if (m_bPanesCreated)
        {
            if (m_nSizeCount <= 2)
                ++m_nSizeCount;
            if (m_nSizeCount <= 2)
                SetInitialPaneSizes(cx, cy);
            else if (m_pProgramHost && m_pProgramHost->IsActivationSettled())
            {
                for (CChildFrame* window : m_pProgramHost->GetQueryWindows())
                {
                    if (!window)
                        continue;
                    if (window == this)
                        SetInitialPaneSizes(cx, cy);
                    else if ((window->m_pResultView && window->m_pResultView->height() == 0) ||
                             nType == SIZE_MINIMIZED)
                    {
                        if (nType == SIZE_MAXIMIZED)
                            window->SetInitialPaneSizes(cx, cy);
                        else
                            window->SetInitialPaneSizes(window->width(), window->height());
                    }
                    else if (nType == SIZE_MAXIMIZED)
                        window->SetInitialPaneSizes(cx, cy);
                }
            }
        }
        if (m_pProgramHost && !IsDestroyed())
        {
            const bool empty = IsZoomed() || m_bCloseRequested || m_bDestroying ||
                               nType == SIZE_MAXIMIZED || !m_pProgramHost->IsActivationSettled();
            CDocument* pDoc = GetActiveDocument();
            SetWindowText(empty || !pDoc ? QString() : pDoc->GetTitle());
            RefreshQueryWindowTitles(m_pProgramHost);
        }
        CMDIChildWnd::OnSize(nType, cx, cy);
        if (m_wndCatalogCombo.isVisible())
            m_wndCatalogCombo.view()->setMinimumWidth(
                std::max(m_wndCatalogCombo.width(), m_wndCatalogCombo.m_nDroppedWidth));
        // The bars are painted once the resize is over, not now: a maximised
        // sub-window that its area resizes passes its new size on to this
        // window before it counts as maximised again, and the tool bar lets
        // the sub-window show through, which would then draw its title bar
        // under the tool bar and leave it there.
        QMetaObject::invokeMethod(
            this, [this] { UpdateBars(); }, Qt::QueuedConnection);
        RestoreFocus();
    }
    catch (...)
    {
        // The panes are laid out again at the next resize.
    }
}

void CChildFrame::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    if (m_pProgramHost)
        m_pProgramHost->OnUpdateFrameTitle(bAddToTitle);
    CDocument* pDoc = GetActiveDocument();
    const QString title = pDoc ? pDoc->GetTitle() : QString();
    // A maximised window's caption is empty: the main window's title names
    // its document (and Qt would add the caption to that title again).
    const bool bEmpty = IsZoomed() || m_bDestroying;
    SetWindowText(bEmpty ? QString() : title);
}

void RefreshQueryWindowTitles(CProgramHost* pProgramHost)
{
    if (!pProgramHost)
        return;
    for (CChildFrame* window : pProgramHost->GetQueryWindows())
    {
        if (!window)
            continue;
        CDocument* pDoc = window->GetActiveDocument();
        const bool empty =
            pProgramHost->IsCreatingQueryWindow() || CaptionIsEmpty(*window, pProgramHost);
        window->SetWindowText(empty || !pDoc ? QString() : pDoc->GetTitle());
        // A window whose caption is empty only while its activation settles
        // names its document in its title bar meanwhile; a maximised one
        // shows none.
        if (window->GetMDISubWindow() && pDoc && !window->IsZoomed() && !window->IsDestroying())
            window->GetMDISubWindow()->setWindowTitle(pDoc->GetTitle());
    }
}

void CChildFrame::OnMDIActivate(BOOL bActivate, CMDIChildWnd* pActivateWnd,
                                CMDIChildWnd* pDeactivateWnd)
{
    if (m_pProgramHost)
        m_pProgramHost->SetActivationSettled(false);
    CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    if (!m_pProgramHost)
        return;
    if (bActivate)
        m_pProgramHost->SetActivationSettled(true);
    if (pActivateWnd == this)
    {
        UpdateBars();
        CheckFileChangedOutside();
        // However the window was brought back (its menu item, Ctrl+Tab or
        // Ctrl+F6, the Windows dialog, a click on its frame, the close of
        // the window before it), the keys go to the pane the user left it
        // in. Qt's own focus handling of the sub-windows comes after this
        // and may put the focus elsewhere, so the pane gets it once that
        // is done. A click into one of its panes chose that pane instead.
        const bool bClickedIntoPane = QGuiApplication::mouseButtons() != Qt::NoButton &&
                                      isAncestorOf(QApplication::widgetAt(QCursor::pos()));
        if (CView* pane = GetFocusedPane(); pane && !bClickedIntoPane)
        {
            const QPointer<QWidget> paneWidget = pane->GetSafeWidget();
            QMetaObject::invokeMethod(
                this,
                [this, pane, paneWidget]
                {
                    if (IsDestroyed() || !paneWidget)
                        return;
                    SetActiveView(pane);
                    RestoreFocus();
                },
                Qt::QueuedConnection);
        }
    }
    if (!bActivate && pDeactivateWnd)
        m_pProgramHost->OnQueryWindowDeactivated(pDeactivateWnd);
}

void CChildFrame::SuspendObjectExplorer(BOOL bSuspend)
{
    if (bSuspend)
    {
        m_bExplorerSuspended = 0;
        if (m_bObjectExplorerVisible)
        {
            m_wndInnerSplitter.GetColumnInfo(0, m_nExplorerWidth, m_nExplorerMinWidth);
            OnToggleObjectExplorer();
            m_bExplorerSuspended = 1;
        }
        return;
    }
    if (!m_bExplorerSuspended)
        return;
    try
    {
        if (GetProfileInt("Options\\Object Explorer", "Hide", 0) == 0)
        {
            // The explorer comes back as the connection does, not because
            // the user chose it: the keys stay in the pane they were in.
            CView* active = GetActiveView();
            m_bObjectExplorerVisible = 1;
            m_wndInnerSplitter.ShowColumn();
            if (m_pSchemaView)
                m_pSchemaView->horizontalScrollBar()->setValue(0);
            if (active && active != static_cast<CView*>(m_pSchemaView))
            {
                SetActiveView(active);
                RestoreFocus();
            }
            if (active && active == static_cast<CView*>(m_pResultView) && m_pResultView)
                m_pResultView->viewport()->repaint();
        }
    }
    catch (...)
    {
        // The panes keep their sizes; the user may drag them.
    }
    try
    {
        if (m_nExplorerWidth > width() || m_nExplorerWidth <= 0)
            m_nExplorerWidth = width() / 4;
        m_wndInnerSplitter.SetColumnInfo(0, m_nExplorerWidth, m_nExplorerMinWidth);
        m_wndInnerSplitter.RecalcLayout();
        UpdateBars();
        m_wndInnerSplitter.repaint();
    }
    catch (...)
    {
        // The splitter keeps its sizes; the next resize lays it out again.
    }
    m_bExplorerSuspended = 0;
}

void CChildFrame::UpdateBars()
{
    try
    {
        if (m_wndToolBar.isVisible())
            m_wndToolBar.repaint();
        if (m_wndReBar.isVisible())
        {
            m_wndReBar.repaint();
            m_wndCatalogCombo.repaint();
        }
        if (QStatusBar* bar = m_wndStatusBar.GetControl(); bar && bar->isVisible())
            bar->repaint();
        m_wndInnerSplitter.repaint();
        m_wndSplitter.repaint();
    }
    catch (...)
    {
        // The bars repaint at the next paint event anyway.
    }
}

void CChildFrame::RestoreFocus()
{
    try
    {
        if (!m_bPanesCreated)
            return;
        // A pane that takes the focus makes its window the active one: a
        // window the program resizes or refreshes while another is active
        // (a tiling, a run ending behind) must not take the user's keys.
        QMdiSubWindow* sub = GetMDISubWindow();
        QMdiArea* area = GetMDIClient();
        if (!sub || !area || area->currentSubWindow() != sub)
            return;
        CView* active = GetActiveView();
        if (!active)
            return;
        if (active == static_cast<CView*>(m_pQryView) && m_pQryView)
            m_pQryView->setFocus();
        else if (active == static_cast<CView*>(m_pResultView) && m_pResultView)
            m_pResultView->setFocus();
        else if (active == static_cast<CView*>(m_pSchemaView) && m_pSchemaView)
            m_pSchemaView->setFocus();
    }
    catch (...)
    {
        // The focus stays where it is.
    }
}

void CChildFrame::ActivateEditorPane()
{
    if (!m_pQryView)
        return;
    SetActiveView(m_pQryView);
    m_pQryView->setFocus();
}

void CChildFrame::ActivateExplorerPane()
{
    if (!m_pSchemaView)
        return;
    SetActiveView(m_pSchemaView);
    m_pSchemaView->setFocus();
}

void CChildFrame::OnToggleObjectExplorer()
{
    m_bObjectExplorerVisible = m_bObjectExplorerVisible ? 0 : 1;
    if (m_bObjectExplorerVisible)
    {
        m_wndInnerSplitter.ShowColumn();
        ActivateExplorerPane();
    }
    else
        m_wndInnerSplitter.HideColumn(0);
    m_wndInnerSplitter.repaint();
}

BOOL CChildFrame::CanToggleOutput() const
{
    if (m_bPreviewMode || m_bRunning || m_bFindInFilesMode)
        return FALSE;
    const bool hasText =
        !m_strMessages.isEmpty() || (m_pResultView && !m_pResultView->document()->isEmpty());
    return m_nResultGrids > 0 || hasText;
}

void CChildFrame::OnToggleOutput()
{
    const int bShow = m_bOutputVisible ? 0 : 1;
    if (bShow)
    {
        m_wndSplitter.ShowRow();
        if (m_pQryView)
            m_pQryView->ensureCursorVisible();
    }
    else
    {
        CView* active = GetActiveView();
        m_wndSplitter.HideRow(1);
        if (active && active == static_cast<CView*>(m_pResultView))
        {
            if (m_bObjectExplorerVisible)
                ActivateExplorerPane();
            else
                ActivateEditorPane();
        }
    }
    m_bOutputVisible = bShow;
}

void CChildFrame::OnUpdateToggleObjectExplorer(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_nConnectionState == 1 && !m_bDisconnected && !m_bPreviewMode);
    pCmdUI->SetCheck(m_bObjectExplorerVisible ? 1 : 0);
}

void CChildFrame::OnUpdateToggleOutput(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(CanToggleOutput());
    pCmdUI->SetCheck(m_bOutputVisible ? 1 : 0);
}
