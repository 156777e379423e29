/*
 * Offers a flex grid's interface of rows, columns and cells on top of a Qt table view. The texts
 * live in a CellStore, which a GridModel presents to the view; changes of size reach the store
 * first, and the model follows at once only on the grid's own thread. Callers count rows and
 * columns with the fixed ones included, while the view counts from behind at most one header row
 * and column, so most methods convert between the two. The selection travels both ways, with a
 * flag that stops the echo, and mouse events are turned into signals with positions in twips.
 */
#include "platform/grid/MSHFlexGridCtrl.h"

#include "platform/grid/detail/CellStore.h"
#include "platform/grid/detail/GridHeader.h"
#include "platform/grid/detail/GridModel.h"
#include "platform/grid/detail/GridView.h"
#include "platform/grid/detail/StoreRelease.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

using grid::detail::CellStore;
using grid::detail::GridHeader;
using grid::detail::GridModel;
using grid::detail::GridView;

namespace
{

constexpr int kTwipsPerInch = 1440;

// The application's style, but lines between cells in each grid's own
// colour. One is shared by every grid: a style sheet on each view
// ("gridline-color") would give every grid a style of its own, polished
// and kept per widget, which thousands of result grids of one batch pay
// for in time and memory.
class GridLineStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    // The view asks its style for the line colour as a packed RGB value. A widget that is no
    // GridView, or one without a valid colour, gets the base style's answer.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Table_GridLineColor)
            if (const auto* view = dynamic_cast<const GridView*>(widget);
                view && view->GridLineColor().isValid())
                return int(view->GridLineColor().rgba());
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The grids' style for the application's style of the moment; owned by
// the application, made again when the application's style changes.
QStyle* SharedGridLineStyle()
{
    // QPointers turn null when their object is deleted, so a style that went away with the
    // application or a style change is noticed and not used.
    static QPointer<QStyle> shared;
    static QPointer<QStyle> sharedBase;
    QStyle* base = QApplication::style();
    if (!shared || sharedBase != base)
    {
        // Built from the style's name, so it gets a base style of its own; a proxy built from the
        // pointer would take ownership of the application's style.
        auto* style = new GridLineStyle(base->name());
        style->setParent(qApp);
        shared = style;
        sharedBase = base;
    }
    return shared;
}

// Every scroll area takes two-finger pans, and Qt makes a gesture object
// for each of its viewports at their first event (in the constructor).
// Qt forgets a widget's gestures by walking all the gestures of the program,
// and keeps each forgotten one until the next event it looks at for
// gestures, then deletes all it kept at once: grids by the thousand made the
// one walk as long as the grids are many, and a window closing them left
// every gesture to one stop later (the program's exit, a second for 20,000
// grids). So a grid takes no pans (it scrolls by its bars, the wheel and the
// keys), and the gestures its viewports were made with go at the next turn
// of the event loop, through a hidden widget that takes pans and is given
// an event of no meaning.
void SweepForgottenGesturesSoon()
{
    // Grids made in one turn of the event loop share one sweep: a thousand constructors queue a
    // single call. The flag is cleared when the sweep starts, so grids made later queue another.
    static bool s_bQueued = false;
    if (s_bQueued || !qApp)
        return;
    s_bQueued = true;
    QMetaObject::invokeMethod(
        qApp,
        []
        {
            s_bQueued = false;
            static QPointer<QWidget> sweeper;
            if (!sweeper)
            {
                sweeper = new QWidget;
                sweeper->setObjectName(QStringLiteral("GestureSweeper"));
                sweeper->grabGesture(Qt::PanGesture);
                // Post routines run while the application object is being destroyed, which is the
                // last time a widget may be deleted. If the sweeper is gone already, the pointer
                // is null and the delete does nothing.
                qAddPostRoutine([] { delete sweeper.data(); });
            }
            QEvent nothing(QEvent::User);
            QCoreApplication::sendEvent(sweeper, &nothing);
        },
        Qt::QueuedConnection);
}

// Red sits in the lowest byte: 0x336699 gives red 0x99, green 0x66 and blue 0x33.
QColor ToQColor(OLE_COLOR color)
{
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

OLE_COLOR ToOleColor(const QColor& color)
{
    return OLE_COLOR(color.red()) | OLE_COLOR(color.green()) << 8 | OLE_COLOR(color.blue()) << 16;
}

short ButtonCode(Qt::MouseButton button)
{
    switch (button)
    {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// The codes are bits that add up: Shift with Ctrl gives 3, all three keys give 7.
short ShiftCode(Qt::KeyboardModifiers modifiers)
{
    return short((modifiers & Qt::ShiftModifier ? 1 : 0) |
                 (modifiers & Qt::ControlModifier ? 2 : 0) | (modifiers & Qt::AltModifier ? 4 : 0));
}

double NumberOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

// Keeps fractions from being lost: a difference of 0.5 converted straight to int would be 0 and
// make two different keys equal.
int Sign(double value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Compares two key texts for the built-in sorts; the result is ascending.
int CompareKeys(int sort, const QString& a, const QString& b)
{
    switch (sort)
    {
    case flexSortGenericAscending:
    case flexSortGenericDescending:
    {
        bool aNumber = false;
        bool bNumber = false;
        const double x = a.trimmed().toDouble(&aNumber);
        const double y = b.trimmed().toDouble(&bNumber);
        // Numbers are compared by value only when both texts are numbers: "10" comes after "9",
        // but before "9a", where the texts are compared.
        if (aNumber && bNumber)
            return Sign(x - y);
        return Sign(a.compare(b, Qt::CaseInsensitive));
    }
    case flexSortNumericAscending:
    case flexSortNumericDescending:
        return Sign(NumberOf(a) - NumberOf(b));
    case flexSortStringNoCaseAscending:
    case flexSortStringNoCaseDescending:
        return Sign(a.compare(b, Qt::CaseInsensitive));
    default:
        return Sign(a.compare(b, Qt::CaseSensitive));
    }
}

} // namespace

// The order of the steps matters. The view's setModel gives the view and its headers a new
// selection model, so the header's own one and the connections to the view's have to come after
// it. The first Sync comes last, when the handlers are connected.
CMSHFlexGridCtrl::CMSHFlexGridCtrl(QWidget* parent)
    : QWidget(parent), m_store(std::make_shared<CellStore>())
{
    // The control's initial shape: two rows and two columns, one of each fixed.
    m_store->SetRows(2);
    m_store->SetCols(2);
    m_pModel = new GridModel(m_store, this);
    m_pView = new GridView(this);
    m_pHeader = new GridHeader(m_pView);
    m_pView->setHorizontalHeader(m_pHeader);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pView);
    // The focus given to the grid goes to its cells, which take the keys.
    setFocusProxy(m_pView);
    m_pView->setModel(m_pModel);
    // The column header paints without asking whether each section's
    // column is selected: the view's selection model answers that by
    // walking every row, which a million rows make a stop of tens of
    // milliseconds on every header paint once a whole column is selected
    // (a caption click selects one). Selected sections are not highlighted
    // here anyway, so the header keeps a selection of its own, always empty.
    m_pHeader->setSelectionModel(new QItemSelectionModel(m_pModel, m_pHeader));
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // GetTopRow and GetLeftCol rely on scrolling by item, which makes a scroll bar's value a row
    // or column number and not a pixel offset.
    m_pView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_pView->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_pView->setWordWrap(false);
    m_pView->setTextElideMode(Qt::ElideRight);
    m_pView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_pView->verticalHeader()->setMinimumSectionSize(1);
    m_pView->horizontalHeader()->setMinimumSectionSize(1);
    m_pView->horizontalHeader()->setHighlightSections(false);
    m_pView->verticalHeader()->setHighlightSections(false);
    // A double click on a header border sizes nothing by itself: the
    // control only reports it (DblClick), and its owner decides the width.
    QObject::disconnect(m_pView->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked,
                        m_pView, nullptr);
    QObject::disconnect(m_pView->verticalHeader(), &QHeaderView::sectionHandleDoubleClicked,
                        m_pView, nullptr);
    for (QWidget* watched : {m_pView->viewport(), m_pView->horizontalHeader()->viewport(),
                             m_pView->verticalHeader()->viewport()})
    {
        watched->ungrabGesture(Qt::PanGesture);
        // Mouse events in a scroll area arrive at its viewport, so the cells and both headers are
        // watched there. Mouse tracking brings moves without a pressed button too.
        watched->installEventFilter(this);
        watched->setMouseTracking(true);
    }
    SweepForgottenGesturesSoon();
    m_pModel->SetFixed(1, 1);

    // The colours are recorded here but not applied. ApplyColors runs from SetColor, so a grid
    // whose colours are never set keeps the application's style and palette.
    const QPalette palette = m_pView->palette();
    m_colors[BackColor] = ToOleColor(palette.color(QPalette::Base));
    m_colors[ForeColor] = ToOleColor(palette.color(QPalette::Text));
    m_colors[BackColorFixed] = ToOleColor(palette.color(QPalette::Button));
    m_colors[ForeColorFixed] = ToOleColor(palette.color(QPalette::ButtonText));
    m_colors[BackColorSel] = ToOleColor(palette.color(QPalette::Highlight));
    m_colors[ForeColorSel] = ToOleColor(palette.color(QPalette::HighlightedText));
    m_colors[BackColorBkg] = ToOleColor(palette.color(QPalette::Window));
    m_colors[GridColor] = 0xC0C0C0;

    // A model reset makes the view forget its section sizes and its selection; both are put back
    // from the values kept here.
    connect(m_pModel, &QAbstractItemModel::modelReset, this,
            [this]
            {
                ApplyColWidths();
                ApplySelectionToView();
            });
    // A row set before the model had it was shown clamped to the last row. With new rows in place,
    // the selection can move to the row that was asked for.
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, [this] { ApplySelectionToView(); });
    connect(m_pView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { TakeSelectionFromView(); });
    connect(m_pView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { TakeSelectionFromView(); });
    connect(m_pView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int newSize)
            {
                // Widths dragged by the user read back like widths set.
                const auto col = std::size_t(section + HeaderCols());
                if (col >= m_colWidths.size())
                    m_colWidths.resize(col + 1, -1);
                m_colWidths[col] = newSize;
            });
    ApplyFontMetrics();
    m_pModel->Sync();
}

CMSHFlexGridCtrl::~CMSHFlexGridCtrl() = default;

// The view has a single header row, so further fixed rows are ordinary rows to it. With 2 fixed
// rows this answers 1, and grid row 1 is the view's row 0. Throughout this class a view row is the
// grid row less this value.
long CMSHFlexGridCtrl::HeaderRows() const
{
    return std::min(m_pModel->FixedRows(), 1L);
}

long CMSHFlexGridCtrl::HeaderCols() const
{
    return std::min(m_pModel->FixedCols(), 1L);
}

long CMSHFlexGridCtrl::GetRows() const
{
    return m_store->Rows();
}

// The store has the new count at once, but the model may lag behind until its next Sync. Code that
// goes to the view therefore checks the model's rowCount as well as GetRows.
void CMSHFlexGridCtrl::SetRows(long nRows)
{
    m_store->SetRows(nRows);
    SyncIfOwnThread();
}

long CMSHFlexGridCtrl::GetCols() const
{
    return m_store->Cols();
}

void CMSHFlexGridCtrl::SetCols(long nCols)
{
    m_store->SetCols(nCols);
    SyncIfOwnThread();
}

// The model and the view belong to the grid's thread. A call from another thread changes the store
// only, and the view shows it after a later Sync.
void CMSHFlexGridCtrl::SyncIfOwnThread()
{
    if (QThread::currentThread() == thread())
        m_pModel->Sync();
}

// Indexes start at 0 and include the fixed rows and columns; the counts are the store's, not the
// model's.
void CMSHFlexGridCtrl::CheckCell(long row, long col) const
{
    if (row < 0 || col < 0 || row >= m_store->Rows() || col >= m_store->Cols())
        throw std::out_of_range("Subscript out of range");
}

QString CMSHFlexGridCtrl::GetTextMatrix(long row, long col) const
{
    CheckCell(row, col);
    return m_store->Text(row, col);
}

void CMSHFlexGridCtrl::SetTextMatrix(long row, long col, const QString& text)
{
    // The store tests the bounds in the same call that writes, so no separate check is made
    // beforehand, between which and the write another thread could change the size.
    if (!m_store->SetText(row, col, text))
        throw std::out_of_range("Subscript out of range");
    // A change made on the grid's own thread shows at the view's next read.
    if (QThread::currentThread() == thread())
        m_pModel->DropRowCache();
}

// Hands the whole row to the store in one call and drops the model's cache once, where a loop over
// SetTextMatrix would do both for each cell.
void CMSHFlexGridCtrl::SetRowTextMatrix(long row, long firstCol, const QStringList& texts)
{
    if (!m_store->SetRowTexts(row, firstCol, texts.constData(), long(texts.size())))
        throw std::out_of_range("Subscript out of range");
    // A change made on the grid's own thread shows at the view's next read.
    if (QThread::currentThread() == thread())
        m_pModel->DropRowCache();
}

std::shared_ptr<void> CMSHFlexGridCtrl::HoldFreedRoom()
{
    return grid::detail::HoldTrim();
}

void CMSHFlexGridCtrl::OfferFreedRoom()
{
    grid::detail::OfferFreedRoom();
}

bool CMSHFlexGridCtrl::IsHandingBackFreedRoom()
{
    return grid::detail::IsTrimming();
}

std::size_t CMSHFlexGridCtrl::MemoryBytes() const
{
    return m_store->MemoryBytes();
}

long CMSHFlexGridCtrl::GetFixedRows() const
{
    return m_pModel->FixedRows();
}

void CMSHFlexGridCtrl::SetFixedRows(long n)
{
    m_pModel->SetFixed(n, m_pModel->FixedCols());
    // With no fixed rows the header is hidden and HeaderRows answers 0, so grid row 0 becomes the
    // view's first row.
    m_pView->horizontalHeader()->setVisible(n > 0);
    m_pModel->Sync();
}

long CMSHFlexGridCtrl::GetFixedCols() const
{
    return m_pModel->FixedCols();
}

void CMSHFlexGridCtrl::SetFixedCols(long n)
{
    m_pModel->SetFixed(m_pModel->FixedRows(), n);
    m_pView->verticalHeader()->setVisible(n > 0);
    m_pModel->Sync();
}

// At 96 dpi a pixel is 1440 / 96 = 15 twips, at 144 dpi it is 10. The division drops fractions,
// and the lower limit of 1 keeps it from dividing by zero.
int CMSHFlexGridCtrl::TwipsPerPixelX() const
{
    return kTwipsPerInch / std::max(1, logicalDpiX());
}

int CMSHFlexGridCtrl::TwipsPerPixelY() const
{
    return kTwipsPerInch / std::max(1, logicalDpiY());
}

// Answers the pixels that a cell needs besides its text, so that a column can be sized to its
// contents. With a style margin of 2 and grid lines shown, a cell takes 2 * 3 + 1 = 7.
int CMSHFlexGridCtrl::TextRoom(long row, long col) const
{
    if (row < HeaderRows())
        return grid::detail::HeaderTextRoom(m_pView->horizontalHeader(), true);
    if (col < HeaderCols())
        return grid::detail::HeaderTextRoom(m_pView->verticalHeader(), false);
    // The view draws a cell's text inside a margin on either side (the
    // focus frame's and one pixel) and the grid line inside the column.
    const int textMargin =
        m_pView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_pView) + 1;
    return 2 * textMargin + (m_pView->showGrid() ? 1 : 0);
}

