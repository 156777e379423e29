// FakeEditorHost: a CEditorHost for tests of the SQL editor and its
// document that need no query window. It answers with the facts a test
// sets and records each thing the editor asks of its window or of the
// program, so a test sees what went through the host. Its caption facts
// start as a disconnected window's. FakeHostedEditor makes a document and
// its editor and hands them the fake, as a query window hands itself to
// the ones it makes. UI thread only, as the interface.
#pragma once

#include "editor/EditorHost.h"
#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace testsupport
{
class FakeEditorHost : public CEditorHost
{
public:
    FakeEditorHost() { captionFacts.disconnected = true; }

    // What the host answers.
    EditorWindowFacts facts;
    CQryView* pEditor = nullptr;
    QString queryText;
    ConnectionCaptionFacts captionFacts;
    bool bTitleShowsDbms = false;
    QFont editorFont;
    QString fixedFontFace;
    QString connectionFileFolder;
    QString programFolder;
    QString documentsFolder;
    bool bBatchLogOpen = false;
    bool bCommandLineRun = false;
    bool bOpensWindows = true;
    TextFindSettings findSettings;

    // What reached it, in order.
    QStringList statusTexts;
    QStringList recentFiles;
    QStringList rememberedFiles;
    QStringList batchLog;
    QStringList openedFiles;
    QStringList lineColumns;
    std::vector<std::pair<CView*, UINT>> commands;
    std::vector<bool> transactionEnds; // true: commit
    std::vector<CView*> activePanes;
    std::vector<QFont> fontsApplied;
    int nCancels = 0;
    int nRestores = 0;
    int nSaveAlls = 0;

    EditorWindowFacts GetEditorWindowFacts() const override { return facts; }
    CQryView* GetEditorView() const override { return pEditor; }
    QString GetQueryText() const override { return queryText; }
    ConnectionCaptionFacts GetCaptionFacts() const override { return captionFacts; }
    bool TitleShowsDbms() const override { return bTitleShowsDbms; }
    void SetActivePane(CView* pView) override { activePanes.push_back(pView); }
    void RestoreIfMinimized() override { ++nRestores; }
    void RunWindowCommand(CView* pView, UINT nID) override { commands.emplace_back(pView, nID); }
    void CancelRun() override { ++nCancels; }
    void EndTransactionAndBeginNext(bool bCommit) override { transactionEnds.push_back(bCommit); }
    void ShowLineColumn(const QString& text) override { lineColumns.push_back(text); }
    void ShowStatusText(const QString& text) override { statusTexts.push_back(text); }
    TextFindSettings GetTextFindSettings() const override { return findSettings; }
    QFont GetEditorFont() const override { return editorFont; }
    void SetEditorFont(const QFont& font) override { editorFont = font; }
    void ApplyEditorFontToAllWindows(const QFont& font) override
    {
        editorFont = font;
        fontsApplied.push_back(font);
    }
    QString GetFixedFontFace() const override { return fixedFontFace; }
    void AddToRecentFiles(const QString& path) override { recentFiles.push_back(path); }
    void RememberFile(const QString& path) override { rememberedFiles.push_back(path); }
    QString GetConnectionFileFolder() const override { return connectionFileFolder; }
    QString GetProgramFolder() const override { return programFolder; }
    QString GetDocumentsFolder() const override { return documentsFolder; }
    QWidget* GetDialogOwner() const override { return nullptr; }
    bool IsCommandLineRun() const override { return bCommandLineRun; }
    bool ReportToBatchLog(const QString& message) override
    {
        if (!bBatchLogOpen)
            return false;
        batchLog.push_back(message);
        return true;
    }
    void SaveAllQueries() override { ++nSaveAlls; }
    // Every file asked for is recorded; bOpensWindows answers whether its
    // window was made.
    bool OpenInNewWindow(const QString& file) override
    {
        openedFiles.push_back(file);
        return bOpensWindows;
    }
    // Counts the menus handed over.
    void AppendOpenConnectionsMenu(QMenu*) override { ++nOpenConnectionsMenus; }
    int nOpenConnectionsMenus = 0;
};

// A document and its editor, shown, both handed to host; the document is
// marked unmodified before it goes, so no save prompt is left behind.
class FakeHostedEditor
{
public:
    explicit FakeHostedEditor(FakeEditorHost& host)
        : m_host(host), m_doc(std::make_unique<COrvaneDoc>()),
          m_view(std::make_unique<CQryView>(nullptr, m_doc.get()))
    {
        m_view->resize(600, 400);
        m_view->show();
        m_doc->AddView(m_view.get());
        m_host.pEditor = m_view.get();
        m_view->SetEditorHost(&m_host);
        m_doc->SetEditorHost(&m_host);
    }
    ~FakeHostedEditor()
    {
        m_doc->SetModifiedFlag(FALSE);
        m_host.pEditor = nullptr;
        m_view.reset();
        m_doc.reset();
    }
    FakeHostedEditor(const FakeHostedEditor&) = delete;
    FakeHostedEditor& operator=(const FakeHostedEditor&) = delete;

    COrvaneDoc* Doc() const { return m_doc.get(); }
    CQryView* View() const { return m_view.get(); }

private:
    FakeEditorHost& m_host;
    std::unique_ptr<COrvaneDoc> m_doc;
    std::unique_ptr<CQryView> m_view;
};
} // namespace testsupport
