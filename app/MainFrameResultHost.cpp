// What the results panes reach of the main window and the application, as
// CResultViewProgramHost declares it: the shared text font, the status bar,
// the command actions of their menus, the resource guard and the documents
// folder.
#include "app/MainApp.h"
#include "app/MainFrame.h"

QFont& CMainFrame::GetResultsTextFont()
{
    return m_fontResultsText;
}

void CMainFrame::SetStatusMessage(const QString& text)
{
    SetStatusText(text);
}

void CMainFrame::SetStatusPaneText(const QString& text)
{
    COVStatusBar::SetPaneText(m_wndStatusBar, 0, text);
}

bool CMainFrame::IsCreatingQueryWindow() const
{
    return m_bCreatingQueryWindow;
}

CCommandManager& CMainFrame::GetCommandManager()
{
    return Commands();
}

bool CMainFrame::CheckResources(QString& refusal)
{
    return CheckResourceUsage(refusal, GetMainApp());
}

QString CMainFrame::GetDocumentsFolder()
{
    CMainApp* app = GetMainApp();
    return app ? app->GetDocumentsFolder() : QString();
}

void CMainFrame::RepaintMainWindow()
{
    repaint();
}