QTableView* CMSHFlexGridCtrl::View() const
{
    return m_pView;
}

long CMSHFlexGridCtrl::GetColWidth(long col) const
{
    if (col < 0 || col >= GetCols())
        throw std::out_of_range("Subscript out of range");
    int pixels = 0;
    // A width that was set or dragged comes first. The list reaches only as far as the highest
    // column ever given a width, so a missing entry means the default just as -1 does.
    if (std::size_t(col) < m_colWidths.size() && m_colWidths[std::size_t(col)] >= 0)
        pixels = m_colWidths[std::size_t(col)];
    else if (col < HeaderCols())
        pixels = m_pView->verticalHeader()->sizeHint().width();
    else
        pixels = m_pView->horizontalHeader()->defaultSectionSize();
    return long(pixels) * TwipsPerPixelX();
}

void CMSHFlexGridCtrl::SetColWidth(long col, long twips)
{
    if (col < 0 || col >= GetCols())
        throw std::out_of_range("Subscript out of range");
    if (std::size_t(col) >= m_colWidths.size())
        m_colWidths.resize(std::size_t(col) + 1, -1);
    // A negative width restores the default.
    m_colWidths[std::size_t(col)] = twips < 0 ? -1 : int(twips / TwipsPerPixelX());
    ApplyColWidths();
}

