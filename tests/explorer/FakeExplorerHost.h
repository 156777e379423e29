// A small host for explorer tests that need a connection and its facts but
// no query window: the test opens the connection, sets the facts and the
// run state, and reads back what the explorer asked of its window (the
// editor's text and selection, runs, commands, status texts, stored find
// options and state values). Its editor is a plain text; runs are only
// recorded. FakeHostExplorerTest is a fixture with an explorer on such a
// host over a SQLite data source of its own. Test main thread only.
#pragma once

#include "common/SchemaObjectInfo.h"
#include "explorer/ExplorerHost.h"
#include "explorer/SchemaView.h"
#include "platform/ado/Ado.h"
#include "tests/explorer/ExplorerOdbcSupport.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace explorertest
{
class FakeExplorerHost : public CExplorerHost
{
public:
    ADODB::ConnectionPtr GetConnection() const override { return connection; }
    ExplorerFacts GetExplorerFacts() const override { return facts; }
    void SetCanShowProcedureDefinition() override { facts.bCanShowProcedureDefinition = true; }

    bool IsWindowConnected() const override { return bConnected; }
    bool IsDisconnected() const override { return !bConnected; }
    bool IsRunning() const override { return bRunning; }
    bool IsCancelPending() const override { return false; }
    bool IsFindInFilesRunning() const override { return false; }
    bool IsExplorerVisible() const override { return true; }

    bool CanRunQuery() override { return bCanRun; }
    void RunQuery() override { runs.push_back(SelectedText()); }
    void CancelRun() override { ++nCancels; }
    void ExecuteAndSave(const QString& name, const QString& title, int nFormat,
                        const QString& sql) override
    {
        saves.push_back({name, title, nFormat, sql});
    }
    bool IsResultsInText() const override { return bResultsInText; }
    void SetResultsInText(bool bText) override { bResultsInText = bText; }
    int GetMaxRecords() const override { return nMaxRecords; }
    void SetMaxRecords(int nRows) override
    {
        nMaxRecords = nRows;
        bMaxRecords = true;
    }
    void SetBatchSeparator(const QString& separator) override
    {
        facts.strBatchSeparator = separator;
    }
    void SetDefinitionColumn(const QString& column) override { strDefinitionColumn = column; }
    void PrepareDefinitionRun(const CSchemaObjectInfo& object, bool bProcedureRowset,
                              bool bFileDatabase) override
    {
        definitionObject = object;
        bProcedureRowsetDefinition = bProcedureRowset;
        bFileDatabaseDefinition = bFileDatabase;
    }
    void RestoreWindow() override {}
    void RefreshCatalogCaption() override {}
    QWidget* GetDialogParent() override { return nullptr; }

    bool HasEditor() const override { return true; }
    long GetEditorTextLength() const override { return static_cast<long>(editorText.size()); }
    void AppendEditorText(const QString& text, int nUnselectedPrefix) override
    {
        editorText += text;
        nSelEnd = static_cast<int>(editorText.size());
        nSelStart = nSelEnd - static_cast<int>(text.size()) + nUnselectedPrefix;
        bModified = true;
    }
    QString SelectedText() const { return editorText.mid(nSelStart, nSelEnd - nSelStart); }

    void SetStatusText(const QString& text) override { statusTexts.push_back(text); }
    void SetStatusPaneText(const QString& text) override { paneTexts.push_back(text); }
    bool ExecuteCommand(UINT nID) override
    {
        commands.push_back(nID);
        return true;
    }
    SchemaFindOptions GetSchemaFindOptions() const override { return findOptions; }
    void StoreSchemaFindOptions(const SchemaFindOptions& options) override
    {
        findOptions = options;
    }
    QFont GetExplorerFont() const override { return explorerFont; }
    void SetExplorerFont(const QFont& font) override { explorerFont = font; }
    void ApplyExplorerFontToAllWindows() override { ++nFontApplications; }
    void AppendOpenConnectionsMenu(QMenu* /*pMenu*/) override {}
    ExplorerSettings GetExplorerSettings() const override { return settings; }
    bool HasStateValues() const override { return !stateValues.empty(); }
    QString GetStateValue(const QString& key) const override
    {
        const auto found = stateValues.find(key);
        return found == stateValues.end() ? QString() : found->second;
    }
    void SetStateValue(const QString& key, const QString& value) override
    {
        stateValues[key] = value;
    }
    bool CheckResources(QString& /*refusal*/) override { return true; }
    QWidget* GetProgramWindow() override { return nullptr; }

    struct Save
    {
        QString name;
        QString title;
        int nFormat;
        QString sql;
    };

    ADODB::ConnectionPtr connection;
    ExplorerFacts facts;
    ExplorerSettings settings;
    bool bConnected = true;
    bool bRunning = false;
    bool bCanRun = true;
    bool bResultsInText = false;
    bool bMaxRecords = false;
    int nMaxRecords = 100;
    int nCancels = 0;
    int nFontApplications = 0;
    QString strDefinitionColumn;
    CSchemaObjectInfo definitionObject;
    bool bProcedureRowsetDefinition = false;
    bool bFileDatabaseDefinition = false;
    QString editorText;
    int nSelStart = 0;
    int nSelEnd = 0;
    bool bModified = false;
    std::vector<QString> runs; // the editor's selection at each run
    std::vector<Save> saves;
    std::vector<QString> statusTexts;
    std::vector<QString> paneTexts;
    std::vector<UINT> commands;
    SchemaFindOptions findOptions;
    QFont explorerFont;
    std::map<QString, QString> stateValues;
};

// An explorer on a fake host, in a widget of its own, built as its window
// builds it: the host is set before the tree is.
struct HostedExplorer
{
    explicit HostedExplorer(FakeExplorerHost& host)
        : parent(std::make_unique<QWidget>()), view(new CSchemaView(parent.get()))
    {
        parent->resize(400, 600);
        view->resize(400, 600);
        view->SetExplorerHost(&host);
        view->OnInitialUpdate();
        parent->show();
    }

    std::unique_ptr<QWidget> parent;
    CSchemaView* view; // a child of parent
};

class FakeHostExplorerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        explorer.reset(); // joins a load still reading through the connection
        if (host.connection)
            host.connection->Close();
    }

    // Makes a SQLite data source from the statements of setupSql (its name
    // prefix and a number, as the driver manager keeps what it read of a
    // name for a while), connects the host to it with the facts of a
    // window on an ODBC data source, and makes the explorer.
    void OpenSqliteExplorer(const char* prefix, const QStringList& setupSql)
    {
        static int s_nSource = 0;
        fixture = std::make_unique<SqliteSource>(
            QString::fromLatin1(prefix) + QStringLiteral("Host") + QString::number(++s_nSource),
            setupSql);
        ASSERT_TRUE(fixture->IsReady()) << fixture->ErrorText().toStdString();
        host.connection = std::make_shared<ADODB::Connection>();
        ASSERT_NO_THROW(host.connection->Open(fixture->ConnectionString()));
        host.facts.strQuotePrefix = QStringLiteral("\"");
        host.facts.strQuoteSuffix = QStringLiteral("\"");
        host.facts.bMsdasqlProvider = true;
        host.facts.caption.dataSource = fixture->ConnectionString();
        ASSERT_NO_FATAL_FAILURE(MakeExplorer());
    }

    // The explorer on the host as it is now (a new one each time).
    void MakeExplorer()
    {
        explorer.reset();
        explorer = std::make_unique<HostedExplorer>(host);
        view = explorer->view;
        root = view->GetRootItem();
        ASSERT_TRUE(root);
    }

    // The test's thread uses the data layer, as the program's main thread
    // does; it goes last.
    ADODB::ThreadScope adoThread;
    std::unique_ptr<SqliteSource> fixture;
    FakeExplorerHost host;
    std::unique_ptr<HostedExplorer> explorer;
    CSchemaView* view = nullptr;
    HTREEITEM root;
};
} // namespace explorertest
