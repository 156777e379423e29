/*
 * Fills, shows and empties the sheet for the node selected in an explorer. PrepareForSelection
 * adds the pages of the node's kind behind General, hands them their inputs and sets the title;
 * ShowSchemaPropertiesSheetPage can then pick one of the pages added. Each way of closing ends in
 * OnClose, which strips the sheet back to General. The pages are members of the sheet, so adding
 * and removing them changes only what the sheet lists, never their lifetime. PrepareForSelection
 * removes no pages itself and so relies on the previous showing having been cleared.
 */
#include "explorer/SchemaPropertiesSheet.h"

#include "common/ProductInfo.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaView.h"
#include "explorer/SchemaViewProperties.h"
#include "platform/ui/WaitCursor.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace
{
// The sheet's pictures, 16 by 15 pixels on a transparent ground.
QIcon DrawImage(int nImage)
{
    QPixmap pixmap(16, 15);
    // A new QPixmap has undefined content; without this fill, stray pixels would show around the
    // drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (nImage)
    {
    case sheetImageCross:
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(4, 4, 11, 11);
        painter.drawLine(11, 4, 4, 11);
        break;
    case sheetImageError:
        painter.setBrush(Qt::red);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(1, 0, 14, 14);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawLine(5, 4, 11, 10);
        painter.drawLine(11, 4, 5, 10);
        break;
    case sheetImageIndex:
        painter.setPen(Qt::gray);
        // Gives three lines, at y 3, 7 and 11.
        for (int y = 3; y <= 11; y += 4)
            painter.drawLine(0, y, 7, y);
        painter.setBrush(QColor(0, 128, 128));
        painter.setPen(Qt::black);
        painter.drawRect(9, 4, 6, 6);
        break;
    case sheetImageConstraint:
        painter.setPen(Qt::gray);
        // Gives lines at y 2, 5, 8 and 11. The bar drawn afterwards covers y 7 to 9 and so hides
        // the third one, which is why it must come after the loop.
        for (int y = 2; y <= 12; y += 3)
            painter.drawLine(1, y, 14, y);
        painter.fillRect(1, 7, 14, 3, QColor(0, 0, 160));
        break;
    case sheetImageForeignKey:
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 255, 160));
        painter.drawRect(0, 0, 5, 5);
        painter.drawRect(10, 0, 5, 5);
        painter.drawRect(5, 9, 5, 5);
        painter.drawLine(3, 5, 7, 9);
        painter.drawLine(12, 5, 8, 9);
        break;
    case sheetImageIndexColumn:
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(1, 1, 13, 12);
        painter.fillRect(2, 2, 12, 2, QColor(0, 0, 160));
        painter.drawLine(3, 7, 12, 7);
        painter.drawLine(3, 10, 12, 10);
        break;
    case sheetImageUser:
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 200, 150));
        painter.drawEllipse(5, 1, 6, 6);
        painter.setBrush(QColor(0, 0, 200));
        painter.drawRect(4, 8, 8, 6);
        break;
    case sheetImagePublic:
        painter.setPen(Qt::black);
        painter.setBrush(QColor(255, 200, 150));
        painter.drawEllipse(1, 1, 5, 5);
        painter.drawEllipse(9, 1, 5, 5);
        painter.setBrush(QColor(0, 128, 0));
        painter.drawRect(0, 8, 6, 6);
        painter.drawRect(9, 8, 6, 6);
        break;
    case sheetImageReferringKey:
        painter.setPen(QPen(QColor(160, 120, 0), 2));
        painter.drawEllipse(1, 4, 6, 6);
        painter.drawLine(7, 7, 15, 7);
        painter.drawLine(12, 7, 12, 11);
        painter.drawLine(14, 7, 14, 10);
        break;
    default:
        break;
    }
    return QIcon(pixmap);
}

