/*
 * Paints the auto-commit pane of a status bar and answers clicks on it. Each pane with the
 * owner-draw style gets a transparent-free child widget laid over its label, which passes painting
 * and left clicks back to the bar. The bar reads the state from its owner window at that moment
 * and keeps no copy, so a change shows at the next paint. Command updates create missing surfaces
 * and request that paint.
 */
#include "querywindow/CFStatusBar.h"

#include "platform/ui/WinApp.h"
#include "querywindow/ChildFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>

namespace
{
// GetOwnerDrawSurface finds a surface by this name, so the constructor below must set the same
// one.
const char* const kSurfaceName = "OwnerDrawSurface";

// Covers an owner-drawn pane and hands its painting and clicks to the bar.
class COwnerDrawSurface : public QWidget
{
public:
    // The pane is the parent and deletes the surface; the bar is held as a plain pointer and has
    // to outlive it.
    COwnerDrawSurface(QWidget* pane, CCFStatusBar* bar, int nIndex)
        : QWidget(pane), m_pBar(bar), m_nIndex(nIndex)
    {
        setObjectName(QString::fromLatin1(kSurfaceName));
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_pBar->DrawItem(painter, rect(), m_nIndex);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The point is in surface coordinates, which OnLButtonDown relies on when it tests it
        // against the surface's own rectangle.
        if (event->button() == Qt::LeftButton)
            m_pBar->OnLButtonDown(0, event->position().toPoint());
    }

private:
    CCFStatusBar* m_pBar;
    int m_nIndex;
};

QLabel* PaneLabel(const CStatusBar& bar, int nIndex)
{
    QStatusBar* control = bar.GetControl();
    return control ? control->findChild<QLabel*>(QStringLiteral("StatusPane%1").arg(nIndex))
                   : nullptr;
}
} // namespace

CCFStatusBar::~CCFStatusBar() = default;

// An invalid colour means there is no state to show, and DrawItem then paints nothing.
QColor CCFStatusBar::GetAutoCommitColor() const
{
    if (!m_pOwner || m_pOwner->m_bDisconnected)
        return QColor();
    return m_pOwner->m_bAutoCommit ? QColor(0, 128, 0) : QColor(128, 0, 0);
}

void CCFStatusBar::DrawItem(QPainter& painter, const QRect& rcItem, int nIndex)
{
    try
    {
        if (!m_pOwner || nIndex != m_pOwner->m_nAutoCommitPane)
            return;
        const QColor color = GetAutoCommitColor();
        if (!color.isValid())
            return;
        // Leaves a margin of 4 at the sides and 3 above and below: a 100 by 20 pane gets a 92 by
        // 14 block.
        painter.fillRect(rcItem.adjusted(4, 3, -4, -3), color);
    }
    catch (...)
    {
        // An unpainted pane keeps its plain face until the next paint.
    }
}

void CCFStatusBar::OnLButtonDown(unsigned /*nFlags*/, const QPoint& point)
{
    try
    {
        if (!m_pOwner || m_pOwner->m_bDisconnected)
            return;
        const QWidget* surface = GetOwnerDrawSurface(m_pOwner->m_nAutoCommitPane);
        if (surface && surface->rect().contains(point))
            AfxMessageBox(m_strTransactionInfo, MB_ICONINFORMATION | MB_OK);
    }
    catch (...)
    {
        // A click whose facts cannot be shown changes nothing.
    }
}

QWidget* CCFStatusBar::GetOwnerDrawSurface(int nIndex) const
{
    QLabel* label = PaneLabel(*this, nIndex);
    return label ? label->findChild<QWidget*>(QString::fromLatin1(kSurfaceName)) : nullptr;
}

void CCFStatusBar::AttachOwnerDrawPanes()
{
    try
    {
        for (int i = 0; i < GetCount(); ++i)
        {
            if (!(GetPaneStyle(i) & SBT_OWNERDRAW))
                continue;
            QLabel* label = PaneLabel(*this, i);
            if (!label)
                continue;
            // This runs at every command update, so an existing surface is reused instead of
            // stacking a new one on top.
            QWidget* surface = GetOwnerDrawSurface(i);
            if (!surface)
            {
                // A widget can have only one layout, so one already on the label is taken over.
                auto* layout = label->layout() ? label->layout() : new QHBoxLayout(label);
                layout->setContentsMargins(0, 0, 0, 0);
                surface = new COwnerDrawSurface(label, this, i);
                layout->addWidget(surface);
            }
            // Requested for old surfaces too, since the colour may have changed since the last
            // paint.
            surface->update();
        }
    }
    catch (...)
    {
        // A pane without its draw surface keeps its plain text.
    }
}

void CCFStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, bool bDisableIfNoHndler)
{
    COVStatusBar::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    AttachOwnerDrawPanes();
}
