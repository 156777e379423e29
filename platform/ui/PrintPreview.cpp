/*
 * Runs a paged print job against an image device instead of the printer, and shows the result in a
 * scrolling view. Buttons, the page box and the view's keys change the shared page, zoom, fit and
 * facing state through GoToPage, SetZoom or ApplyFit, which schedule a repaint and end in
 * UpdateControls. The repaint asks PagePicture for each visible page, and that either finds a kept
 * picture or has the job paint one. The job, its info and the printer are held by reference, so
 * they must outlive the dialog, whose destructor still calls the job.
 */
#include "platform/ui/PrintPreview.h"

#include "platform/ui/Print.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace
{
// Pictures of pages kept: the two shown, and the two last shown before.
constexpr std::size_t kPicturesKept = 4;
// Room around and between the pages on screen.
constexpr int kGap = 10;
// Zooming in multiplies and zooming out divides by this step, so one undoes the other except at
// the limits: 3.5 zoomed in would be 4.375 and is held at 4.
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 4.0;

// A device of the printer's resolution that takes no job: the job measures
// itself against the printer while a page is painted here.
QImage DeviceAtPrinterResolution(const QPrinter& printer, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // QImage keeps its resolution in dots per metre, and an inch is 0.0254 m: 300 dpi becomes
    // 11811.
    const int nDotsPerMeter = qRound(printer.resolution() / 0.0254);
    image.setDotsPerMeterX(nDotsPerMeter);
    image.setDotsPerMeterY(nDotsPerMeter);
    return image;
}
} // namespace

namespace ui
{

// The widget inside the scroll area. It keeps no state of its own: ApplyFit sets its size, and
// page, zoom and pictures are read from the dialog at each paint.
class CPrintPreviewDialog::PageArea : public QWidget
{
public:
    explicit PageArea(CPrintPreviewDialog& dialog) : m_dialog(dialog)
    {
        // Qt does not clear the background first, so paintEvent has to cover the whole widget
        // itself, which its opening fillRect does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        (void)event;
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const QSize paper = m_dialog.PaperSizeOnScreen();
        // Centres the row of pages, leaving at least one gap at the left. Two pages 400 wide in a
        // width of 900 take 810 with the gap between them, so x is (900 - 820 + 10) / 2 = 45.
        int x =
            std::max(kGap, (width() - m_dialog.PagesShown() * (paper.width() + kGap) + kGap) / 2);
        for (int n = 0; n < m_dialog.PagesShown(); ++n)
        {
            const int nPage = m_dialog.m_nPage + n;
            // A one-page job shown as facing pages leaves the second place empty.
            if (nPage > m_dialog.m_nPages)
                break;
            const QRect place(QPoint(x, kGap), paper);
            // Only what the view shows is painted.
            if (place.intersects(visibleRegion().boundingRect()))
                painter.drawImage(place.topLeft(), m_dialog.PagePicture(nPage));
            painter.setPen(Qt::black);
            // The outline runs one pixel outside the picture on each side, so it hides nothing of
            // the page.
            painter.drawRect(place.adjusted(-1, -1, 0, 0));
            x += paper.width() + kGap;
        }
    }

private:
    CPrintPreviewDialog& m_dialog;
};

CPrintPreviewDialog::CPrintPreviewDialog(CPrintJob& job, CPrintInfo& info, QPrinter& printer,
                                         QWidget* pParent)
    : QDialog(pParent), m_job(job), m_info(info), m_printer(printer)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    // The job reads these fields, so they are filled in before OnBeginPrinting gets the info.
    m_info.m_pPrinter = &printer;
    m_info.m_bPreview = true;
    m_info.m_bSelection = false;
    {
        // One pixel is enough here: the painter serves for measuring at the printer's resolution,
        // and the image is thrown away.
        QImage device = DeviceAtPrinterResolution(printer, QSize(1, 1));
        QPainter painter(&device);
        m_job.OnBeginPrinting(painter, m_info);
    }
    m_bStopped = !FinishBeginPrinting(m_job, m_info);
    // Read after the laying out has ended. At least one page is assumed, so that the page box's
    // range and the clamps in GoToPage stay valid for an empty job.
    m_nPages = std::max(1, m_info.m_nMaxPage);

