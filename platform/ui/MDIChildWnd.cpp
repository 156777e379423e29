#include "platform/ui/MDIChildWnd.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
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

QRect MDICascadeRect(const QMdiArea* pMDIClient, const QWidget* pSubWindow, int nIndex)
{
    // One step is a sub-window's title bar with its frame. The cascade
    // starts over before it uses up a third of the area's height, and the
    // size leaves room for the whole cascade, so every window lies wholly
    // inside the area.
    const QSize client = pMDIClient->viewport()->size();
    const QStyle* style = pSubWindow->style();
    const int step =
        std::max(1, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, pSubWindow) +
                        style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, pSubWindow));
    const int nSteps = client.height() / (3 * step);
    const int offset = step * (std::max(nIndex, 0) % (nSteps + 1));
    const QSize size(std::max(client.width() - nSteps * step, 1),
                     std::max(client.height() - nSteps * step, 1));
    return QRect(QPoint(offset, offset), size);
}

void MDICascade(QMdiArea* pMDIClient)
{
    if (!pMDIClient)
        return;
    int nIndex = 0;
    // Bottom first, so the window on top stays on top at the end.
    for (QMdiSubWindow* sub : pMDIClient->subWindowList(QMdiArea::StackingOrder))
    {
        if (sub->isHidden() || sub->isMinimized())
            continue;
        if (sub->isMaximized())
            MDIRestoreKeepingFocus(sub);
        sub->setGeometry(MDICascadeRect(pMDIClient, sub, nIndex++));
    }
}

void MDIRestoreKeepingFocus(QMdiSubWindow* pSubWindow)
{
    if (!pSubWindow)
        return;
    const QPointer<QWidget> focus = QApplication::focusWidget();
    pSubWindow->showNormal();
    if (focus && pSubWindow->isAncestorOf(focus) && focus->isVisible() &&
        QApplication::focusWidget() != focus)
        focus->setFocus(Qt::OtherFocusReason);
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
    // An MDI child closes with Ctrl+F4 alone; Ctrl+W stays free for the
    // program's own keys.
    if (QMenu* system = m_pSubWindow->systemMenu())
        for (QAction* action : system->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    QObject::connect(m_pSubWindow, &QMdiSubWindow::windowStateChanged, this,
                     [this](Qt::WindowStates, Qt::WindowStates newState)
                     {
                         const BOOL bActive = newState.testFlag(Qt::WindowActive) ? TRUE : FALSE;
                         if (bActive == m_bActive || m_bDestroyed)
                             return;
                         m_bActive = bActive;
                         OnMDIActivate(bActive, bActive ? this : nullptr, bActive ? nullptr : this);
                     });
    // The pane with the focus is the active view, where commands begin,
    // also when the focus went to a widget inside it (a grid of the output
    // pane) rather than to the view itself.
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget*, QWidget* now)
                     {
                         if (m_bDestroyed || !now || !isAncestorOf(now))
                             return;
                         for (QWidget* w = now; w && w != this; w = w->parentWidget())
                         {
                             if (auto* pView = dynamic_cast<CView*>(w))
                             {
                                 if (GetActiveView() != pView)
                                     SetActiveView(pView);
                                 // Hiding a window that holds the focus
                                 // passes it on to the next widget in the
                                 // chain, and showing one before it is
                                 // active gives the focus to its first
                                 // pane, often the explorer: neither is a
                                 // pane the user chose. A click into a
                                 // pane of a window not yet active is.
                                 if (now->isVisible() &&
                                     (m_bActive || QGuiApplication::mouseButtons() != Qt::NoButton))
                                     m_pFocusedPane = w;
                                 return;
                             }
                         }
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
    int nOthers = 0;
    for (QMdiSubWindow* other : area->subWindowList())
        if (other != m_pSubWindow)
            ++nOthers;
    m_pSubWindow->setGeometry(MDICascadeRect(area, m_pSubWindow, nOthers));
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL /*bAddToTitle*/)
{
    if (m_pDocument)
        SetWindowText(m_pDocument->GetTitle());
}

CView* CMDIChildWnd::GetFocusedPane() const
{
    return dynamic_cast<CView*>(m_pFocusedPane.data());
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

namespace
{
// The most recently active window of the area other than closing, one not
// minimised first (a key typed next must land in a window the user sees),
// or null when there is none.
QMdiSubWindow* PreviouslyActiveSubWindow(QMdiArea* area, QMdiSubWindow* closing)
{
    QMdiSubWindow* minimised = nullptr;
    const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
    {
        QMdiSubWindow* sub = *it;
        const auto* frame = dynamic_cast<const CMDIChildWnd*>(sub->widget());
        if (sub == closing || sub->isHidden() || (frame && frame->IsDestroyed()))
            continue;
        if (!sub->isMinimized())
            return sub;
        if (!minimised)
            minimised = sub;
    }
    return minimised;
}
} // namespace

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
    // The window area left alone would activate the window made first and
    // show it in its place when this one was maximised; the window used
    // before this one comes back instead, maximised.
    QMdiArea* area = m_pSubWindow->mdiArea();
    QMdiSubWindow* next = nullptr;
    const bool bMaximised = m_pSubWindow->isMaximized();
    // Under a dialog the window area's own choice stands: activating a
    // window would take the activation from the dialog.
    if (area && bMaximised && area->activeSubWindow() == m_pSubWindow &&
        !QApplication::activeModalWidget())
        next = PreviouslyActiveSubWindow(area, m_pSubWindow);
    if (next)
    {
        area->setActiveSubWindow(next);
        if (bMaximised && !next->isMaximized())
            next->showMaximized();
    }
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
