#include "platform/ui/Modal.h"

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace ui
{
namespace
{
ModalAnswerer& Answerer()
{
    static ModalAnswerer answerer;
    return answerer;
}
// The MDI child that w lies in, or else the one w's top-level window holds
// active (a pane of a child can sit outside it, in the main window's bars).
QMdiSubWindow* SubWindowOf(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub;
    if (!w)
        return nullptr;
    if (auto* area = w->window()->findChild<QMdiArea*>())
        return area->currentSubWindow();
    return nullptr;
}

bool Usable(const QWidget* w)
{
    return w && w->isVisible() && w->isEnabled();
}
} // namespace

ActivationKeeper::ActivationKeeper()
{
    m_pFocus = QApplication::focusWidget();
    m_pWindow = m_pFocus ? m_pFocus->window() : QApplication::activeWindow();
    m_pSubWindow = SubWindowOf(m_pFocus ? m_pFocus.data() : m_pWindow.data());
    m_pArea = m_pSubWindow ? m_pSubWindow->mdiArea()
              : m_pWindow  ? m_pWindow->findChild<QMdiArea*>()
                           : nullptr;
    if (m_pArea)
        for (QMdiSubWindow* sub : m_pArea->subWindowList())
            m_existing.append(sub);
}

ActivationKeeper::~ActivationKeeper()
{
    Restore();
}

void ActivationKeeper::Restore()
{
    if (m_bRestored)
        return;
    m_bRestored = true;
    QMdiArea* area = m_pArea.data();
    QMdiSubWindow* current = area ? area->currentSubWindow() : nullptr;
    // A window made in between and still there is where the user goes on,
    // also when it is the first of an empty window area: the focus taken
    // then was in no child (the menu bar's, when the menus were opened by
    // their keys), and it is the new window's pane that takes the keys.
    const bool bNewWindow = current && !m_existing.contains(current) && Usable(current);
    const bool bBroughtBack =
        Usable(m_pSubWindow) && area && !bNewWindow && current != m_pSubWindow;
    if (bBroughtBack)
        area->setActiveSubWindow(m_pSubWindow);
    // Focus given to a widget of an inactive window is where that window's
    // focus goes when the window manager activates it.
    if (!bNewWindow && Usable(m_pFocus) && m_pFocus->window() == m_pWindow)
    {
        m_pFocus->setFocus(Qt::OtherFocusReason);
        // A child window brought back hands the keys to its last pane once
        // its activation has settled, which comes after this; the widget
        // the user was in (a selector of its tool bar) takes them back.
        if (bBroughtBack)
        {
            const QPointer<QWidget> focus = m_pFocus;
            const QPointer<QMdiSubWindow> sub = m_pSubWindow;
            QMetaObject::invokeMethod(
                focus.data(),
                [focus, sub]
                {
                    if (Usable(focus) && sub && sub->mdiArea() &&
                        sub->mdiArea()->currentSubWindow() == sub)
                        focus->setFocus(Qt::OtherFocusReason);
                },
                Qt::QueuedConnection);
        }
    }
    // A dialog still open above the window keeps the activation.
    const QWidget* modal = QApplication::activeModalWidget();
    if (Usable(m_pWindow) && QApplication::activeWindow() != m_pWindow &&
        (!modal || modal == m_pWindow))
        m_pWindow->activateWindow();
}

ModalAnswerer SetModalAnswerer(ModalAnswerer answerer)
{
    ModalAnswerer previous = std::move(Answerer());
    Answerer() = std::move(answerer);
    return previous;
}

bool HasModalAnswerer()
{
    return static_cast<bool>(Answerer());
}

int RunModal(const ModalRequest& request, const std::function<int()>& showForReal)
{
    if (Answerer())
        return Answerer()(request);
    ActivationKeeper keeper;
    return showForReal();
}

int RunDialogModal(QDialog& dialog, const QString& kind, const QString& text)
{
    ModalRequest request;
    request.kind = kind;
    request.text = text;
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    return RunModal(request,
                    [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
}

} // namespace ui