// The page of a command's choice, or General.
CPropertyPage* PageOf(CSchemaPropertiesSheet& sheet, SchemaSheetPage page)
{
    // General shares the default label, so a value without a case of its own still gives a page
    // and the result is never null.
    switch (page)
    {
    case SchemaSheetPage::ConnectionString:
        return &sheet.m_pageConnectString;
    case SchemaSheetPage::Relationships:
        return &sheet.m_pageRelationships;
    case SchemaSheetPage::Indexes:
        return &sheet.m_pageIndexes;
    case SchemaSheetPage::Constraints:
        return &sheet.m_pageConstraints;
    case SchemaSheetPage::TablePermissions:
        return &sheet.m_pageTablePerm;
    case SchemaSheetPage::ColumnPermissions:
        return &sheet.m_pageColumnPerm;
    case SchemaSheetPage::General:
    default:
        return &sheet.m_pageGeneral;
    }
}
} // namespace

// An image's place in the list equals its SchemaSheetImage value, because the loop starts at 0 and
// appends in order. An image added after the last one must also move the loop's upper bound, or
// its index would lie past the end of the list.
QList<QIcon> MakeSchemaSheetImages()
{
    QList<QIcon> images;
    for (int i = sheetImageCross; i <= sheetImageReferringKey; ++i)
        images.append(DrawImage(i));
    return images;
}

void RevealSchemaPropertiesSheet(CSchemaPropertiesSheet* pSheet)
{
    if (!pSheet)
        return;
    pSheet->setEnabled(true);
    pSheet->show();
    // repaint draws at once, where update would wait for the event loop; the sheet is thus painted
    // before the caller goes on.
    pSheet->repaint();
}

CSchemaPropertiesSheet::CSchemaPropertiesSheet(QWidget* parent)
    : CPropertySheet(QString::fromLatin1(kProductTitle), parent)
{
    // General goes in first and keeps index 0. RemoveExtraPages removes from index 1 on, and
    // ShowSchemaPropertiesSheetPage falls back to index 0, so both depend on this.
    AddPage(&m_pageGeneral);
}

CSchemaPropertiesSheet::~CSchemaPropertiesSheet()
{
    // The pages' windows and the sheet's list of them go before the pages,
    // which are members and so end first.
    RemoveExtraPages();
    // RemoveExtraPages stops at General; this loop takes that last page off too.
    while (GetPageCount() > 0)
        RemovePage(0);
}

BOOL CSchemaPropertiesSheet::CreateModeless(QWidget* /*parent*/)
{
    CWaitCursor wait;
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setModal(false);
    GetCancelButton()->setText(QStringLiteral("Close"));
    GetCancelButton()->setEnabled(true);
    GetCancelButton()->show();
    resize(560, 360);
    move(0, 0);
    // Built once and kept for later showings. The list pages hold the address of m_imageList
    // rather than a copy, so the list has to stay in this member.
    if (m_imageList.isEmpty())
        m_imageList = MakeSchemaSheetImages();
    return TRUE;
}

// A kind that passes none of the tests adds nothing, which leaves General alone. The pages must
// not be on the sheet already, since nothing here checks for that.
void CSchemaPropertiesSheet::AddPagesForKind(int nKind)
{
    std::vector<CPropertyPage*> pages;
    if (nKind == kindRoot)
        pages = {&m_pageConnectString};
    else if (IsTableLikeKind(nKind))
        pages = {&m_pageRelationships, &m_pageIndexes, &m_pageConstraints, &m_pageTablePerm};
    else if (IsViewKind(nKind))
        pages = {&m_pageIndexes, &m_pageTablePerm};
    else if (IsTableColumnKind(nKind))
        pages = {&m_pageColumnPerm};
    for (CPropertyPage* page : pages)
    {
        // A page that is not a CSchemaListPage is added as it is. The image pointer is set only
        // while it is null, so later showings leave it alone.
        if (auto* listPage = dynamic_cast<CSchemaListPage*>(page);
            listPage && !listPage->m_pImageList)
            listPage->m_pImageList = &m_imageList;
        AddPage(page);
    }
}

