// The query window's toolbar, its drop-down menus and its status bar.
#include "querywindow/ChildFrame.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/WindowHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>

namespace
{
// A small glyph drawn in place of a bitmap of the toolbar's image strip.
QIcon GlyphIcon(const QString& glyph, const QColor& color)
{
    QPixmap pixmap(17, 19);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

QIcon StandardIcon(QStyle::StandardPixmap pixmap)
{
    return QApplication::style()->standardIcon(pixmap);
}

std::vector<TOOLBARBUTTON> QueryToolBarButtons()
{
    const QColor ink(32, 32, 96);
    return {
        {32805, StandardIcon(QStyle::SP_FileIcon),
         QStringLiteral("New Query with Current Connection (Ctrl+N)")},
        {0, {}, {}},
        {57601, StandardIcon(QStyle::SP_DialogOpenButton), QStringLiteral("Open File (Ctrl+O)")},
        {33211, GlyphIcon(QStringLiteral("O+"), ink),
         QStringLiteral("Open Files with Connection (Ctrl+Shift+O)")},
        {0, {}, {}},
        {57603, StandardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save (Ctrl+S)")},
        {0, {}, {}},
        {57608, GlyphIcon(QStringLiteral("P"), ink), QStringLiteral("Print (Ctrl+Shift+P)")},
        {0, {}, {}},
        {57635, GlyphIcon(QStringLiteral("\u2702"), ink), QStringLiteral("Cut (Ctrl+X)")},
        {57634, GlyphIcon(QStringLiteral("\u2750"), ink), QStringLiteral("Copy (Ctrl+C)")},
        {57637, GlyphIcon(QStringLiteral("\u2398"), ink), QStringLiteral("Paste (Ctrl+V)")},
        {0, {}, {}},
        {57636, GlyphIcon(QStringLiteral("F"), ink), QStringLiteral("Find (Ctrl+F)")},
        {33014, GlyphIcon(QStringLiteral("F*"), ink),
         QStringLiteral("Find in Files (Ctrl+Shift+F)")},
        {33015, GlyphIcon(QStringLiteral("\u25a0"), QColor(160, 0, 0)),
         QStringLiteral("Stop Find in Files (Esc)")},
        {0, {}, {}},
        {32828, GlyphIcon(QStringLiteral("\u2261"), ink),
         QStringLiteral("Object Explorer (Ctrl+Alt+L)")},
        {216, GlyphIcon(QStringLiteral("\u2584"), ink), QStringLiteral("Output (Ctrl+Alt+O)")},
        {0, {}, {}},
        {33173, StandardIcon(QStyle::SP_BrowserReload), QStringLiteral("Reconnect (F9)")},
        {0, {}, {}},
        {32773, GlyphIcon(QStringLiteral("\u25b6"), QColor(0, 128, 0)),
         QStringLiteral("Execute Query (F5/Ctrl+E/Alt+X)")},
        {32881, GlyphIcon(QStringLiteral("\u25b7"), QColor(0, 128, 0)),
         QStringLiteral("Execute and Save As (Ctrl+F5)")},
        {32800, GlyphIcon(QStringLiteral("\u25a0"), QColor(160, 0, 0)),
         QStringLiteral("Cancel Executing Query (Alt+Break/Esc)")},
        {0, {}, {}},
        {33148, GlyphIcon(QStringLiteral("\u2713"), QColor(0, 128, 0)),
         QStringLiteral("Commit Transaction (Ctrl+J)")},
        {33149, GlyphIcon(QStringLiteral("\u21b6"), QColor(160, 0, 0)),
         QStringLiteral("Rollback Transaction (Ctrl+Shift+J)")},
        {0, {}, {}},
        {32790, GlyphIcon(QStringLiteral("\u2039"), ink),
         QStringLiteral("Previous Result Grid (Ctrl+1)")},
        {32792, GlyphIcon(QStringLiteral("\u203a"), ink),
         QStringLiteral("Next Result Grid (Ctrl+2)")},
        {32796, GlyphIcon(QStringLiteral("\u00ab"), ink),
         QStringLiteral("First Result Grid (Ctrl+3)")},
        {32794, GlyphIcon(QStringLiteral("\u00bb"), ink),
         QStringLiteral("Last Result Grid (Ctrl+4)")},
        {0, {}, {}},
        {32926, GlyphIcon(QStringLiteral("#"), ink), QStringLiteral("Go to Grid (Ctrl+D)")},
        {0, {}, {}},
        {32819, GlyphIcon(QStringLiteral("M"), ink),
         QStringLiteral("Messages or Results Grid (Ctrl+Alt+M)")},
        {0, {}, {}},
        {33158, GlyphIcon(QStringLiteral("Q"), ink), QStringLiteral("Quick Windows (Ctrl+Q)")},
    };
}

// The buttons that carry a drop-down arrow, in the order they get it.
constexpr UINT kDropDownButtons[] = {32805, 57601, 57603, 33173, 32881, 33158};

struct MenuItem
{
    UINT nID; // 0: separator
    const char* text;
};

// The commands of each drop-down menu; submenus that later features fill
// (drivers, open windows) are left out until those features exist.
const std::vector<MenuItem>* DropDownItems(UINT nID)
{
    static const std::vector<MenuItem> newMenu = {
        {32805, "Query with &Current Connection\tCtrl+N"},
        {33245, "Query with C&hanged Connection Attributes\tCtrl+Shift+N"},
        {0, nullptr},
        {32776, "Query with New Connection: &Data Link Properties..."},
        {32884, "Query with New Connection: Data Link &File..."},
        {33106, "Query with New Connection: &ODBC Data Sources..."},
        {33110, "Query with New Connection: Connection &String..."},
        {33243, "Query &Disconnected"},
    };
    static const std::vector<MenuItem> openMenu = {
        {57601, "&File...\tCtrl+O"},
        {33211, "Files with &Connection...\tCtrl+Shift+O"},
    };
    static const std::vector<MenuItem> saveMenu = {
        {57603, "&Save\tCtrl+S"},
        {57604, "Save &As..."},
        {57617, "Save A&ll"},
    };
    static const std::vector<MenuItem> connectionMenu = {
        {33173, "&Reconnect\tF9"},
        {33174, "&Disconnect"},
        {0, nullptr},
        {33196, "Reconnect A&ll\tCtrl+Shift+F9"},
        {33195, "Disconnect &All"},
    };
    static const std::vector<MenuItem> saveAsMenu = {
        {33126, "&Export Files..."},
        {33282, "&HTML Files..."},
        {33125, "&XML Files..."},
        {33123, "&ADTG Files..."},
    };
    static const std::vector<MenuItem> quickMenu = {
        {33158, "&All\tCtrl+Q"},
        {33222, "&Running Queries"},
        {33231, "&Canceled Queries"},
        {33226, "&Pending Transactions"},
        {33227, "\"&Find in Files\" Results"},
        {33232, "C&onnected"},
        {33225, "&Disconnected"},
        {57649, "&Icons"},
    };
    switch (nID)
    {
    case 32805:
        return &newMenu;
    case 57601:
        return &openMenu;
    case 57603:
        return &saveMenu;
    case 33173:
        return &connectionMenu;
    case 32881:
        return &saveAsMenu;
    case 33158:
        return &quickMenu;
    default:
        return nullptr;
    }
}
} // namespace

BOOL CChildFrame::CreateToolBar()
{
    if (!m_pMainFrame)
        return FALSE;
    if (!m_wndToolBar.CreateEx(this, &m_pMainFrame->Commands(), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(QueryToolBarButtons()))
        return FALSE;
    m_wndToolBar.m_pOwner = this;
    m_wndToolBar.SetSizes(QSize(24, 26), QSize(17, 19));
    m_wndToolBar.SetExtendedStyle(m_wndToolBar.GetExtendedStyle() | TBSTYLE_EX_DRAWDDARROWS);
    for (UINT nID : kDropDownButtons)
    {
        const int index = m_wndToolBar.CommandToIndex(nID);
        m_wndToolBar.SetButtonStyle(index, m_wndToolBar.GetButtonStyle(index) | TBSTYLE_DROPDOWN);
    }
    m_wndToolBar.SetDropDownHandler([this](UINT nID, QMenu* pPopup)
                                    { OnToolbarDropDown(nID, pPopup); });
    return TRUE;
}

void CChildFrame::OnToolbarDropDown(UINT nID, QMenu* pPopup)
{
    const std::vector<MenuItem>* items = DropDownItems(nID);
    if (!items || !pPopup || !m_pMainFrame)
        return;
    CCommandManager& commands = m_pMainFrame->Commands();
    const bool odbc = GetMainApp() && GetMainApp()->m_bOdbcProviderAvailable;
    QMenu* arrange = nID == 33158 ? pPopup->addMenu(QStringLiteral("&Arrange")) : pPopup;
    for (const MenuItem& item : *items)
    {
        if (item.nID == 0)
        {
            arrange->addSeparator();
            continue;
        }
        // Without the ODBC provider its items are not offered.
        if (item.nID == 33106 && !odbc)
            continue;
        QAction* action = commands.GetAction(item.nID);
        if (!action)
            action = commands.AddCommand(item.nID, QString::fromUtf8(item.text));
        arrange->addAction(action);
    }
    if (nID == 33158)
        pPopup->addSeparator();
    commands.UpdateMenu(arrange);
}

BOOL CChildFrame::CreateStatusBar()
{
    if (!m_wndStatusBar.Create(this, AFX_IDW_STATUS_BAR))
        return FALSE;
    const int indicators[] = {ID_INDICATOR_CONNECTION, ID_INDICATOR_AUTOCOMMIT,
                              ID_INDICATOR_EXEC_TIME, ID_INDICATOR_RESULT_INFO,
                              ID_INDICATOR_LINE_COL};
    if (!m_wndStatusBar.SetIndicators(indicators, 5))
        return FALSE;
    m_wndStatusBar.m_pOwner = this;
    m_pStatusBar = &m_wndStatusBar;
    try
    {
        int nID = 0;
        unsigned nStyle = 0;
        m_wndStatusBar.SetPaneInfo(0, ID_INDICATOR_CONNECTION, SBPS_STRETCH, 0);
        m_wndStatusBar.SetPaneText(0, QStringLiteral("<Pane text zero goes here>"), false);

        const QString indicatorText = QStringLiteral("    ");
        const int indicatorWidth =
            GetStatusBarTextWidth(&m_wndStatusBar, m_nAutoCommitPane, nID, nStyle, indicatorText);
        m_wndStatusBar.SetPaneInfo(m_nAutoCommitPane, nID, nStyle | SBT_OWNERDRAW, indicatorWidth);
        m_wndStatusBar.SetPaneText(m_nAutoCommitPane, indicatorText, false);

        m_wndStatusBar.SetPaneText(m_nExecTimePane, QStringLiteral("<Exec time info goes here>"),
                                   false);
        SetExecTimePaneWidth();

        m_nResultInfoPaneWidth = GetStatusBarTextWidth(
            &m_wndStatusBar, m_nResultInfoPane, nID, nStyle,
            QStringLiteral("Results grid #888 of 888; 88888 row(s); 88 col(s)"));
        m_wndStatusBar.SetPaneInfo(m_nResultInfoPane, ID_INDICATOR_RESULT_INFO, 0,
                                   m_nResultInfoPaneWidth);
        m_wndStatusBar.SetPaneText(m_nResultInfoPane,
                                   QStringLiteral("<Result set info goes here>\n"), false);

        m_nLineColPaneWidth = GetStatusBarTextWidth(&m_wndStatusBar, m_nLineColPane, nID, nStyle,
                                                    QStringLiteral("Ln 88888, Col 8888"));
        m_wndStatusBar.SetPaneInfo(m_nLineColPane, ID_INDICATOR_LINE_COL, 0, m_nLineColPaneWidth);
        m_wndStatusBar.SetPaneText(m_nLineColPane, m_strLineCol, false);
    }
    catch (...)
    {
        return FALSE;
    }
    m_wndStatusBar.AttachOwnerDrawPanes();
    return TRUE;
}

void CChildFrame::SetExecTimePaneWidth()
{
    try
    {
        int nID = 0;
        unsigned nStyle = 0;
        const QString sample = m_bMsAccuracy ? QStringLiteral("Exec time: 88:88:88.888")
                                             : QStringLiteral("Exec time: 88:88:88");
        m_nExecTimePaneWidth =
            GetStatusBarTextWidth(&m_wndStatusBar, m_nExecTimePane, nID, nStyle, sample);
        m_wndStatusBar.SetPaneInfo(m_nExecTimePane, ID_INDICATOR_EXEC_TIME, 0,
                                   m_nExecTimePaneWidth);
    }
    catch (...)
    {
    }
}

void CChildFrame::OnUpdateConnectionPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strStatusText);
    m_wndStatusBar.SetPaneTipText(0, m_strStatusText);
}

void CChildFrame::OnUpdateExecTimePane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strExecTime);
}

void CChildFrame::OnUpdateResultInfoPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strOutputCaption);
}

void CChildFrame::OnUpdateCaretPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetText(m_strLineCol);
}
