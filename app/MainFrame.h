// CMainFrame: the one main window of the program, an MDI frame hosting
// every query window. It owns the status bar with the connection and window
// counts, the MDI client area, the environment and find options that query
// windows read, the fonts shared by all query windows, and the menus. Its
// window placement ("WindowPos") and the fonts in the registry are formats
// that other parts of the program share.
//
// UI thread only. The frame belongs to its widget tree: the application
// keeps a pointer in m_pMainWnd, and the widget is deleted when the window
// closes for good.
#pragma once

#include "app/OVStatusBar.h"
#include "app/Resource.h"
#include "platform/ui/Commands.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/LogFont.h"

#include <QFont>
#include <QMainWindow>
#include <QMdiArea>
#include <QPixmap>
#include <QString>

#include <list>
#include <map>
#include <memory>

class CChildFrame;
class CMultiDocTemplate;
class CSchemaPropertiesSheet;
class QMenu;

// Show commands of a window placement.
constexpr UINT SW_HIDE = 0;
constexpr UINT SW_SHOWNORMAL = 1;
constexpr UINT SW_SHOWMINIMIZED = 2;
constexpr UINT SW_SHOWMAXIMIZED = 3;
constexpr UINT SW_RESTORE = 9;
constexpr UINT WPF_RESTORETOMAXIMIZED = 0x0002;

// The placement of a top-level window, as stored in Settings "WindowPos".
struct WINDOWPLACEMENT
{
    UINT flags = 0;
    UINT showCmd = SW_SHOWNORMAL;
    int ptMinPosition[2] = {-1, -1};
    int ptMaxPosition[2] = {-1, -1};
    int rcNormalPosition[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// The ten numbers of a placement as "WindowPos" holds them.
QString FormatWindowPlacement(const WINDOWPLACEMENT& placement);
// FALSE unless the text holds exactly ten numbers.
BOOL ParseWindowPlacement(const QString& text, WINDOWPLACEMENT& placement);

// The document template of query windows: document COrvaneDoc, frame
// CChildFrame, view CQryView, resource 129.
std::unique_ptr<CMultiDocTemplate> CreateQueryDocTemplate();

// The MDI client area: a grey background with the product's mark in its
// lower right corner.
class CMdiClientWnd : public QMdiArea
{
public:
    explicit CMdiClientWnd(QWidget* parent);

    bool LoadBackground(); // FALSE when the mark cannot be made
    bool m_bHighDpi = false;
    QPixmap m_bmpBackground;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CMainFrame : public QMainWindow, public CFrameWnd
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // Builds the frame's menus and runs its creation; FALSE when creation
    // failed (the frame is then unusable and the caller deletes it).
    BOOL LoadFrame(int nIDResource);

    CFrameWnd* GetActiveFrame() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Takes the user-interface font from a query window's pane once, for
    // result grids when no grid font is stored.
    void InitUIFont(QWidget* pane);

    // Placement.
    BOOL ReadWindowPlacement(WINDOWPLACEMENT* placement) const;
    void WriteWindowPlacement();
    void RestoreWindowPlacement(UINT show);

    // Status text of the message pane, remembered for the find operations.
    void SetStatusText(const QString& text);
    // The counts pane: "Connections: %d; Windows: %d".
    void UpdateCountsPane();
    void OnUpdateFrameTitle(BOOL bAddToTitle);
    QString GetMessageString(UINT nID) const;

    // Query windows (MainFrameQueryWindows.cpp). A null text stands for
    // "none"; only windows opened disconnected exist so far, and a request
    // for a connected one answers null.
    CChildFrame* CreateQueryWindow(const QString& connectionString = QString(),
                                   const QString& file = QString(),
                                   const QString& catalog = QString(), BOOL bDisconnected = FALSE,
                                   BOOL bReconnect = FALSE, BOOL bChangeAttributes = FALSE);
    void OnNewQueryDisconnected();
    // Clears the state of the connection being made.
    void ResetPendingConnection();
    // Counts the windows whose connection is open into the application's
    // m_nOpenConnections and shows the counts.
    void UpdateConnectionCount();
    void OnNewQueryFromDataLinkFile();
    void NewQueryFromConnectionString(const QString& connectionString);
    void OnOpenFilesWithConnection();
    QString BuildConnectionString(const QString& dsnLessText) const;

    CCommandManager& Commands() { return m_commands; }
    QMenu* GetFrameMenu(const QString& title) const;

    // Members the rest of the program reads and writes.
    bool m_bCreatingQueryWindow = false;
    QString m_strFrameCreateError;
    bool m_bUseActiveConnection = false;
    int m_bOpenDocumentFailed = 0;
    CChildFrame* m_pLastActiveBeyondNinth = nullptr;
    int m_bDisplayOpenConnections = 0;
    int m_bDisplayDisconnectPrompt = 1;
    int m_bPopulateFindWhat = 1;
    int m_bCloseFindDialog = 0;
    int m_bDisplayInfoMessages = 1;
    double m_dUIFontSize = 0;
    QString m_strUIFontFace;
    QString m_strConsolasFace;
    bool m_bOpeningDataLinkFile = false;
    QString m_strFindStatusText;
    int m_bActivationSettled = 1;
    QString m_strEditorFindText;
    int m_bEditorFindMatchCase = 0;
    int m_bEditorFindWholeWord = 0;
    QString m_strGridFindText;
    int m_bGridFindMatchCase = 0;
    int m_bGridFindEntireCell = 0;
    int m_bGridFindByRows = 1;
    QString m_strExplorerFindText;
    int m_bExplorerFindWholeWord = 0;
    int m_bExplorerFindMatchCase = 0;
    int m_bExplorerFindColumns = 0;
    QString m_strPendingDriverName;
    std::map<int, QString> m_newQueryDrivers;
    std::map<int, QString> m_openFileDrivers;
    CMdiClientWnd* m_wndMDIClient = nullptr; // owned by the widget tree
    COVStatusBar m_wndStatusBar;
    QFont m_fontExplorer;
    QFont m_fontEditor;
    QFont m_fontResultsText;
    LOGFONT m_lfGrid{};
    int m_bGridFontBold = 0;
    QString m_strGridFontFace;
    int m_nGridFontSize = 0;
    std::list<CChildFrame*> m_queryWindows;
    CSchemaPropertiesSheet* m_pSchemaPropertiesSheet = nullptr;
    bool m_bClosePosted = false;
    QString m_strCommitPrompt;
    QString m_strDriverNewQueryPrompt;
    QString m_strDriverOpenFilePrompt;
    int m_nCountsPaneWidth = 173;
    QString m_strCountsText;

protected:
    int OnCreate() override;
    // Query windows that outlive the frame's list must not reach back.
    void DetachQueryWindows();
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void OnCloseAll();
    CCommandManager m_commands;
};
