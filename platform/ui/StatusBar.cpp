#include "platform/ui/StatusBar.h"

#include "platform/ui/CmdUI.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace
{
// Room on each side of a pane's text, inside its border.
constexpr int kPaneMargin = 3;

// The painter an at-once paint of the bar lends the bar and its panes while
// their paint events run; null for the window's own paints.
QPainter* g_pLentPainter = nullptr;

// The bar's window. Its paint event, given a lent painter, paints what
// QStatusBar paints (the panel, and a frame around each shown pane) with it;
// the bar's only children are its panes' labels (it has no size grip).
class CBarWindow : public QStatusBar
{
public:
    explicit CBarWindow(QWidget* parent) : QStatusBar(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!g_pLentPainter)
        {
            QStatusBar::paintEvent(event);
            return;
        }
        QStyleOption panel;
        panel.initFrom(this);
        style()->drawPrimitive(QStyle::PE_PanelStatusBar, &panel, g_pLentPainter, this);
        for (QObject* child : children())
        {
            auto* pane = qobject_cast<QLabel*>(child);
            if (!pane || !pane->isVisible())
                continue;
            QStyleOption frame(0);
            frame.rect = pane->geometry().adjusted(-2, -1, 2, 1);
            frame.palette = palette();
            frame.state = QStyle::State_None;
            style()->drawPrimitive(QStyle::PE_FrameStatusBarItem, &frame, g_pLentPainter, pane);
        }
    }
};

// Paints the bar, and nothing else of its window, into the window's
// backing store and shows it. QWidget::repaint would paint every widget of
// the window that waits for a paint (an editor laying out its text among
// them) before the work the new text announces; QWidget::render first sends
// the pending move and resize events of every widget of the window, hidden
// ones too, a walk as long as the window is large. So the bar and its panes
// get their paint events here, each painting with the painter lent to it.
// Where the bar is not wholly in sight (another window over it) or the
// window paints already, the bar waits for the window's next paint instead.
void PaintBarAlone(QStatusBar* bar)
{
    QWidget* window = bar->window();
    QBackingStore* store = window->backingStore();
    QWindow* handle = window->windowHandle();
    const QRegion own(bar->rect());
    if (!store || !handle || !handle->isExposed() || store->size().isEmpty() ||
        bar->nativeParentWidget() != window || bar->visibleRegion() != own ||
        store->paintDevice()->paintingActive() || g_pLentPainter)
    {
        bar->update();
        return;
    }
    const QPoint offset = bar->mapTo(window, QPoint());
    const QRegion inWindow = own.translated(offset);
    store->beginPaint(inWindow);
    {
        QPainter painter(store->paintDevice());
        painter.setClipRegion(inWindow);
        painter.translate(offset);
        painter.fillRect(bar->rect(), bar->palette().brush(QPalette::Window));
        g_pLentPainter = &painter;
        QPaintEvent barPaint(own);
        QCoreApplication::sendEvent(bar, &barPaint);
        for (QObject* child : bar->children())
        {
            auto* pane = qobject_cast<QLabel*>(child);
            if (!pane || !pane->isVisible() || pane->rect().isEmpty())
                continue;
            painter.save();
            painter.translate(pane->pos());
            painter.setClipRect(pane->rect(), Qt::IntersectClip);
            QPaintEvent panePaint(pane->rect());
            QCoreApplication::sendEvent(pane, &panePaint);
            painter.restore();
        }
        g_pLentPainter = nullptr;
    }
    store->endPaint();
    store->flush(inWindow, handle);
}

bool IsKeyIndicator(int nID)
{
    return nID == ID_INDICATOR_CAPS || nID == ID_INDICATOR_NUM || nID == ID_INDICATOR_SCRL;
}

// An update of one pane: Enable shows or hides its text, SetCheck pops it
// out, SetText sets its text.
class CStatusCmdUI : public CCmdUI
{
public:
    explicit CStatusCmdUI(CStatusBar& bar) : m_bar(bar) {}

    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        const int index = static_cast<int>(m_nIndex);
        unsigned style = m_bar.GetPaneStyle(index) & ~SBPS_DISABLED;
        if (!bOn)
            style |= SBPS_DISABLED;
        m_bar.SetPaneStyle(index, style);
    }
    void SetCheck(int nCheck) override
    {
        const int index = static_cast<int>(m_nIndex);
        unsigned style = m_bar.GetPaneStyle(index) & ~SBPS_POPOUT;
        if (nCheck != 0)
            style |= SBPS_POPOUT;
        m_bar.SetPaneStyle(index, style);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(const QString& text) override
    {
        m_bar.SetPaneText(static_cast<int>(m_nIndex), text);
    }

private:
    CStatusBar& m_bar;
};