    auto* toolBar = new QToolBar(this);
    const auto addButton = [&](const QString& text, const QKeySequence& key, auto handler)
    {
        QAction* action = toolBar->addAction(text);
        if (!key.isEmpty())
            action->setToolTip(
                QStringLiteral("%1 (%2)").arg(text, key.toString(QKeySequence::NativeText)));
        // The key is not set as a shortcut on the action. eventFilter looks it up here, so it acts
        // when the key press reaches the scroll area and leaves the page box's own keys alone.
        m_keys.push_back({key, action});
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    m_pFitWidth = addButton(QStringLiteral("Fit width"), QKeySequence(),
                            [this]
                            {
                                m_fit = Fit::Width;
                                ApplyFit();
                            });
    m_pFitPage = addButton(QStringLiteral("Fit page"), QKeySequence(),
                           [this]
                           {
                               m_fit = Fit::Page;
                               ApplyFit();
                           });
    m_pZoomIn = addButton(QStringLiteral("Zoom in"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                          [this] { SetZoom(m_zoom * kZoomStep); });
    m_pZoomOut = addButton(QStringLiteral("Zoom out"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                           [this] { SetZoom(m_zoom / kZoomStep); });
    toolBar->addSeparator();
    m_pFirst = addButton(QStringLiteral("First page"), QKeySequence(Qt::CTRL | Qt::Key_Home),
                         [this] { GoToPage(1); });
    // Steps by the number of pages shown and leaves the limits to GoToPage: from page 2 with
    // facing pages it asks for page 0 and gets page 1.
    m_pPrevious = addButton(QStringLiteral("Previous page"), QKeySequence(Qt::Key_PageUp),
                            [this] { GoToPage(m_nPage - PagesShown()); });
    m_pPageBox = new QSpinBox(toolBar);
    m_pPageBox->setRange(1, m_nPages);
    // The value is reported when typing is finished, so entering 12 does not visit page 1 on the
    // way.
    m_pPageBox->setKeyboardTracking(false);
    toolBar->addWidget(m_pPageBox);
    m_pPageCount = new QLabel(QStringLiteral(" / %1 ").arg(m_nPages), toolBar);
    toolBar->addWidget(m_pPageCount);
    // Connected after setRange, which can itself change the value: GoToPage would then reach
    // UpdateControls while some of the actions are still null.
    connect(m_pPageBox, &QSpinBox::valueChanged, this, [this](int nPage) { GoToPage(nPage); });
    m_pNext = addButton(QStringLiteral("Next page"), QKeySequence(Qt::Key_PageDown),
                        [this] { GoToPage(m_nPage + PagesShown()); });
    m_pLast = addButton(QStringLiteral("Last page"), QKeySequence(Qt::CTRL | Qt::Key_End),
                        [this] { GoToPage(m_nPages); });
    toolBar->addSeparator();
    m_pSingle = addButton(QStringLiteral("Single page"), QKeySequence(),
                          [this]
                          {
                              m_bFacing = false;
                              ApplyFit();
                          });
    m_pFacing = addButton(QStringLiteral("Facing pages"), QKeySequence(),
                          [this]
                          {
                              m_bFacing = true;
                              ApplyFit();
                          });
    // The two actions are in no exclusive group. A click on the checked one unchecks it, and
    // UpdateControls, reached through ApplyFit, checks it again.
    m_pSingle->setCheckable(true);
    m_pFacing->setCheckable(true);
    toolBar->addSeparator();
    addButton(QStringLiteral("Print"), QKeySequence(),
              [this]
              {
                  m_bPrintChosen = true;
                  accept();
              });
    addButton(QStringLiteral("Close"), QKeySequence(), [this] { reject(); });

    // Created before m_pScroll, because ApplyFit tests m_pScroll alone before it uses both.
    m_pArea = new PageArea(*this);
    m_pScroll = new QScrollArea(this);
    // The scroll area takes ownership of the widget but does not resize it, so ApplyFit must set
    // its size.
    m_pScroll->setWidget(m_pArea);
    m_pScroll->setAlignment(Qt::AlignHCenter);
    m_pScroll->setFocusPolicy(Qt::StrongFocus);
    // Two filters are needed: the viewport reports the resizes that a fit depends on, the scroll
    // area receives the keys.
    m_pScroll->viewport()->installEventFilter(this);
    m_pScroll->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(m_pScroll, 1);

    const QScreen* screen = pParent ? pParent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    resize(std::min(room.width(), 900), std::min(room.height(), room.height() * 9 / 10));
    m_pScroll->setFocus();
    ApplyFit();
}

// Runs OnEndPrinting for a stopped job as well, pairing it with the OnBeginPrinting of the
// constructor.
CPrintPreviewDialog::~CPrintPreviewDialog()
{
    m_pictures.clear();
    m_job.OnEndPrinting(m_info);
}

// Converts the paper from printer dots to screen pixels: 2550 dots at 300 dpi on a 96 dpi screen
// at zoom 1 give 816. Each side is at least one pixel, so an image can be made and the scale in
// PagePicture is not zero.
QSize CPrintPreviewDialog::PaperSizeOnScreen() const
{
    const QRectF paper = PaperRectInDevicePixels(m_printer);
    const double scale = m_zoom * logicalDpiX() / std::max(1, m_printer.resolution());
    return QSize(std::max(1, int(std::lround(paper.width() * scale))),
                 std::max(1, int(std::lround(paper.height() * scale))));
}

// Pictures are matched by page and pixel size, so a zoom that changes the size needs no explicit
// clearing: the old pictures no longer match and drop off the end of the list.
QImage CPrintPreviewDialog::PagePicture(int nPage)
{
    const QSize size = PaperSizeOnScreen();
    for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it)
        if (it->nPage == nPage && it->image.size() == size)
        {
            // Moving the hit to the front keeps the list in order of last use, which the trimming
            // at the end relies on.
            m_pictures.splice(m_pictures.begin(), m_pictures, it);
            return m_pictures.front().image;
        }
    QImage image = DeviceAtPrinterResolution(m_printer, size);
    {
        // The inner block ends the painter before the image is shared with the list and the
        // caller.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Taken from the rounded width, so the page fills the picture exactly across: 816 / 2550 =
        // 0.32. The job can then draw in printer dots.
        const double scale = double(size.width()) / PaperRectInDevicePixels(m_printer).width();
        painter.scale(scale, scale);
        // The job paints from the printable area's corner, as on the printer.
        painter.translate(m_printer.pageLayout().paintRectPixels(m_printer.resolution()).topLeft());
        m_info.m_nCurPage = nPage;
        try
        {
            painter.save();
            m_job.OnPrint(painter, m_info);
            painter.restore();
        }
        catch (...) // a page that cannot be painted shows blank
        {
        }
    }
    // A page whose painting threw is kept too, with whatever was drawn before, and is not tried
    // again until its picture is dropped or the size changes.
    m_pictures.push_front({nPage, image});
    while (m_pictures.size() > kPicturesKept)
        m_pictures.pop_back();
    return image;
}

bool CPrintPreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The view's own size decides a fit; it is known only once the view
    // has been laid out and shown.
    if (m_pScroll && watched == m_pScroll->viewport() && event->type() == QEvent::Resize)
        ApplyFit();
    // The view's keys go from page to page and zoom, before the view
    // scrolls with them.
    if (m_pScroll && watched == m_pScroll && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Includes the modifiers, so Ctrl+Page Down does not count as Page Down.
        const QKeySequence pressed(key->keyCombination());
        for (const auto& [sequence, action] : m_keys)
            if (sequence == pressed)
            {
                if (action->isEnabled())
                    action->trigger();
                // The key is consumed even when its action is disabled, so Page Down on the last
                // page does not scroll the view instead.
                return true;
            }
    }
    return QDialog::eventFilter(watched, event);
}

// Takes any number and clamps it. With facing pages the last first page is one before the end, so
// a job of 5 pages stops at 4 and shows 4 and 5.
void CPrintPreviewDialog::GoToPage(int nPage)
{
    const int nLastFirst = m_bFacing ? std::max(1, m_nPages - 1) : m_nPages;
    nPage = std::clamp(nPage, 1, nLastFirst);
    // The controls are refreshed even without a move: typing 5 while 4 and 5 are shown must put
    // the box back to 4.
    if (nPage == m_nPage)
        return UpdateControls();
    m_nPage = nPage;
    m_pScroll->verticalScrollBar()->setValue(0);
    m_pArea->update();
    UpdateControls();
}

void CPrintPreviewDialog::SetZoom(double zoom)
{
    // The fit has to be switched off first, or ApplyFit would replace the new zoom with the fitted
    // one.
    m_fit = Fit::None;
    m_zoom = std::clamp(zoom, kZoomMin, kZoomMax);
    ApplyFit();
}

// The common path after a change of fit, zoom, page mode or view size: settles the zoom, then the
// first page, then the size of the area, and repaints. The order matters, since the area's size
// follows from the zoom.
void CPrintPreviewDialog::ApplyFit()
{
    if (!m_pScroll)
        return;
    const QSize view = m_pScroll->viewport()->size();
    m_zoom = std::clamp(m_zoom, kZoomMin, kZoomMax);
    if (m_fit != Fit::None)
    {
        const QRectF paper = PaperRectInDevicePixels(m_printer);
        const double atOne = double(logicalDpiX()) / std::max(1, m_printer.resolution());
        const int nShown = PagesShown();
        // Takes the gaps off before dividing: one page 816 wide at zoom 1 in a view of 836 gives
        // (836 - 20) / 816 = 1. A view smaller than its gaps gives a negative value, which the
        // clamp raises to the minimum.
        const double byWidth =
            (view.width() - (nShown + 1) * kGap) / (nShown * paper.width() * atOne);
        const double byHeight = (view.height() - 2 * kGap) / (paper.height() * atOne);
        // Fit page takes the smaller of the two, so that neither side overflows unless the minimum
        // zoom forces it.
        m_zoom = std::clamp(m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight), kZoomMin,
                            kZoomMax);
    }
    // Switching to facing pages on the last page would leave the right place empty, so page 5 of 5
    // becomes 4.
    if (m_bFacing && m_nPage > std::max(1, m_nPages - 1))
        m_nPage = std::max(1, m_nPages - 1);
    const QSize paper = PaperSizeOnScreen();
    // At least as large as the view, so that the dark background fills it and paintEvent has the
    // full width to centre in.
    m_pArea->resize(std::max(view.width(), PagesShown() * (paper.width() + kGap) + kGap),
                    std::max(view.height(), paper.height() + 2 * kGap));
    m_pArea->update();
    UpdateControls();
}

void CPrintPreviewDialog::UpdateControls()
{
    m_pFirst->setEnabled(m_nPage > 1);
    m_pPrevious->setEnabled(m_nPage > 1);
    // Compares the last page shown with the count: pages 4 and 5 of 5 give 4 + 2 - 1 = 5, so there
    // are no more.
    const bool bMore = m_nPage + PagesShown() - 1 < m_nPages;
    m_pNext->setEnabled(bMore);
    m_pLast->setEnabled(bMore);
    m_pZoomIn->setEnabled(m_zoom < kZoomMax);
    m_pZoomOut->setEnabled(m_zoom > kZoomMin);
    m_pFitWidth->setCheckable(true);
    m_pFitWidth->setChecked(m_fit == Fit::Width);
    m_pFitPage->setCheckable(true);
    m_pFitPage->setChecked(m_fit == Fit::Page);
    m_pSingle->setChecked(!m_bFacing);
    m_pFacing->setChecked(m_bFacing);
    // Without this, setValue would emit valueChanged and call GoToPage, which comes back here.
    const QSignalBlocker quiet(m_pPageBox);
    m_pPageBox->setValue(m_nPage);
}

} // namespace ui
