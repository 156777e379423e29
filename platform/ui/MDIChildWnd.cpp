#include "platform/ui/MDIChildWnd.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
const char* const kCtrlIdProperty = "ovDlgCtrlID";
} // namespace

void SetDlgCtrlID(QWidget* pWidget, int nID)
{
    if (pWidget)
        pWidget->setProperty(kCtrlIdProperty, nID);
}

int GetDlgCtrlID(const QWidget* pWidget)
{
    return pWidget ? pWidget->property(kCtrlIdProperty).toInt() : 0;
}

CMDIChildWnd::CMDIChildWnd() : QWidget(nullptr), CFrameWnd(this)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

CMDIChildWnd::~CMDIChildWnd()
{
    // The views go before the document they show.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete child;
    m_pDocument.reset();
}

BOOL CMDIChildWnd::LoadFrame(UINT /*nIDResource*/, QMdiArea* pMDIClient, CCreateContext* pContext)
{
    if (!pMDIClient)
        return FALSE;
    m_pSubWindow = pMDIClient->addSubWindow(this);
    m_pSubWindow->setAttribute(Qt::WA_DeleteOnClose);
    m_pSubWindow->hide();
    QObject::connect(m_pSubWindow, &QMdiSubWindow::windowStateChanged, this,
                     [this](Qt::WindowStates, Qt::WindowStates newState)
                     {
                         const BOOL bActive = newState.testFlag(Qt::WindowActive) ? TRUE : FALSE;
                         if (bActive == m_bActive || m_bDestroyed)
                             return;
                         m_bActive = bActive;
                         OnMDIActivate(bActive, bActive ? this : nullptr, bActive ? nullptr : this);
                     });
    if (!Create())
        return FALSE;
    return OnCreateClient(pContext);
}

BOOL CMDIChildWnd::OnCreateClient(CCreateContext* pContext)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return TRUE;
    QWidget* view = pContext->m_pNewViewClass(this, pContext);
    if (!view)
        return FALSE;
    SetDlgCtrlID(view, AFX_IDW_PANE_FIRST);
    layout()->addWidget(view);
    if (auto* pView = dynamic_cast<CView*>(view); pView && pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(pView);
    m_pFirstView = view;
    return TRUE;
}

void CMDIChildWnd::AdoptDocument(std::unique_ptr<CDocument> pDoc)
{
    m_pDocument = std::move(pDoc);
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    if (!GetActiveView())
    {
        CView* pView = dynamic_cast<CView*>(m_pFirstView.data());
        if (!pView && pDoc && !pDoc->GetViews().empty())
            pView = pDoc->GetViews().front();
        if (pView)
            SetActiveView(pView);
    }
    OnUpdateFrameTitle(TRUE);
    if (bMakeVisible && m_pSubWindow)
    {
        if (!m_pSubWindow->isVisible())
            PlaceAtDefaultPosition();
        m_pSubWindow->show();
        MDIActivate();
    }
}

void CMDIChildWnd::PlaceAtDefaultPosition()
{
    QMdiArea* area = GetMDIClient();
    if (!area)
        return;
    // Windows made without a position cascade down from the top left corner
    // by one title bar each. The cascade starts over before a window would
    // reach past the area, and the size leaves room for the whole cascade,
    // so every window opens wholly inside the area.
    const QSize client = area->viewport()->size();
    QStyle* style = m_pSubWindow->style();
    const int step = std::max(
        1, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_pSubWindow) +
               style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_pSubWindow));
    const int nSteps = client.height() / (3 * step);
    int nOthers = 0;
    for (QMdiSubWindow* other : area->subWindowList())
        if (other != m_pSubWindow)
            ++nOthers;
    const int offset = step * (nOthers % (nSteps + 1));
    const QSize size(std::max(client.width() - nSteps * step, 1),
                     std::max(client.height() - nSteps * step, 1));
    m_pSubWindow->setGeometry(QRect(QPoint(offset, offset), size));
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL /*bAddToTitle*/)
{
    if (m_pDocument)
        SetWindowText(m_pDocument->GetTitle());
}

QMdiArea* CMDIChildWnd::GetMDIClient() const
{
    return m_pSubWindow ? m_pSubWindow->mdiArea() : nullptr;
}

void CMDIChildWnd::MDIActivate()
{
    if (QMdiArea* area = GetMDIClient())
        area->setActiveSubWindow(m_pSubWindow);
}

void CMDIChildWnd::MDIMaximize()
{
    if (m_pSubWindow)
        m_pSubWindow->showMaximized();
}

void CMDIChildWnd::MDIRestore()
{
    if (m_pSubWindow)
        m_pSubWindow->showNormal();
}

BOOL CMDIChildWnd::IsIconic() const
{
    return m_pSubWindow && m_pSubWindow->isMinimized() ? TRUE : FALSE;
}

BOOL CMDIChildWnd::IsZoomed() const
{
    return m_pSubWindow && m_pSubWindow->isMaximized() ? TRUE : FALSE;
}

void CMDIChildWnd::SetWindowText(const QString& text)
{
    setWindowTitle(text);
    if (m_pSubWindow)
        m_pSubWindow->setWindowTitle(text);
}

QString CMDIChildWnd::GetWindowText() const
{
    return windowTitle();
}

BOOL CMDIChildWnd::DestroyWindow()
{
    if (m_bDestroyed)
        return FALSE;
    m_bDestroyed = TRUE;
    OnDestroy();
    if (!m_pSubWindow)
        return CFrameWnd::DestroyWindow();
    // The handle goes now, so no message reaches a frame that is going; the
    // sub-window takes the frame with it.
    CFrameWnd::DestroyWindow();
    m_pSubWindow->hide();
    m_pSubWindow->deleteLater();
    return TRUE;
}

void CMDIChildWnd::OnClose()
{
    // The document may keep the window open: its unsaved changes come first.
    if (CDocument* document = GetActiveDocument(); document && !document->CanCloseFrame(this))
        return;
    DestroyWindow();
}

void CMDIChildWnd::OnSize(UINT /*nType*/, int /*cx*/, int /*cy*/) {}

void CMDIChildWnd::OnMDIActivate(BOOL /*bActivate*/, CMDIChildWnd* /*pActivateWnd*/,
                                 CMDIChildWnd* /*pDeactivateWnd*/)
{
}

void CMDIChildWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_bDestroyed)
        return;
    UINT nType = SIZE_RESTORED;
    if (IsIconic())
        nType = SIZE_MINIMIZED;
    else if (IsZoomed())
        nType = SIZE_MAXIMIZED;
    OnSize(nType, event->size().width(), event->size().height());
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // The frame decides through WM_CLOSE; the sub-window goes only when the
    // frame destroys itself.
    event->ignore();
    if (!m_bDestroyed)
        SendMessage(WM_CLOSE);
}