// A pane's label. A pane of a set width asks for that width and takes no
// more, but gives way down to nothing when the bar is narrower than its
// panes: each pane then shows what fits of its text, none is drawn over
// its neighbour (a fixed width would keep the width and overlap).
class CPaneLabel : public QLabel
{
public:
    explicit CPaneLabel(QWidget* parent) : QLabel(parent) {}

    QSize sizeHint() const override
    {
        const QSize hint = QLabel::sizeHint();
        return maximumWidth() < QWIDGETSIZE_MAX ? QSize(maximumWidth(), hint.height()) : hint;
    }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    // With a painter lent by an at-once paint of the bar, paints what
    // QLabel paints for a plain text without margin or indent (its frame and
    // its text in its contents) with that painter.
    void paintEvent(QPaintEvent* event) override
    {
        if (!g_pLentPainter)
        {
            QLabel::paintEvent(event);
            return;
        }
        drawFrame(g_pLentPainter);
        QStyleOption option;
        option.initFrom(this);
        const Qt::LayoutDirection direction =
            text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags =
            int(QStyle::visualAlignment(direction, alignment())) |
            (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        style()->drawItemText(g_pLentPainter, contentsRect(), flags, option.palette, isEnabled(),
                              text(), foregroundRole());
    }
};

int ScreenWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}
} // namespace

CStatusBar::~CStatusBar()
{
    delete m_bar.data();
}

QStatusBar* CStatusBar::GetControl() const
{
    return m_bar.data();
}

bool CStatusBar::Create(QWidget* parent, int nID)
{
    if (m_bar || !parent)
        return false;
    auto* bar = new CBarWindow(parent);
    bar->setObjectName(QStringLiteral("StatusBar%1").arg(nID));
    bar->setSizeGripEnabled(false);
    m_bar = bar;
    // From the moment its window starts going away the bar counts as having
    // none, so late status texts (a step ending while its window closes)
    // touch nothing half destroyed.
    QObject::connect(bar, &QObject::destroyed, [this] { m_bar.clear(); });
    if (auto* frame = qobject_cast<QMainWindow*>(parent))
        frame->setStatusBar(bar);
    RebuildPanes();
    return true;
}

QString CStatusBar::GetIndicatorText(int nID)
{
    switch (nID)
    {
    case ID_INDICATOR_EXT:
        return QStringLiteral("EXT");
    case ID_INDICATOR_CAPS:
        return QStringLiteral("CAP");
    case ID_INDICATOR_NUM:
        return QStringLiteral("NUM");
    case ID_INDICATOR_SCRL:
        return QStringLiteral("SCRL");
    case ID_INDICATOR_OVR:
        return QStringLiteral("OVR");
    case ID_INDICATOR_REC:
        return QStringLiteral("REC");
    default:
        return {};
    }
}

bool CStatusBar::SetIndicators(const int* lpIDArray, int nIDCount)
{
    if (nIDCount < 0 || (nIDCount > 0 && !lpIDArray))
        return false;
    std::vector<Pane> panes(static_cast<size_t>(nIDCount));
    for (int i = 0; i < nIDCount; ++i)
    {
        Pane& pane = panes[static_cast<size_t>(i)];
        pane.nID = lpIDArray[i];
        if (pane.nID != ID_SEPARATOR)
        {
            pane.strText = GetIndicatorText(pane.nID);
            pane.cxText = TextWidth(pane.strText);
        }
        else
        {
            pane.cxText = ScreenWidth() / 4;
            if (i == 0)
                pane.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
        }
    }
    for (Pane& pane : m_panes)
        delete pane.label.data();
    m_panes = std::move(panes);
    RebuildPanes();
    return true;
}

int CStatusBar::CommandToIndex(int nIDFind) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        if (m_panes[i].nID == nIDFind)
            return static_cast<int>(i);
    }
    return -1;
}

int CStatusBar::GetItemID(int nIndex) const
{
    return PaneAt(nIndex).nID;
}

void CStatusBar::SetPaneInfo(int nIndex, int nID, unsigned nStyle, int cxWidth)
{
    Pane& pane = PaneAt(nIndex);
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = cxWidth;
    ApplyPane(nIndex);
}

