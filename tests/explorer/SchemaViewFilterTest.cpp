// The object filter on a window connected to SQLite through ODBC: a filter
// kept in the application's state reaches a new tree (folder text and
// contents as the user opens the folder), a filter stored in the view
// filters the folder's refresh, and a folder without filter shows every
// object under its plain text again.
#include "explorer/ObjectFilter.h"
#include "explorer/ObjectFilterSettingsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "querywindow/ConnectionCaption.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>

#include <memory>

using namespace explorertest;

namespace
{
// The names separate the ways of matching "order": ORDER_ITEMS differs in case, orders and reorder
// hold it only as part of a word, "semi;order" holds it as a word behind the list separator, and
// customer lacks it. The view order_view shows whether a filter on tables leaks into the Views
// folder.
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE ORDER_ITEMS (id INTEGER)"),
    QStringLiteral("CREATE TABLE orders (id INTEGER)"),
    QStringLiteral("CREATE TABLE reorder (id INTEGER)"),
    QStringLiteral("CREATE TABLE customer (id INTEGER)"),
    QStringLiteral("CREATE TABLE \"semi;order\" (id INTEGER)"),
    QStringLiteral("CREATE VIEW order_view AS SELECT id FROM orders"),
};

class SchemaViewFilterTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerFilter", kSetup));
    }

    // Looks among the root's direct children by kind, because the text of a filtered folder
    // changes to "Tables (filtered)". Gives a null handle when no child has the kind.
    HTREEITEM FolderOfKind(int nKind) const
    {
        for (HTREEITEM h = view->GetChildItem(view->GetRootItem()); h;
             h = view->GetNextSiblingItem(h))
            if (view->GetItemKind(h) == nKind)
                return h;
        return HTREEITEM();
    }

    // Selects the node, builds its popup and triggers the first enabled item with exactly this
    // text, mnemonic '&' included. The popup lives until the method returns, so the action stays
    // valid while the events it causes are handled. A disabled item counts as missing and fails
    // the test.
    void RunMenuCommand(HTREEITEM hItem, const QString& text)
    {
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        const std::unique_ptr<QMenu> menu(view->GetContextMenu());
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isEnabled())
            {
                action->trigger();
                testsupport::SettleEvents();
                return;
            }
        FAIL() << "no enabled menu item " << text.toStdString();
    }

    // The Filter submenu's item of the selected folder's popup; null when
    // there is none.
    QAction* FilterItem(HTREEITEM hItem, const QString& text, std::unique_ptr<QMenu>& menu)
    {
        view->SelectItem(hItem);
        window->ActivateExplorerPane();
        // The caller holds the popup because the returned action belongs to it. A further call
        // with the same pointer destroys the previous popup, and actions taken from that one must
        // not be used afterwards.
        menu.reset(view->GetContextMenu());
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == QLatin1String("F&ilter"))
                for (QAction* item : action->menu()->actions())
                    if (item->text() == text)
                        return item;
        return nullptr;
    }
};

TEST_F(SchemaViewFilterTest, FilterKeptByTheApplicationFiltersTheFolderOfANewTree)
{
    QString nameKey;
    QString schemaKey;
    // The keys are made from the folder kind and the connection's caption facts, so the test
    // stores the filter under the strings that belong to this window's connection.
    GetObjectFilterKeys(kindTablesFolder, GetConnectionCaptionFacts(*window), nameKey, schemaKey);
    // Contains ORDER as a whole word, case folded.
    app.m_stateValues[nameKey] =
        FormatObjectFilterString({filterContains, false, true, QStringLiteral("order")});
    // A default filter has no text and so restricts nothing; only the name half works in this
    // test.
    app.m_stateValues[schemaKey] = FormatObjectFilterString({});
    // The state has to be filled before the tree is built anew. Folder handles are looked up after
    // this call, since those of the old tree no longer count.
    view->ResetTree();

    const HTREEITEM tables = FolderOfKind(kindTablesFolder);
    ASSERT_TRUE(tables);
    // The mark is there before the folder is opened, so it comes from the stored filter and not
    // from the loaded contents.
    EXPECT_EQ(view->GetItemText(tables), QStringLiteral("Tables (filtered)"));
    EXPECT_EQ(view->GetItemText(FolderOfKind(kindViewsFolder)), QStringLiteral("Views"));
    ASSERT_TRUE(OpenByKey(view, tables));
    // '_' and ';' end a word, so ORDER_ITEMS and "semi;order" contain the whole word. In orders
    // and reorder it is only part of a longer word.
    EXPECT_EQ(ChildTexts(view, tables), Texts({"ORDER_ITEMS", "semi;order"}));
    // Hidden tables get no record either: two of the five are kept.
    EXPECT_EQ(view->m_tables.size(), 2u);
    // The view took the application's strings into its own map.
    QString name;
    QString schema;
    view->GetFolderFilter(kindTablesFolder, name, schema);
    EXPECT_EQ(name, app.m_stateValues[nameKey]);
    // Another folder is not filtered.
    const HTREEITEM views = FolderOfKind(kindViewsFolder);
    ASSERT_TRUE(OpenByKey(view, views));
    EXPECT_EQ(ChildTexts(view, views), Texts({"order_view"}));
}