// Returns FALSE for a null view, a view without a host or a caught exception. It only hands over
// inputs and does not show the sheet; that is left to RevealSchemaPropertiesSheet.
BOOL CSchemaPropertiesSheet::PrepareForSelection(CSchemaView* pView)
{
    try
    {
        CExplorerHost* host = pView ? pView->GetExplorerHost() : nullptr;
        if (!host)
            return FALSE;
        // Connects only when the view changes. Connecting at each showing would pile up handlers
        // for the same explorer, and OnClose could run several times when it goes. After a view is
        // destroyed the QPointer is null, so a new view at the same address still counts as a
        // change.
        if (m_pSourceView != pView)
        {
            if (m_pSourceView)
                disconnect(m_pSourceView, nullptr, this, nullptr);
            m_pSourceView = pView;
            // The sheet shows nothing of an explorer that has gone.
            connect(pView, &QObject::destroyed, this,
                    [this]
                    {
                        // A sheet that is hidden and holds only General has nothing to undo, so
                        // the signal must not make it enable the main window or touch the
                        // activation.
                        if (isVisible() || GetPageCount() > 1)
                            OnClose();
                    });
        }
        const HTREEITEM hItem = pView->GetSelectedItem();
        const int nKind = hItem ? pView->GetItemKind(hItem) : -1;
        AddPagesForKind(nKind);
        QString caption;
        // The root returns before the common caption step further down, so its title stays plain
        // "Connection Properties" without the value of General's first row.
        if (nKind == kindRoot)
        {
            caption = QStringLiteral("Connection Properties");
            m_pageGeneral.Fill(pView, kindRoot, nullptr, nullptr);
            m_pageConnectString.m_strConnectionString =
                ReadConnectionPropertiesFacts(*pView).strMaskedConnectionString;
            setWindowTitle(caption);
            return TRUE;
        }
        caption = QStringLiteral("Object Properties");
        const QString userId = host->GetExplorerFacts().caption.user;
        // The record and the connection come from the source view and its host, so the page may
        // use them only during this showing; RemoveExtraPages calls ReleaseInputs to drop them.
        const auto setInputs = [&](CSchemaListPage& page, const CSchemaObjectInfo* object)
        {
            page.m_pObjectInfo = object;
            page.m_pConnection = host->GetConnection();
            page.m_pSchemaView = pView;
        };
        if (IsObjectKind(nKind))
        {
            if (const CSchemaObjectInfo* object = pView->GetObjectInfo(hItem))
            {
                m_pageGeneral.Fill(pView, nKind, object, nullptr);
                // The tests here and for columns below mirror those in AddPagesForKind. A page
                // added there for a kind needs its inputs set here for the same kind, or it would
                // come up without object and connection.
                if (IsTableLikeKind(nKind))
                {
                    setInputs(m_pageRelationships, object);
                    setInputs(m_pageConstraints, object);
                }
                if (IsTableLikeKind(nKind) || IsViewKind(nKind))
                {
                    setInputs(m_pageIndexes, object);
                    setInputs(m_pageTablePerm, object);
                    m_pageTablePerm.m_strUserId = userId;
                }
            }
        }
        else if (IsColumnLikeKind(nKind))
        {
            // A column's table or procedure is its parent item in the tree. Both records are
            // needed: General qualifies the column's name with the parent, and the permissions
            // page takes both.
            const CSchemaObjectInfo* table = pView->GetObjectInfo(pView->GetParentItem(hItem));
            const CSchemaColumnInfo* column = pView->GetColumnInfo(hItem);
            if (table && column)
            {
                m_pageGeneral.Fill(pView, nKind, table, column);
                if (IsTableColumnKind(nKind))
                {
                    setInputs(m_pageColumnPerm, table);
                    m_pageColumnPerm.m_pColumnInfo = column;
                    m_pageColumnPerm.m_strUserId = userId;
                }
            }
        }
        else if (nKind >= kindTablesFolder && nKind <= kindTempTablesFolderSortedDesc &&
                 nKind != kindNotCapable)
        {
            // A folder has no record, so General gets null for both and works from the kind alone.
            caption = QStringLiteral("Properties");
            m_pageGeneral.Fill(pView, nKind, nullptr, nullptr);
        }
        // Reads back what Fill has just put in row 0, so this must come after it. For the tables
        // folder, row 0 shows "Tables" and the title becomes "Tables - Properties".
        if (nKind != kindNotCapable && nKind >= kindRoot && nKind <= kindTempTablesFolderSortedDesc)
            caption = m_pageGeneral.GetValueText(0) + QStringLiteral(" - ") + caption;
        setWindowTitle(caption);
        return TRUE;
    }
    catch (...)
    {
        // The caller enables the main window again; the sheet stays hidden.
        return FALSE;
    }
}