// Entries are indexed by grid column: with one header column, entry 0 is the width of the vertical
// header and entry 3 belongs to section 2. A width for a column that the model does not have yet
// stays in the list and is applied at the next model reset.
void CMSHFlexGridCtrl::ApplyColWidths()
{
    const long headerCols = HeaderCols();
    for (std::size_t col = 0; col < m_colWidths.size(); ++col)
    {
        const int pixels = m_colWidths[col];
        if (long(col) < headerCols)
        {
            if (pixels >= 0)
                m_pView->verticalHeader()->setFixedWidth(pixels);
            else
                m_pView->verticalHeader()->setMinimumWidth(0);
        }
        else if (pixels >= 0 && long(col) - headerCols < m_pModel->columnCount())
            m_pView->horizontalHeader()->resizeSection(int(long(col) - headerCols), pixels);
    }
    // The cells move beside a row-number column of a new width at once, so
    // positions read or clicked next match what is drawn.
    m_pView->LayOutNow();
}

// A row that the store has but the model has not taken in yet answers the default height.
long CMSHFlexGridCtrl::GetRowHeight(long row) const
{
    if (row < 0 || row >= GetRows())
        throw std::out_of_range("Subscript out of range");
    int pixels = m_pView->verticalHeader()->defaultSectionSize();
    if (row < HeaderRows())
        pixels = m_pView->horizontalHeader()->height();
    else if (row - HeaderRows() < m_pModel->rowCount())
        pixels = m_pView->rowHeight(int(row - HeaderRows()));
    return long(pixels) * TwipsPerPixelY();
}

