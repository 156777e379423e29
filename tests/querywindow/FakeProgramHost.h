// A program host for query windows made without the program: it keeps what
// a window tells the program (status texts, the batch log, saving stopped,
// counts asked for, windows removed) for the test to read, and answers the
// facts a test sets. Its window list is the windows the test adds. Header
// only; the test's thread only, as the host's own rules say.
#pragma once

#include "platform/ui/Commands.h"
#include "querywindow/ProgramHost.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace testsupport
{

// Answers a query window's calls to its program from plain public fields. Notifications and
// setters write to those fields, a number of getters read them back, and calls that would need a
// main window or a dialog return null, false or an empty value, or do nothing. A test fills fields
// such as windows, resourceRefusal or batchLogOpen before it drives the window, and reads the
// lists, counters and flags afterwards. No method resets the lists and counters it records in, so
// they cover the whole life of the object.
class FakeProgramHost : public CProgramHost
{
public:
    // What the results pane reaches.
    QFont& GetResultsTextFont() override { return font; }
    // Both kinds of status text go into one list in the order of the calls, so an entry does not
    // tell which of the two brought it.
    void SetStatusMessage(const QString& text) override { statusTexts.append(text); }
    void SetStatusPaneText(const QString& text) override { statusTexts.append(text); }
    bool IsCreatingQueryWindow() const override { return false; }
    CCommandManager& GetCommandManager() override { return commands; }
    bool CheckResources(QString& refusal) override
    {
        // Written on success as well, which clears whatever text the caller had in it. With
        // resourceRefusal set to "low", the call returns false and refusal reads "low".
        refusal = resourceRefusal;
        return resourceRefusal.isEmpty();
    }
    QString GetDocumentsFolder() override { return QString(); }
    void RepaintMainWindow() override {}
    // The panes' find: no dialog is ever made; the settings are kept.
    GridFindSettings GetGridFindSettings() const override { return gridFind; }
    void SetGridFindSettings(const GridFindSettings& settings) override { gridFind = settings; }
    // Returns false with the settings argument untouched, so gridFind changes only through
    // SetGridFindSettings or the test itself.
    bool RunGridFindDialog(QWidget*, const QString&, GridFindSettings&) override { return false; }
    TextFindRequest GetTextFindState() const override { return textFind; }
    void SetTextFindState(const TextFindRequest& request) override { textFind = request; }
    bool ActivateTextFindDialog(QWidget*) override { return false; }
    // The callback is dropped, so no find request ever comes back through it.
    bool CreateTextFindDialog(QWidget*, const QString&,
                              std::function<void(const TextFindRequest&)>) override
    {
        return false;
    }
    void CloseTextFindDialog() override {}
    // Neither output argument is written, so after false the caller still has its own values in
    // them.
    bool GetTextFindDialog(TextFindRequest&, bool&) const override { return false; }
    void SetTextFindDialogDirection(bool) override {}
    std::vector<CResultView*> GetResultViews() override { return {}; }
    void SetGridFont(const LOGFONT&, int) override {}

    // The window list.
    std::vector<CChildFrame*> GetQueryWindows() const override { return windows; }
    CMDIChildWnd* GetActiveQueryWindow() override { return nullptr; }
    void RemoveQueryWindow(CChildFrame* window) override
    {
        // Recorded before the search, so a window that was never in the list, or is removed twice,
        // still leaves an entry for each call. Only the pointer is kept; nothing here deletes the
        // window.
        removed.push_back(window);
        windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
    }
    void OnQueryWindowDeactivated(CMDIChildWnd*) override {}
    bool IsActivationSettled() const override { return true; }
    void SetActivationSettled(bool) override {}
    void CascadeQueryWindows() override {}
    void AppendQueryWindowItems(QMenu*, int) override {}
    bool AnyQueryWindowInState(const QueryWindowStates&) override { return false; }
    void ArrangeQueryWindows(const QueryWindowStates&) override {}
    // The output is set in every case, so the caller never reads an uninitialised value.
    void ShowMinimizedWindows(BOOL& changed) override { changed = FALSE; }
    void EndAllTransactions(BOOL) override {}
    void ReconnectOrDisconnectAll(BOOL) override {}

    // New windows.
    CChildFrame* NewWindowWithCurrentConnection(CChildFrame*, const QString&) override
    {
        return nullptr;
    }
    void NewWindowWithChangedAttributes(const QString&) override {}
    void NewWindowDisconnected() override {}
    CChildFrame* OpenFileWithChangedConnection(const QString&) override { return nullptr; }
    CChildFrame* OpenFileDisconnected(const QString&) override { return nullptr; }
    // Keeps the latest text only; an earlier one is overwritten.
    void SetQueryWindowCreateError(const QString& text) override { createError = text; }

    // Connections.
    void OnQueryWindowConnected(CChildFrame*) override {}
    PendingConnectionFacts GetPendingConnection() const override { return pending; }
    // Clears the one flag and leaves the other pending facts as the test set them.
    void ClearConnectionStringAsTyped() override { pending.bStringAsTyped = false; }
    void SetConnectRetried(bool) override {}
    // Counts the calls only; GetOpenConnectionCount answers 0 however often this runs.
    void UpdateConnectionCount() override { ++connectionCountUpdates; }
    int GetOpenConnectionCount() const override { return 0; }
    QString GetAdoVersion() const override { return adoVersion; }
    void SetAdoVersion(const QString& version) override { adoVersion = version; }
    void RememberFileConnection(const QString&, const QString&, const QString&) override {}

    // The main window.
    QWidget* GetMainWidget() override { return nullptr; }
    bool IsMainWindowEnabled() const override { return true; }
    bool IsMainWindowMinimized() const override { return false; }
    void EnableAndActivateMainWindow() override {}
    // Only counts the request: nothing is closed, and the window list stays as it was.
    void CloseProgram() override { ++closeRequests; }
    void OnUpdateFrameTitle(BOOL) override {}
    QString GetMessageString(UINT) const override { return QString(); }
    bool IsHighDpi() const override { return false; }
    void InitUIFont(QWidget*) override {}
    GridFontFacts GetGridFont() const override { return {}; }
    void FillDriverMenu(OdbcDriverMenu, QMenu*) override {}
    // Shares resourceRefusal with CheckResources, so a test cannot have one guard pass and the
    // other refuse.
    bool CheckGuiResources(QString& refusal) override { return CheckResources(refusal); }
    // Goes one way: no method here sets the flag back to false.
    void SuppressSaving() override { savingSuppressed = true; }

    // Options.
    bool DisplaysInfoMessages() const override { return true; }
    bool DisplaysDisconnectPrompt() const override { return false; }
    void SetDisplayDisconnectPrompt(bool) override {}

    // Program-wide facts.
    bool IsOdbcProviderAvailable() const override { return true; }
    bool IsTaskDialogAvailable() override { return false; }
    QString GetProgramFolder() override { return QString(); }

    // The batch log.
    bool IsBatchLogOpen() const override { return batchLogOpen; }
    // Appends whether or not batchLogOpen is set, and adds no separator: "a" and then "b" give
    // "ab".
    void WriteBatchLog(const QString& text) override { batchLog += text; }
    void NoteBatchFailure(const QString& text) override { batchFailures.append(text); }
    void NoteBatchRunFailure(const QString& file, const QString& status,
                             const QString& output) override
    {
        // One entry for each failed run, its parts joined by bars, as in "a.sql|failed|text". It
        // shares the list with NoteBatchFailure, whose entries are the bare text.
        batchFailures.append(file + QLatin1Char('|') + status + QLatin1Char('|') + output);
    }

    // What a window passes on for its explorer and editor.
    SchemaFindOptions GetSchemaFindOptions() const override { return findOptions; }
    void StoreSchemaFindOptions(const SchemaFindOptions& options) override
    {
        findOptions = options;
    }
    // The explorer, editor and results fonts are separate members handed out by reference, so a
    // change to one shows at once to its users and not in the other two.
    QFont& GetSharedExplorerFont() override { return explorerFont; }
    QFont& GetSharedEditorFont() override { return editorFont; }
    QString GetFixedFontFace() const override { return QString(); }
    void AppendOpenConnectionsMenu(QMenu*) override {}
    bool PopulatesFindWhat() const override { return true; }
    TextFindSettings GetTextFindSettings() const override { return TextFindSettings(); }
    bool IsVistaOrLater() const override { return true; }
    // Turns true with the first stored key, even when the value stored under it is empty.
    bool HasStateValues() const override { return !stateValues.empty(); }
    QString GetStateValue(const QString& key) const override
    {
        // Looks the key up without inserting it; an entry made by a mere read would turn
        // HasStateValues true. A missing key and a stored empty text both answer an empty string.
        const auto found = stateValues.find(key);
        return found == stateValues.end() ? QString() : found->second;
    }
    void SetStateValue(const QString& key, const QString& value) override
    {
        stateValues[key] = value;
    }
    // Keeps every call in order, duplicates included.
    void AddRecentFile(const QString& path) override { recentFiles.append(path); }
    void RememberFileFolder(const QString&, const QString&) override {}
    QString FindFolderLocation(const QString&, const QString&) override { return QString(); }
    // Writes the same flag that ClearConnectionStringAsTyped resets, so GetPendingConnection shows
    // whichever call came last.
    void SetConnectionStringAsTyped(bool bTyped) override { pending.bStringAsTyped = bTyped; }
    void CascadeSubWindows() override {}

    GridFindSettings gridFind;
    TextFindRequest textFind;
    QFont font;
    QFont explorerFont;
    QFont editorFont;
    SchemaFindOptions findOptions;
    std::map<QString, QString> stateValues;
    QStringList recentFiles;
    CCommandManager commands{nullptr};
    QStringList statusTexts;
    QString resourceRefusal; // empty: the resource guards pass
    // Filled by the test alone, since no method here adds a window. The pointers are not owned.
    std::vector<CChildFrame*> windows;
    std::vector<CChildFrame*> removed;
    QString createError;
    PendingConnectionFacts pending;
    int connectionCountUpdates = 0;
    QString adoVersion;
    int closeRequests = 0;
    bool savingSuppressed = false;
    // Set by the test; no method here opens or closes the log.
    bool batchLogOpen = false;
    QString batchLog;
    QStringList batchFailures;
};

} // namespace testsupport
