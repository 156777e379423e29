// Whether the explorer offers procedure definitions is learnt from the
// procedures the folder shows: a provider that gives the definition of a
// procedure the object filter hides enables nothing, and among the shown
// ones a procedure counts as having a definition from the first one, in
// the provider's order, that came with it. The provider is scripted; the
// user opens the folder and the procedure's popup.
#include "explorer/ObjectFilter.h"
#include "explorer/SchemaNodeKind.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Commands.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/FakeExplorerHost.h"
#include "tests/explorer/ScriptedRowsets.h"

#include <QAction>
#include <QMenu>

using namespace explorertest;
using scripted::Null;
using scripted::Rows;
using scripted::T;

namespace
{
class SchemaViewProcedureDefinitionTest : public FakeHostExplorerTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("ProcDefinition", {}));
        host.connection->Close();
        connection = std::make_shared<scripted::ScriptedRowsetsConnection>();
        ASSERT_NO_THROW(connection->Open(fixture->ConnectionString()));
        host.connection = connection;
        host.facts.bStoredProcedures = true;
        host.facts.bCanShowProcedureDefinition = false;
        // In the provider's order: a definition for the first and the
        // third procedure only.
        connection->m_answers[ADODB::adSchemaProcedures] =
            Rows({"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PROCEDURE_TYPE",
                  "PROCEDURE_DEFINITION"},
                 {{Null(), Null(), T("z_hidden"), _variant_t(short(2)), T("BEGIN hidden END")},
                  {Null(), Null(), T("b_plain"), _variant_t(short(2)), Null()},
                  {Null(), Null(), T("c_defined"), _variant_t(short(2)), T("  BEGIN c END ")},
                  {Null(), Null(), T("a_later"), _variant_t(short(2)), T("   ")}});
        ASSERT_NO_FATAL_FAILURE(MakeExplorer());
    }

    // The folder, whose text says it is filtered.
    HTREEITEM Procedures() const
    {
        for (HTREEITEM h = view->GetChildItem(view->GetRootItem()); h;
             h = view->GetNextSiblingItem(h))
            if (view->GetItemKind(h) == kindProceduresFolder)
                return h;
        return HTREEITEM();
    }

    // Filters the procedures folder by name (equal to one of the names),
    // then opens it as the user does.
    void OpenFiltered(const QString& names)
    {
        view->StoreObjectFilter(kindProceduresFolder, {filterEquals, false, false, names}, {});
        view->ResetTree();
        root = view->GetRootItem();
        const HTREEITEM folder = Procedures();
        ASSERT_TRUE(folder);
        ASSERT_EQ(view->GetItemText(folder),
                  QStringLiteral("Packages/Procedures/Functions (filtered)"));
        ASSERT_TRUE(OpenByKey(view, folder));
    }

    // Whether the procedure's popup offers Definition.
    bool DefinitionOffered(const char* name)
    {
        const HTREEITEM hItem = FindChild(view, Procedures(), QString::fromLatin1(name));
        EXPECT_TRUE(hItem) << name;
        if (!hItem)
            return false;
        view->SelectItem(hItem);
        const std::unique_ptr<QMenu> popup(view->GetContextMenu());
        for (QAction* action : popup->actions())
            if (CCommandManager::GetCommandId(action) == ID_EXPLORER_VIEW_DEFINITION)
                return action->isEnabled();
        ADD_FAILURE() << "no Definition item";
        return false;
    }

    bool HasDefinition(const char* name) const
    {
        const CSchemaObjectInfo* record =
            view->GetObjectInfo(FindChild(view, Procedures(), QString::fromLatin1(name)));
        EXPECT_NE(record, nullptr) << name;
        return record && record->m_bHasDefinition;
    }

    std::shared_ptr<scripted::ScriptedRowsetsConnection> connection;
};

TEST_F(SchemaViewProcedureDefinitionTest, AHiddenProceduresDefinitionEnablesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenFiltered(QStringLiteral("b_plain")));
    EXPECT_EQ(ChildTexts(view, Procedures()), Texts({"b_plain"}));
    EXPECT_FALSE(host.facts.bCanShowProcedureDefinition);
    EXPECT_FALSE(DefinitionOffered("b_plain"));
    EXPECT_FALSE(HasDefinition("b_plain"));

    // The folder's Refresh reads it again, with the same answer.
    view->SelectItem(Procedures());
    const std::unique_ptr<QMenu> popup(view->GetContextMenu());
    QAction* refresh = nullptr;
    for (QAction* action : popup->actions())
        if (action->text() == QLatin1String("Refres&h"))
            refresh = action;
    ASSERT_NE(refresh, nullptr);
    ASSERT_TRUE(refresh->isEnabled());
    refresh->trigger();
    WaitForLoad(view);
    EXPECT_EQ(ChildTexts(view, Procedures()), Texts({"b_plain"}));
    EXPECT_FALSE(host.facts.bCanShowProcedureDefinition);
    EXPECT_FALSE(DefinitionOffered("b_plain"));
}

TEST_F(SchemaViewProcedureDefinitionTest, ShownProceduresHaveOneFromTheFirstShownDefinitionOn)
{
    ASSERT_NO_FATAL_FAILURE(OpenFiltered(QStringLiteral("b_plain;c_defined;a_later")));
    EXPECT_EQ(ChildTexts(view, Procedures()), Texts({"a_later", "b_plain", "c_defined"}));
    EXPECT_TRUE(host.facts.bCanShowProcedureDefinition);
    EXPECT_TRUE(DefinitionOffered("b_plain"));
    // By the provider's order, not the tree's: b_plain came before the
    // first definition, a_later after it.
    EXPECT_FALSE(HasDefinition("b_plain"));
    EXPECT_TRUE(HasDefinition("c_defined"));
    EXPECT_TRUE(HasDefinition("a_later"));
}
} // namespace