void CSchemaPropertiesSheet::RemoveExtraPages()
{
    while (GetPageCount() > 1)
    {
        // Takes index 1 each time, because the pages behind a removed one move down. A view's
        // sheet with General, Indexes and Table Permissions needs two passes. Each list page is
        // cleared before it leaves the sheet; the connection string page has no branch and is just
        // removed.
        CPropertyPage* page = GetPage(1);
        if (page == &m_pageRelationships)
            m_pageRelationships.ClearData();
        else if (page == &m_pageIndexes)
            m_pageIndexes.ClearData();
        else if (page == &m_pageConstraints)
            m_pageConstraints.ClearData();
        else if (page == &m_pageTablePerm)
            m_pageTablePerm.ClearList();
        else if (page == &m_pageColumnPerm)
            m_pageColumnPerm.ClearList();
        RemovePage(1);
    }
    // A hidden sheet keeps no connection or record of the window that
    // filled it: that window may close before the next showing.
    for (CSchemaListPage* page : std::initializer_list<CSchemaListPage*>{
             &m_pageRelationships, &m_pageIndexes, &m_pageConstraints, &m_pageTablePerm,
             &m_pageColumnPerm})
        page->ReleaseInputs();
    // PrepareForSelection sets the column record outside setInputs, so it is dropped separately
    // here.
    m_pageColumnPerm.m_pColumnInfo = nullptr;
}

// The common end for Esc, Ctrl+Break, the close box, reject and the loss of the source explorer. A
// second call finds no extra pages and no keeper, and in effect only enables the main window
// again.
void CSchemaPropertiesSheet::OnClose()
{
    // Hidden first, so that no page comes to the front (and loads) while
    // the others are removed.
    hide();
    RemoveExtraPages();
    // Must come before Restore: a disabled window cannot take the focus back.
    if (QWidget* main = parentWidget())
        main->setEnabled(true);
    if (m_pActivation)
        m_pActivation->Restore();
    // Dropped after one use, so that a later close does not move the activation to a place kept
    // for an earlier showing.
    m_pActivation.reset();
}

// Takes ownership. A keeper still held from before is replaced without its Restore being called.
void CSchemaPropertiesSheet::KeepActivation(std::unique_ptr<ui::ActivationKeeper> pActivation)
{
    m_pActivation = std::move(pActivation);
}

void CSchemaPropertiesSheet::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Break can arrive as Key_Cancel or as Pause with Ctrl held, so both forms are tested.
    // Pause without Ctrl goes on to the base class.
    const bool bBreak =
        event->key() == Qt::Key_Cancel ||
        (event->key() == Qt::Key_Pause && (event->modifiers() & Qt::ControlModifier));
    if (event->key() == Qt::Key_Escape || bBreak)
    {
        OnClose();
        event->accept();
        return;
    }
    CPropertySheet::keyPressEvent(event);
}

void CSchemaPropertiesSheet::closeEvent(QCloseEvent* event)
{
    // Closing only hides: the sheet lives as long as the main window.
    OnClose();
    event->ignore();
}

// QDialog's own reject would only hide the sheet, leaving the main window disabled and the extra
// pages in place.
void CSchemaPropertiesSheet::reject()
{
    OnClose();
}

// Call it after PrepareForSelection, which decides the pages present and sets their inputs. Asking
// for Relationships on a view brings up General, since AddPagesForKind gives views only Indexes
// and Table Permissions.
void ShowSchemaPropertiesSheetPage(CSchemaPropertiesSheet& sheet, SchemaSheetPage page)
{
    CPropertyPage* wanted = PageOf(sheet, page);
    if (sheet.GetPageIndex(wanted) >= 0)
        sheet.SetActivePage(wanted);
    else
        sheet.SetActivePage(0);
}