void CMSHFlexGridCtrl::SetRowHeight(long row, long twips)
{
    if (row < 0 || row >= GetRows())
        throw std::out_of_range("Subscript out of range");
    // Negative heights count as 0. Unlike column widths, heights are kept by the view alone, so
    // only rows that the model already has can take one.
    const int pixels = int(std::max(0L, twips) / TwipsPerPixelY());
    if (row < HeaderRows())
        m_pView->horizontalHeader()->setFixedHeight(pixels);
    else if (row - HeaderRows() < m_pModel->rowCount())
        m_pView->setRowHeight(int(row - HeaderRows()), pixels);
}

long CMSHFlexGridCtrl::GetRowPos(long row) const
{
    if (row < HeaderRows())
        return 0;
    // Qt lays a view out lazily, so positions asked for right after a change could be the old ones
    // without this.
    m_pView->LayOutNow();
    const int header =
        m_pView->horizontalHeader()->isVisible() ? m_pView->horizontalHeader()->height() : 0;
    // The view's position is relative to its viewport, which begins below the header, so the
    // header's height is added. A 20-pixel header and a row at 40 give 60 pixels, or 900 twips at
    // 96 dpi. Rows scrolled off the top give smaller or negative values.
    return long(header + m_pView->rowViewportPosition(int(row - HeaderRows()))) * TwipsPerPixelY();
}

long CMSHFlexGridCtrl::GetColPos(long col) const
{
    if (col < HeaderCols())
        return 0;
    m_pView->LayOutNow();
    const int header =
        m_pView->verticalHeader()->isVisible() ? m_pView->verticalHeader()->width() : 0;
    return long(header + m_pView->columnViewportPosition(int(col - HeaderCols()))) *
           TwipsPerPixelX();
}

// Also pulls RowSel along, which collapses the selection to one row. To select a block, set Row
// and Col first and RowSel and ColSel after them. The value is not checked here; the view gets it
// clamped, while GetText throws when it lies outside the grid.
void CMSHFlexGridCtrl::SetRow(long row)
{
    m_nRow = m_nRowSel = row;
    ApplySelectionToView();
}

void CMSHFlexGridCtrl::SetCol(long col)
{
    m_nCol = m_nColSel = col;
    ApplySelectionToView();
}

void CMSHFlexGridCtrl::SetRowSel(long row)
{
    m_nRowSel = row;
    ApplySelectionToView();
}

void CMSHFlexGridCtrl::SetColSel(long col)
{
    m_nColSel = col;
    ApplySelectionToView();
}

QString CMSHFlexGridCtrl::GetText() const
{
    return GetTextMatrix(m_nRow, m_nCol);
}

void CMSHFlexGridCtrl::SetText(const QString& text)
{
    SetTextMatrix(m_nRow, m_nCol, text);
}