void CStatusBar::GetPaneInfo(int nIndex, int& nID, unsigned& nStyle, int& cxWidth) const
{
    const Pane& pane = PaneAt(nIndex);
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

unsigned CStatusBar::GetPaneStyle(int nIndex) const
{
    return PaneAt(nIndex).nStyle;
}

void CStatusBar::SetPaneStyle(int nIndex, unsigned nStyle)
{
    Pane& pane = PaneAt(nIndex);
    if (pane.nStyle == nStyle)
        return;
    pane.nStyle = nStyle;
    ApplyPane(nIndex);
}

bool CStatusBar::SetPaneText(int nIndex, const QString& lpszNewText, bool bUpdate)
{
    if (!m_bar)
        return false;
    Pane& pane = PaneAt(nIndex);
    if (pane.strText == lpszNewText)
        return true;
    pane.strText = lpszNewText;
    QLabel* label = pane.label.data();
    if (!label)
        return true;
    // Only the text changed: the label takes it, nothing else of the pane.
    label->setText((pane.nStyle & SBPS_DISABLED) ? QString() : pane.strText);
    if (!bUpdate || !label->isVisible())
        return true;
    // The first text of a turn of the event loop is painted at once, so a
    // "Please wait..." shows before the work that follows it on this
    // thread; the texts after it in the same turn wait for the window's
    // next paint, which takes them all at once.
    if (m_bPaintedThisTurn)
        return true;
    m_bPaintedThisTurn = true;
    QTimer::singleShot(0, m_bar.data(), [this] { m_bPaintedThisTurn = false; });
    PaintBarAlone(m_bar.data());
    return true;
}

QString CStatusBar::GetPaneText(int nIndex) const
{
    return PaneAt(nIndex).strText;
}

void CStatusBar::SetPaneTipText(int nIndex, const QString& text)
{
    Pane& pane = PaneAt(nIndex);
    pane.strTip = text;
    if (pane.label)
        pane.label->setToolTip(text);
}

QString CStatusBar::GetPaneTipText(int nIndex) const
{
    return PaneAt(nIndex).strTip;
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* pTarget, bool)
{
    // Panes are never disabled for want of a handler: most are written
    // through SetPaneText rather than by update handlers.
    CStatusCmdUI state(*this);
    state.m_pOther = m_bar.data();
    state.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int index = 0; index < GetCount(); ++index)
    {
        state.m_nIndex = static_cast<UINT>(index);
        state.m_nID = static_cast<UINT>(m_panes[static_cast<size_t>(index)].nID);
        state.m_bEnableChanged = FALSE;
        state.m_bContinueRouting = FALSE;
        state.DoUpdate(pTarget, FALSE);
        // The state of the lock keys cannot be read here, so a key indicator
        // that no handler enabled shows no text rather than a wrong one.
        if (!state.m_bEnableChanged && IsKeyIndicator(static_cast<int>(state.m_nID)))
            state.Enable(FALSE);
    }
}

const CStatusBar::Pane& CStatusBar::PaneAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        throw std::out_of_range("status bar pane index out of range");
    return m_panes[static_cast<size_t>(nIndex)];
}

CStatusBar::Pane& CStatusBar::PaneAt(int nIndex)
{
    return const_cast<Pane&>(static_cast<const CStatusBar*>(this)->PaneAt(nIndex));
}

void CStatusBar::RebuildPanes()
{
    if (!m_bar)
        return;
    for (size_t i = 0; i < m_panes.size(); ++i)
    {
        Pane& pane = m_panes[i];
        auto* label = new CPaneLabel(m_bar);
        label->setObjectName(QStringLiteral("StatusPane%1").arg(i));
        label->setTextFormat(Qt::PlainText);
        label->setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
        // A framed label would indent its text by half an 'x' on top of
        // the margins, and the fixed pane width would cut the text's end.
        label->setIndent(0);
        pane.label = label;
        pane.bStretchLaidOut = (pane.nStyle & SBPS_STRETCH) != 0;
        m_bar->addPermanentWidget(label, pane.bStretchLaidOut ? 1 : 0);
        ApplyPane(static_cast<int>(i));
    }
}

void CStatusBar::ApplyPane(int nIndex)
{
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    QLabel* label = pane.label.data();
    if (!label || !m_bar)
        return;
    // A disabled pane keeps its text but shows none, as a key indicator
    // whose key is off.
    label->setText((pane.nStyle & SBPS_DISABLED) ? QString() : pane.strText);
    label->setToolTip(pane.strTip);
    if (pane.nStyle & SBPS_NOBORDERS)
        label->setFrameStyle(QFrame::NoFrame);
    else if (pane.nStyle & SBPS_POPOUT)
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    else
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    const bool stretch = (pane.nStyle & SBPS_STRETCH) != 0;
    if (stretch)
    {
        label->setMinimumWidth(0);
        label->setMaximumWidth(QWIDGETSIZE_MAX);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    else
    {
        const int nWidth = pane.cxText + 2 * (kPaneMargin + label->frameWidth());
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        label->setMinimumWidth(0);
        label->setMaximumWidth(nWidth);
        label->resize(nWidth, label->height());
        label->updateGeometry();
    }
    if (stretch != pane.bStretchLaidOut)
    {
        // The bar's layout takes a stretch factor only when a widget is added.
        m_bar->removeWidget(label);
        m_bar->insertPermanentWidget(nIndex, label, stretch ? 1 : 0);
        label->show();
        pane.bStretchLaidOut = stretch;
    }
}

int CStatusBar::TextWidth(const QString& text) const
{
    if (text.isEmpty())
        return 0;
    const QFont font = m_bar ? m_bar->font() : QGuiApplication::font();
    return QFontMetrics(font).horizontalAdvance(text);
}
