#include "explorer/SchemaViewProperties.h"

#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>

namespace
{
// A property's display text; empty when the provider has none.
QString PropertyText(const ADODB::PropertiesPtr& properties, const char* name)
{
    try
    {
        if (!properties)
            return QString();
        const ADODB::PropertyPtr property = properties->Item(QString::fromLatin1(name));
        return property ? VariantToText(property->Value()) : QString();
    }
    catch (...)
    {
        // A provider without the property shows an empty part.
        return QString();
    }
}
} // namespace

std::vector<std::pair<UINT, SchemaSheetPage>> SchemaPropertiesCommands()
{
    return {{ID_EXPLORER_PROPERTIES, SchemaSheetPage::General},
            {ID_EXPLORER_CONNECTION_STRING, SchemaSheetPage::ConnectionString},
            {ID_EXPLORER_RELATIONSHIPS, SchemaSheetPage::Relationships},
            {ID_EXPLORER_INDEXES, SchemaSheetPage::Indexes},
            {ID_EXPLORER_CONSTRAINTS, SchemaSheetPage::Constraints},
            {ID_EXPLORER_TABLE_PERMISSIONS, SchemaSheetPage::TablePermissions},
            {ID_EXPLORER_COLUMN_PERMISSIONS, SchemaSheetPage::ColumnPermissions}};
}

BOOL CanShowSchemaProperties(const CSchemaView& view)
{
    CExplorerHost* host = view.GetExplorerHost();
    if (!host || !host->IsWindowConnected() || !host->IsExplorerVisible())
        return FALSE;
    const int nKind = view.GetItemKind(view.GetSelectedItem());
    if (nKind < 0 || IsNoDataKind(nKind))
        return FALSE;
    const bool bRowsNode = IsTableLikeKind(nKind) || IsViewKind(nKind) || IsTableColumnKind(nKind);
    if (bRowsNode && host->IsRunning())
        return FALSE;
    if (IsColumnLikeKind(nKind) && view.GetSelectedCount() != 1)
        return FALSE;
    return TRUE;
}

QWidget* SchemaPropertiesSheetOwner(const CSchemaView& view)
{
    CExplorerHost* host = view.GetExplorerHost();
    QWidget* main = host ? host->GetProgramWindow() : nullptr;
    return main ? main : view.window();
}

CSchemaPropertiesSheet* FindSchemaPropertiesSheet(QWidget* owner)
{
    return owner ? owner->findChild<CSchemaPropertiesSheet*>(QString(), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

ConnectionPropertiesFacts ReadConnectionPropertiesFacts(const CSchemaView& view)
{
    ConnectionPropertiesFacts facts;
    CExplorerHost* host = view.GetExplorerHost();
    if (!host)
        return facts;
    const ExplorerFacts window = host->GetExplorerFacts();
    facts.strUserId = window.caption.user;
    facts.strDataSourceName = window.caption.dataSource;
    facts.strFileDsn = GetDsnFromConnectionString(window.strConnectionString, false);
    facts.strServerName = window.caption.server;
    facts.strDbmsDisplayName = window.caption.dbms;
    facts.strDbmsVersion = window.caption.version;
    QString stripped;
    QString password;
    SplitConnectionStringPassword(window.strConnectionString, facts.strMaskedConnectionString,
                                  stripped, password);
    ADODB::PropertiesPtr properties;
    try
    {
        if (const ADODB::ConnectionPtr connection = host->GetConnection())
            properties = connection->Properties();
    }
    catch (...)
    {
        // A connection without properties leaves the provider and driver rows empty.
    }
    facts.strProviderName = PropertyText(properties, "Provider Name");
    facts.strProviderVersion = PropertyText(properties, "Provider Version");
    facts.strDriverName = PropertyText(properties, "Driver Name");
    facts.strDriverVersion = PropertyText(properties, "Driver Version");
    return facts;
}

void ShowSchemaPropertiesSheet(CSchemaView& view, SchemaSheetPage page)
{
    if (!view.GetExplorerHost())
        return;
    CWaitCursor wait;
    QWidget* owner = SchemaPropertiesSheetOwner(view);
    CSchemaPropertiesSheet* sheet = FindSchemaPropertiesSheet(owner);
    // Where the user is, before making the sheet moves the focus.
    std::unique_ptr<ui::ActivationKeeper> activation;
    if (!sheet || !sheet->isVisible())
        activation = std::make_unique<ui::ActivationKeeper>();
    if (!sheet)
    {
        const QPointer<QWidget> userFocus = QApplication::focusWidget();
        sheet = new CSchemaPropertiesSheet(owner);
        if (!sheet->CreateModeless(owner))
        {
            delete sheet;
            sheet = nullptr;
        }
        // The main window's focus is that of its active query window, in
        // the pane the user was in: taken by the main window itself, it
        // would pass on to its first child, another window, when the main
        // window is disabled below.
        if (userFocus && owner && owner->isAncestorOf(userFocus))
            userFocus->setFocus(Qt::OtherFocusReason);
        else if (owner)
            owner->setFocus();
    }
    if (!sheet)
        return;
    // Centred over the main window on every request.
    QRect over = owner ? owner->frameGeometry() : QRect();
    if (!over.isValid() && view.screen())
        over = view.screen()->availableGeometry();
    if (over.isValid())
        sheet->move(over.center() - QPoint(sheet->width() / 2, sheet->height() / 2));
    if (sheet->isVisible())
        return;
    try
    {
        // While the sheet shows, the main window takes no input.
        sheet->KeepActivation(std::move(activation));
        if (owner)
            owner->setEnabled(false);
        sheet->PrepareForSelection(&view);
        ShowSchemaPropertiesSheetPage(*sheet, page);
        sheet->setEnabled(true);
        sheet->show();
        sheet->repaint();
        ShowSchemaPropertiesSheetPage(*sheet, page);
    }
    catch (...)
    {
        // A failure leaves the main window usable; the pages reported their
        // own load errors already.
        if (owner)
            owner->setEnabled(true);
    }
}