// Shows the four selection values in the view without changing them. With one header row and 10
// view rows, grid row 0 is shown as view row 0 and grid row 50 as view row 9, while m_nRow stays 0
// or 50.
void CMSHFlexGridCtrl::ApplySelectionToView()
{
    const int rows = m_pModel->rowCount();
    const int cols = m_pModel->columnCount();
    if (rows == 0 || cols == 0 || m_bApplyingSelection)
        return;
    const auto toView = [](long value, long header, int count)
    { return int(std::clamp(value - header, 0L, long(count) - 1)); };
    const int row = toView(m_nRow, HeaderRows(), rows);
    const int col = toView(m_nCol, HeaderCols(), cols);
    const int rowSel = toView(m_nRowSel, HeaderRows(), rows);
    const int colSel = toView(m_nColSel, HeaderCols(), cols);
    // The selection model signals during the calls below, and those signals lead to
    // TakeSelectionFromView. Without the flag it would overwrite the values with the clamped ones
    // and emit SelChange for a selection made by code.
    m_bApplyingSelection = true;
    QItemSelectionModel* selection = m_pView->selectionModel();
    // NoUpdate moves only the current cell; the selected block is set by the next call in one
    // step.
    selection->setCurrentIndex(m_pModel->index(row, col), QItemSelectionModel::NoUpdate);
    selection->select(QItemSelection(m_pModel->index(std::min(row, rowSel), std::min(col, colSel)),
                                     m_pModel->index(std::max(row, rowSel), std::max(col, colSel))),
                      QItemSelectionModel::ClearAndSelect);
    m_bApplyingSelection = false;
}

// Turns the view's selection into the control's four values. It is connected to both
// selectionChanged and currentChanged, so a single click can emit SelChange more than once.
void CMSHFlexGridCtrl::TakeSelectionFromView()
{
    if (m_bApplyingSelection)
        return;
    const QItemSelectionModel* selection = m_pView->selectionModel();
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid())
        return;
    const long headerRows = HeaderRows();
    const long headerCols = HeaderCols();
    m_nRow = current.row() + headerRows;
    m_nCol = current.column() + headerCols;
    // Stands when nothing is selected: the selection is then the current cell alone.
    m_nRowSel = m_nRow;
    m_nColSel = m_nCol;
    const QItemSelection ranges = selection->selection();
    if (!ranges.isEmpty())
    {
        // Finds the smallest rectangle around all selected ranges, since the control can express
        // only one block.
        int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
        for (const QItemSelectionRange& range : ranges)
        {
            top = std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
            left = std::min(left, range.left());
            right = std::max(right, range.right());
        }
        // A whole column or row (a header click) runs from its first cell.
        if (top == 0 && bottom == m_pModel->rowCount() - 1)
            m_nRow = headerRows;
        if (left == 0 && right == m_pModel->columnCount() - 1)
            m_nCol = headerCols;
        // Row keeps the current cell and RowSel takes the opposite edge. For view rows 2 to 5 with
        // one header row, a current row of 2 gives Row 3 and RowSel 6, and a current row of 5
        // gives Row 6 and RowSel 3. Readers such as GetClip take the smaller and the larger of the
        // two, so both directions work.
        m_nRowSel = m_nRow == top + headerRows ? bottom + headerRows : top + headerRows;
        m_nColSel = m_nCol == left + headerCols ? right + headerCols : left + headerCols;
    }
    emit SelChange();
}

long CMSHFlexGridCtrl::GetTopRow() const
{
    m_pView->LayOutNow();
    return HeaderRows() + std::max(0, m_pView->verticalScrollBar()->value());
}

void CMSHFlexGridCtrl::SetTopRow(long row)
{
    // Rows just added must be in the model and laid out before scrolling, because the scroll bar
    // cuts a value to its present range. For the same reason one of the last rows may not get as
    // far as the top.
    m_pModel->Sync();
    m_pView->LayOutNow();
    m_pView->verticalScrollBar()->setValue(int(std::max(0L, row - HeaderRows())));
}

long CMSHFlexGridCtrl::GetLeftCol() const
{
    m_pView->LayOutNow();
    return HeaderCols() + std::max(0, m_pView->horizontalScrollBar()->value());
}

void CMSHFlexGridCtrl::SetLeftCol(long col)
{
    m_pModel->Sync();
    m_pView->LayOutNow();
    m_pView->horizontalScrollBar()->setValue(int(std::max(0L, col - HeaderCols())));
}

bool CMSHFlexGridCtrl::GetRowIsVisible(long row) const
{
    if (row < 0 || row >= GetRows())
        throw std::out_of_range("Subscript out of range");
    if (row < HeaderRows())
        return true;
    const int viewRow = int(row - HeaderRows());
    if (viewRow >= m_pModel->rowCount())
        return false;
    m_pView->LayOutNow();
    const int top = m_pView->rowViewportPosition(viewRow);
    // A partly visible row counts: one of height 20 at -10 still shows 10 pixels, while one at -20
    // ends at 0 and does not count.
    return top + m_pView->rowHeight(viewRow) > 0 && top < m_pView->viewport()->height();
}

bool CMSHFlexGridCtrl::GetColIsVisible(long col) const
{
    if (col < 0 || col >= GetCols())
        throw std::out_of_range("Subscript out of range");
    if (col < HeaderCols())
        return true;
    const int viewCol = int(col - HeaderCols());
    if (viewCol >= m_pModel->columnCount())
        return false;
    m_pView->LayOutNow();
    const int left = m_pView->columnViewportPosition(viewCol);
    return left + m_pView->columnWidth(viewCol) > 0 && left < m_pView->viewport()->width();
}