TEST_F(SchemaViewFilterTest, RefreshAppliesTheStoredFilterAndItsFolderText)
{
    const HTREEITEM tables = FolderOfKind(kindTablesFolder);
    ASSERT_TRUE(OpenByKey(view, tables));
    // All five tables are loaded without a filter first, so what the cases below miss has been
    // taken away by the refresh.
    ASSERT_EQ(ChildTexts(view, tables).size(), 5u);

    struct Case
    {
        ObjectFilterString name;
        ObjectFilterString schema;
        std::vector<QString> expected;
        const char* folderText;
    };
    // The two flags are match case and whole word. "ORDERS; customer" is a list: it is split at
    // ';', the blank is dropped and case is ignored, which gives orders and customer. With match
    // case on, "order" no longer finds ORDER_ITEMS. "Does not contain ORDER" without match case
    // leaves customer alone.
    const Case cases[] = {
        {{filterEquals, false, false, QStringLiteral("ORDERS; customer")},
         {},
         Texts({"customer", "orders"}),
         "Tables (filtered)"},
        {{filterContains, true, false, QStringLiteral("order")},
         {},
         Texts({"orders", "reorder", "semi;order"}),
         "Tables (filtered)"},
        {{filterDoesNotContain, false, false, QStringLiteral("ORDER")},
         {},
         Texts({"customer"}),
         "Tables (filtered)"},
        // SQLite gives no schema: a schema filter lets nothing through,
        // but a schema that does not contain "main" is every schema here.
        {{}, {filterContains, false, false, QStringLiteral("main")}, {}, "Tables (filtered)"},
        {{},
         {filterDoesNotContain, false, false, QStringLiteral("main")},
         Texts({"customer", "ORDER_ITEMS", "orders", "reorder", "semi;order"}),
         "Tables (filtered)"},
        // No text in either half: no filter.
        {{filterEquals, true, true, QString()},
         {},
         Texts({"customer", "ORDER_ITEMS", "orders", "reorder", "semi;order"}),
         "Tables"},
    };
    for (const Case& c : cases)
    {
        // Name and schema are both replaced on each turn, so no case inherits a filter from the
        // one before. The folder's handle stays valid across the refreshes.
        view->StoreObjectFilter(kindTablesFolder, c.name, c.schema);
        RunMenuCommand(tables, QStringLiteral("Refres&h"));
        std::vector<QString> texts = ChildTexts(view, tables);
        if (c.expected.empty())
        {
            // Only the leaf that stands for no object.
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(view->GetItemKind(view->GetChildItem(tables)), kindNoData);
        }
        else
            EXPECT_EQ(texts, c.expected) << c.name.text.toStdString();
        // The last case follows filtered ones, so it also shows that the mark is taken off the
        // text again.
        EXPECT_EQ(view->GetItemText(tables), QLatin1String(c.folderText));
        // The <No Data> leaf has no record: where nothing passes the filter, the tree has one
        // child but m_tables is empty.
        EXPECT_EQ(view->m_tables.size(), c.expected.size());
        // The application keeps it for the next window of this connection.
        QString nameKey;
        QString schemaKey;
        GetObjectFilterKeys(kindTablesFolder, GetConnectionCaptionFacts(*window), nameKey,
                            schemaKey);
        // The formatted strings are compared, so operator and flags must be kept along with the
        // text.
        EXPECT_EQ(app.m_stateValues[nameKey], FormatObjectFilterString(c.name));
        EXPECT_EQ(app.m_stateValues[schemaKey], FormatObjectFilterString(c.schema));
    }
}
TEST_F(SchemaViewFilterTest, SettingsDialogStoresTheFilterAndRemoveTakesItAway)
{
    const HTREEITEM tables = FolderOfKind(kindTablesFolder);
    std::unique_ptr<QMenu> menu;
    QAction* remove = FilterItem(tables, QStringLiteral("&Remove"), menu);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled()); // nothing to remove yet

    QString caption;
    // Starts as true, so the check after the dialog passes only if the answerer ran and saw the
    // box disabled.
    bool bWordEnabledWithEquals = true;
    // Has to be in place before Settings is triggered, because the modal dialog is answered from
    // within that call. The lambda writes to the locals above, which therefore must outlive it.
    testsupport::ModalAnswererScope answering(
        [&](const ui::ModalRequest& request)
        {
            // Any other modal request is cancelled, which leaves caption empty and makes the check
            // on it fail.
            auto* dialog = dynamic_cast<CObjectFilterSettingsDlg*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            caption = request.caption;
            auto* op = qobject_cast<QComboBox*>(dialog->Control(1117));
            op->setCurrentIndex(filterEquals);
            // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so
            // the signal is sent by hand to let the dialog react.
            emit op->activated(filterEquals);
            bWordEnabledWithEquals = dialog->Control(1146)->isEnabled();
            // Back to an operator that allows whole words before the box is ticked; with Equals it
            // is disabled.
            op->setCurrentIndex(filterContains);
            emit op->activated(filterContains);
            qobject_cast<QComboBox*>(dialog->Control(1120))
                ->setCurrentText(QStringLiteral("order"));
            qobject_cast<QCheckBox*>(dialog->Control(1146))->setChecked(true);
            // "*" in the schema box means no schema filter.
            qobject_cast<QComboBox*>(dialog->Control(1118))->setCurrentText(QStringLiteral("*"));
            return IDOK;
        });
    // This replaces the popup held in menu, so the remove pointer from above is dead from here on
    // and is fetched again further down.
    QAction* settings = FilterItem(tables, QStringLiteral("Sett&ings..."), menu);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isEnabled());
    settings->trigger();
    testsupport::SettleEvents();
    answering.Restore();

    EXPECT_EQ(caption, QStringLiteral("Tables - Object Explorer Filter Settings"));
    EXPECT_FALSE(bWordEnabledWithEquals);
    EXPECT_EQ(view->GetItemText(tables), QStringLiteral("Tables (filtered)"));
    // The test never opened the folder itself, so accepting the dialog must have loaded and
    // expanded it.
    EXPECT_TRUE(view->GetItemState(tables, TVIS_EXPANDED));
    EXPECT_EQ(ChildTexts(view, tables), Texts({"ORDER_ITEMS", "semi;order"}));
    QString name;
    QString schema;
    view->GetFolderFilter(kindTablesFolder, name, schema);
    EXPECT_EQ(ReadObjectFilterString(name),
              (ObjectFilterString{filterContains, false, true, QStringLiteral("order")}));
    EXPECT_EQ(ObjectFilterText(schema), QString());
    // The text typed into the name box is also kept in the profile, as entry 0 of the filter
    // strings.
    EXPECT_EQ(GetProfileString(QStringLiteral("Object Explorer\\Filter Strings"),
                               QStringLiteral("Name_Filter_String_0")),
              QStringLiteral("order"));

    remove = FilterItem(tables, QStringLiteral("&Remove"), menu);
    ASSERT_NE(remove, nullptr);
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    testsupport::SettleEvents();
    EXPECT_EQ(view->GetItemText(tables), QStringLiteral("Tables"));
    EXPECT_EQ(ChildTexts(view, tables).size(), 5u);
    view->GetFolderFilter(kindTablesFolder, name, schema);
    // The operator stays; text and flags go.
    EXPECT_EQ(ReadObjectFilterString(name), (ObjectFilterString{filterContains, false, false, {}}));
}
} // namespace
