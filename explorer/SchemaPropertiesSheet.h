// CSchemaPropertiesSheet: the program's one property sheet of the node
// selected in a query window's object explorer: the connection (root), a
// table, view, procedure, synonym or column, or a folder. The first
// explorer that needs it makes it (CSchemaView::ShowPropertiesSheet); the
// main window keeps it through the explorer's host and owns its window, so
// it goes with the main window.
//
// The sheet behaves as a modal dialog without being one: while it is shown
// the main window is disabled, so neither the selection nor the window that
// filled it can change; closing it (Close, the caption's close box, Esc or
// Ctrl+Break) only hides it, enables the main window and removes every page
// but General. The pages of the node's kind are added when it is filled and
// each loads its data the first time its tab is opened during a showing:
// a page never opened reads nothing. When the explorer that filled it goes
// while it is shown, it closes as well.
//
// UI thread only. Filling catches its own failures; a page reports its own
// load errors.
#pragma once

#include "explorer/ConnectStringPage.h"
#include "explorer/ConstraintsPage.h"
#include "explorer/IndexesKeysPage.h"
#include "explorer/PermPage.h"
#include "explorer/RelationshipsPage.h"
#include "explorer/SchemaPropertyPage.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PropertySheet.h"

#include <QIcon>
#include <QList>
#include <QPointer>

#include <memory>

class CSchemaView;

// The page an explorer command brings to the front.
enum class SchemaSheetPage
{
    General,
    ConnectionString,
    Relationships,
    Indexes,
    Constraints,
    TablePermissions,
    ColumnPermissions
};

// The sheet's images, by index.
enum SchemaSheetImage : int
{
    sheetImageCross = 0,
    sheetImageError = 1,
    sheetImageIndex = 2,
    sheetImageConstraint = 3,
    sheetImageForeignKey = 4,
    sheetImageIndexColumn = 5,
    sheetImageUser = 6,
    sheetImagePublic = 7,
    sheetImageReferringKey = 8
};

class CSchemaPropertiesSheet : public CPropertySheet
{
    Q_OBJECT
public:
    explicit CSchemaPropertiesSheet(QWidget* parent);
    ~CSchemaPropertiesSheet() override;

    // Prepares the hidden window: the "Close" button, the images.
    BOOL CreateModeless(QWidget* parent);
    // Fills the sheet for the node selected in the view; FALSE when a
    // failure was caught.
    BOOL PrepareForSelection(CSchemaView* pView);
    void AddPagesForKind(int nKind);
    // Clears and removes every page but General, and drops what the pages
    // held of the window that filled them.
    void RemoveExtraPages();
    // Hides the sheet and enables the main window.
    void OnClose();
    // Keeps where the user was before the sheet came up, to give the
    // activation back there when the sheet closes (the main window is
    // disabled while the sheet shows, which moves the focus away).
    void KeepActivation(std::unique_ptr<ui::ActivationKeeper> pActivation);

    CSchemaPropertyPage m_pageGeneral;
    CConnectStringPage m_pageConnectString;
    CRelationshipsPage m_pageRelationships;
    CIndexesKeysPage m_pageIndexes;
    CConstraintsPage m_pageConstraints;
    CTablePermPage m_pageTablePerm;
    CColumnPermPage m_pageColumnPerm;
    QList<QIcon> m_imageList;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The explorer that filled the sheet last.
    QPointer<CSchemaView> m_pSourceView;
    std::unique_ptr<ui::ActivationKeeper> m_pActivation;
};

// The nine images of the sheet's lists and name selectors.
QList<QIcon> MakeSchemaSheetImages();

// Activates the page, or General when the sheet does not hold it.
void ShowSchemaPropertiesSheetPage(CSchemaPropertiesSheet& sheet, SchemaSheetPage page);

// Enables, shows and repaints the sheet, so that a page's error box stands
// over a visible sheet; nothing for a null sheet.
void RevealSchemaPropertiesSheet(CSchemaPropertiesSheet* pSheet);