bool CMSHFlexGridCtrl::GetRedraw() const
{
    return m_pModel->Redraw();
}

void CMSHFlexGridCtrl::SetRedraw(bool bRedraw)
{
    m_pView->setUpdatesEnabled(bRedraw);
    m_pModel->SetRedraw(bRedraw);
    if (bRedraw)
        m_pView->viewport()->update();
}

void CMSHFlexGridCtrl::Refresh()
{
    m_pModel->Sync();
    m_pView->viewport()->update();
}

void CMSHFlexGridCtrl::SetScrollBars(int value)
{
    // The value is read as two independent bits, one for each bar. A bar that is allowed still
    // appears only when the contents do not fit.
    m_nScrollBars = std::clamp(value, 0, 3);
    m_pView->setHorizontalScrollBarPolicy(
        m_nScrollBars & flexScrollBarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_pView->setVerticalScrollBarPolicy(
        m_nScrollBars & flexScrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void CMSHFlexGridCtrl::SetSelectionMode(int mode)
{
    // The clamp also keeps the index inside the table below: 0 selects cells, 1 rows, 2 columns.
    m_nSelectionMode = std::clamp(mode, 0, 2);
    static constexpr QAbstractItemView::SelectionBehavior behaviours[] = {
        QAbstractItemView::SelectItems, QAbstractItemView::SelectRows,
        QAbstractItemView::SelectColumns};
    m_pView->setSelectionBehavior(behaviours[m_nSelectionMode]);
}

void CMSHFlexGridCtrl::SetAllowBigSelection(bool bAllow)
{
    // Whole rows and columns are selected by clicking their headers, so headers that take no
    // clicks are enough to prevent it.
    m_bAllowBigSelection = bAllow;
    m_pView->horizontalHeader()->setSectionsClickable(bAllow);
    m_pView->verticalHeader()->setSectionsClickable(bAllow);
}

bool CMSHFlexGridCtrl::GetWordWrap() const
{
    return m_pView->wordWrap();
}

void CMSHFlexGridCtrl::SetWordWrap(bool bWrap)
{
    m_pView->setWordWrap(bWrap);
}

int CMSHFlexGridCtrl::GetColAlignment(long col) const
{
    return m_pModel->ColAlignment(col);
}

void CMSHFlexGridCtrl::SetColAlignment(long col, int alignment)
{
    if (col < 0 || col >= GetCols())
        throw std::out_of_range("Subscript out of range");
    m_pModel->SetColAlignment(col, alignment);
}

void CMSHFlexGridCtrl::SetColor(ColorIndex index, OLE_COLOR color)
{
    // Keeps the three colour bytes and drops the highest byte, which ToQColor does not read.
    m_colors[index] = color & 0xFFFFFF;
    ApplyColors();
}

void CMSHFlexGridCtrl::ApplyColors()
{
    QPalette palette = m_pView->palette();
    palette.setColor(QPalette::Base, ToQColor(m_colors[BackColor]));
    palette.setColor(QPalette::Text, ToQColor(m_colors[ForeColor]));
    palette.setColor(QPalette::Highlight, ToQColor(m_colors[BackColorSel]));
    palette.setColor(QPalette::HighlightedText, ToQColor(m_colors[ForeColorSel]));
    palette.setColor(QPalette::Window, ToQColor(m_colors[BackColorBkg]));
    m_pView->setPalette(palette);
    // The fixed cells' colours go through the model and not the palette, whose roles are taken up
    // by the ordinary cells, the selection and the background.
    m_pModel->SetFixedColors(ToQColor(m_colors[BackColorFixed]),
                             ToQColor(m_colors[ForeColorFixed]));
    // Setting a style makes Qt polish the widget again, so it is done only on the first call and
    // after the application's style has changed.
    if (m_pView->style() != SharedGridLineStyle())
        m_pView->setStyle(SharedGridLineStyle());
    m_pView->SetGridLineColor(ToQColor(m_colors[GridColor]));
}

QFont CMSHFlexGridCtrl::GetFont() const
{
    return m_pView->font();
}

void CMSHFlexGridCtrl::SetFont(const QFont& font)
{
    m_pView->setFont(font);
    ApplyFontMetrics();
}

void CMSHFlexGridCtrl::ApplyFontMetrics()
{
    // Four pixels more than the font needs: a font 16 pixels high gives rows of 20.
    const int height = m_pView->fontMetrics().height() + 4;
    m_pView->verticalHeader()->setDefaultSectionSize(height);
}

QString CMSHFlexGridCtrl::GetFontName() const
{
    return GetFont().family();
}

// Like the other font setters, changes one attribute in a copy of the current font and passes the
// whole through SetFont, which keeps the remaining attributes and adjusts the row height.
void CMSHFlexGridCtrl::SetFontName(const QString& name)
{
    QFont font = GetFont();
    font.setFamily(name);
    SetFont(font);
}

double CMSHFlexGridCtrl::GetFontSize() const
{
    return GetFont().pointSizeF();
}

void CMSHFlexGridCtrl::SetFontSize(double points)
{
    // Qt accepts only point sizes above zero, so others leave the font as it is.
    if (points <= 0)
        return;
    QFont font = GetFont();
    font.setPointSizeF(points);
    SetFont(font);
}

bool CMSHFlexGridCtrl::GetFontBold() const
{
    // Heavier weights count as bold too, so a weight of 800 set through SetFontWeight reads as
    // bold.
    return GetFont().weight() >= QFont::Bold;
}

void CMSHFlexGridCtrl::SetFontBold(bool bBold)
{
    QFont font = GetFont();
    font.setBold(bBold);
    SetFont(font);
}

bool CMSHFlexGridCtrl::GetFontItalic() const
{
    return GetFont().italic();
}

void CMSHFlexGridCtrl::SetFontItalic(bool bItalic)
{
    QFont font = GetFont();
    font.setItalic(bItalic);
    SetFont(font);
}

bool CMSHFlexGridCtrl::GetFontUnderline() const
{
    return GetFont().underline();
}

void CMSHFlexGridCtrl::SetFontUnderline(bool bUnderline)
{
    QFont font = GetFont();
    font.setUnderline(bUnderline);
    SetFont(font);
}

int CMSHFlexGridCtrl::GetFontWeight() const
{
    return int(GetFont().weight());
}

void CMSHFlexGridCtrl::SetFontWeight(int weight)
{
    QFont font = GetFont();
    // Qt takes font weights from 1 to 1000.
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    SetFont(font);
}

// Sorts at once, with the selection as its arguments: the selected rows are the ones sorted and
// the selected columns are the keys. Values that name no sort, and a custom sort without a
// comparison function, do nothing.
void CMSHFlexGridCtrl::SetSort(int value)
{
    if (value <= flexSortNone || value > flexSortCustom)
        return;
    const long rows = GetRows();
    const long cols = GetCols();
    long first = std::min(m_nRow, m_nRowSel);
    long last = std::max(m_nRow, m_nRowSel);
    // A selection of one row means all rows below the fixed ones. With Row and RowSel both 5, 100
    // rows and one fixed row, rows 1 to 99 are sorted; with Row 3 and RowSel 8, only rows 3 to 8
    // are.
    if (first == last)
    {
        first = GetFixedRows();
        last = rows - 1;
    }
    first = std::max(first, 0L);
    last = std::min(last, rows - 1);
    // The leftmost selected column is the main key, and those to its right decide between rows
    // equal so far.
    const long firstCol = std::max(0L, std::min(m_nCol, m_nColSel));
    const long lastCol = std::min(cols - 1, std::max(m_nCol, m_nColSel));
    if (last <= first || lastCol < firstCol)
        return;
    if (value == flexSortCustom && !m_compare)
        return;

    // Holds grid row numbers. Once sorted, order[i] names the row that belongs at first + i; the
    // rows themselves stay put until ReorderRows.
    std::vector<long> order(std::size_t(last - first + 1));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = first + long(i);
    if (value == flexSortCustom)
    {
        // The comparison function gets the row numbers from before the sort, under which it can
        // still read the cells. It must order rows consistently, as std::stable_sort requires. A
        // result it leaves unset stays 0, which means equal.
        std::stable_sort(order.begin(), order.end(),
                         [this](long a, long b)
                         {
                             short cmp = 0;
                             m_compare(a, b, cmp);
                             return cmp < 0;
                         });
    }
    else
    {
        // Keys are read once; comparing then touches no lock.
        const long keyCount = lastCol - firstCol + 1;
        // One flat table, row after row: key k of a row is at (row - first) * keyCount + k. With
        // first 1 and two key columns, the second key of row 4 is at 3 * 2 + 1 = 7.
        std::vector<QString> keys(order.size() * std::size_t(keyCount));
        for (std::size_t i = 0; i < order.size(); ++i)
            for (long k = 0; k < keyCount; ++k)
                keys[i * std::size_t(keyCount) + std::size_t(k)] =
                    m_store->Text(order[i], firstCol + k);
        // Relies on the even built-in sort values being the descending ones.
        const bool descending = value % 2 == 0;
        std::stable_sort(order.begin(), order.end(),
                         [&](long a, long b)
                         {
                             const auto ka = std::size_t(a - first) * std::size_t(keyCount);
                             const auto kb = std::size_t(b - first) * std::size_t(keyCount);
                             for (long k = 0; k < keyCount; ++k)
                             {
                                 const int c = CompareKeys(value, keys[ka + std::size_t(k)],
                                                           keys[kb + std::size_t(k)]);
                                 // Descending turns the comparison round instead of reversing the
                                 // finished order, so rows with equal keys keep their former order
                                 // in both directions.
                                 if (c != 0)
                                     return descending ? c > 0 : c < 0;
                             }
                             return false;
                         });
    }
    ReorderRows(first, order);
}

std::vector<QString> CMSHFlexGridCtrl::GetColTexts(long col, long firstRow, long lastRow) const
{
    return m_store->ColumnTexts(col, firstRow, lastRow);
}

void CMSHFlexGridCtrl::ReorderRows(long firstRow, const std::vector<long>& order)
{
    m_store->ReorderRows(firstRow, order);
    SyncIfOwnThread();
}

void CMSHFlexGridCtrl::SetSortMark(long col, int mark)
{
    // Any other value means no mark, and the column is then forgotten too.
    if (mark != flexSortMarkAscending && mark != flexSortMarkDescending)
        mark = flexSortMarkNone;
    m_nSortMarkCol = mark == flexSortMarkNone ? -1 : col;
    m_nSortMark = m_nSortMarkCol < 0 ? int(flexSortMarkNone) : mark;
    // With one header column, grid column 3 is section 2. A column inside the row header has no
    // section, so the column header is given -1.
    const long section = m_nSortMarkCol - HeaderCols();
    m_pHeader->SetMark(m_nSortMarkCol < HeaderCols() ? -1 : int(section),
                       m_nSortMark == flexSortMarkAscending);
}

void CMSHFlexGridCtrl::SetDisplayText(std::function<QString(const QString&)> displayText)
{
    m_pModel->SetDisplayText(std::move(displayText));
}

// Joins the selected cells with tabs and the rows with carriage returns, with none after the last
// row: a block of two by two reads "a\tb\rc\td". The texts are those of the store, not what the
// function given to SetDisplayText makes of them.
QString CMSHFlexGridCtrl::GetClip() const
{
    const long rows = GetRows();
    const long cols = GetCols();
    const long firstRow = std::max(0L, std::min(m_nRow, m_nRowSel));
    const long lastRow = std::min(rows - 1, std::max(m_nRow, m_nRowSel));
    const long firstCol = std::max(0L, std::min(m_nCol, m_nColSel));
    const long lastCol = std::min(cols - 1, std::max(m_nCol, m_nColSel));
    QString clip;
    for (long row = firstRow; row <= lastRow; ++row)
    {
        if (row > firstRow)
            clip += QLatin1Char('\r');
        for (long col = firstCol; col <= lastCol; ++col)
        {
            if (col > firstCol)
                clip += QLatin1Char('\t');
            clip += m_store->Text(row, col);
        }
    }
    return clip;
}

void CMSHFlexGridCtrl::SetClip(const QString& text)
{
    const long firstRow = std::max(0L, std::min(m_nRow, m_nRowSel));
    const long lastRow = std::min(GetRows() - 1, std::max(m_nRow, m_nRowSel));
    const long firstCol = std::max(0L, std::min(m_nCol, m_nColSel));
    const long lastCol = std::min(GetCols() - 1, std::max(m_nCol, m_nColSel));
    QString normalized = text;
    // Must come before the single line feeds are replaced, or each CR LF would become two row ends
    // with an empty row between them.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    normalized.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = normalized.split(QLatin1Char('\r'));
    // Text beyond the selected block is dropped, and cells that the text does not reach keep
    // theirs. Splitting an empty text still yields one empty piece, so an empty clip clears the
    // block's first cell.
    for (long i = 0; i < long(lines.size()) && firstRow + i <= lastRow; ++i)
    {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        for (long j = 0; j < long(cells.size()) && firstCol + j <= lastCol; ++j)
            m_store->SetText(firstRow + i, firstCol + j, cells[j]);
    }
}

void CMSHFlexGridCtrl::UpdateMousePosition(QObject* watched, const QPoint& pos)
{
    const long headerRows = HeaderRows();
    const long headerCols = HeaderCols();
    // Qt answers -1 for a point below the last row, which is taken as the last row: with 10 view
    // rows and one header row that is row 10. The max covers a model without rows.
    const auto rowAt = [&](int y)
    {
        const int row = m_pView->rowAt(y);
        return row >= 0 ? row + headerRows
                        : std::max(headerRows, headerRows + m_pModel->rowCount() - 1);
    };
    const auto colAt = [&](int x)
    {
        const int col = m_pView->columnAt(x);
        return col >= 0 ? col + headerCols
                        : std::max(headerCols, headerCols + m_pModel->columnCount() - 1);
    };
    // The position is relative to the watched viewport, so a header can supply only one of the two
    // coordinates; the other is its own row or column, 0.
    if (watched == m_pView->horizontalHeader()->viewport())
    {
        m_nMouseRow = 0;
        m_nMouseCol = colAt(pos.x());
    }
    else if (watched == m_pView->verticalHeader()->viewport())
    {
        m_nMouseRow = rowAt(pos.y());
        m_nMouseCol = 0;
    }
    else
    {
        m_nMouseRow = rowAt(pos.y());
        m_nMouseCol = colAt(pos.x());
    }
}

// Watches the mouse and takes nothing away: the base class answers false, so the view and the
// headers handle each event as usual afterwards.
bool CMSHFlexGridCtrl::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    UpdateMousePosition(watched, pos);
    // The three viewports have different origins, so the point is moved to the control's own. A
    // click at y 5 in the cells below a 20-pixel header becomes 25 pixels, or 375 twips at 96 dpi.
    const QPoint inControl = static_cast<QWidget*>(watched)->mapTo(this, pos);
    const float x = float(inControl.x() * TwipsPerPixelX());
    const float y = float(inControl.y() * TwipsPerPixelY());
    const short button = ButtonCode(mouse->button());
    const short shift = ShiftCode(mouse->modifiers());
    switch (type)
    {
    case QEvent::MouseButtonPress:
        // The filter runs before the view, so Row and Col still name the former cell here, while
        // the mouse row and column are already the new ones.
        emit MouseDown(button, shift, x, y);
        break;
    case QEvent::MouseButtonRelease:
        // The view has taken the press by now, so Row and Col are the clicked cell.
        emit MouseUp(button, shift, x, y);
        // The release that ends a double click is no second click.
        if (button == 1 && !std::exchange(m_bDblClickPending, false))
            emit Click();
        break;
    case QEvent::MouseButtonDblClick:
        if (button == 1)
        {
            // Qt sends press, release, double click, release. The signals are therefore MouseDown,
            // MouseUp, Click, DblClick and MouseUp, and this flag holds back the Click of the
            // second release.
            m_bDblClickPending = true;
            emit DblClick();
        }
        break;
    // A move emits nothing; it has only updated the mouse row and column above.
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
