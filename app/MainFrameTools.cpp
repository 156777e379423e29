// The Tools menu's programs. The ODBC administrator and the command prompt
// have counterparts on this desktop (platform/shell/Tools.h); Services,
// Remote Desktop Connection, Task Scheduler and System Information do not,
// and stay greyed with a tooltip that says so.
#include "app/MainFrame.h"

#include "common/CommandIds.h"
#include "common/FileHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QAction>

namespace
{
constexpr char kCanceledByUser[] = "The operation was canceled by the user.";

struct MissingTool
{
    int nID;
    const char* reason;
};

const MissingTool kMissingTools[] = {
    {res::ID_TOOL_SERVICES, "Services are managed by the system's own tools on this platform."},
    {res::ID_TOOL_REMOTE_DESKTOP, "Remote Desktop Connection is not available on this platform."},
    {res::ID_TOOL_TASK_SCHEDULER, "Task Scheduler is not available on this platform."},
    {res::ID_TOOL_SYSTEM_INFORMATION, "System Information is not available on this platform."},
};

// Starts a tool under "Please wait..." and shows its failure, unless the
// user cancelled it and bQuietOnCancel.
void RunTool(CMainFrame& frame, bool bQuietOnCancel, bool (*start)(CMainFrame&, QString&))
{
    CWaitCursor wait;
    frame.SetStatusPaneText(QStringLiteral("Please wait..."));
    QString error;
    if (!start(frame, error))
    {
        if (!(bQuietOnCancel &&
              error.compare(QLatin1String(kCanceledByUser), Qt::CaseInsensitive) == 0))
            AfxMessageBox(error, MB_ICONERROR);
    }
    frame.SetStatusPaneText(QString());
}
} // namespace

void CMainFrame::RegisterToolAndHelpCommands()
{
    ON_COMMAND(res::ID_TOOL_ODBC_ADMINISTRATOR, [this] { OnToolOdbcAdministrator(); });
    ON_COMMAND(res::ID_TOOL_COMMAND_PROMPT, [this] { OnToolCommandPrompt(); });
    for (const MissingTool& tool : kMissingTools)
    {
        ON_UPDATE_COMMAND_UI(tool.nID, [](CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); });
        if (QAction* action = m_commands.GetAction(tool.nID))
            action->setToolTip(QString::fromLatin1(tool.reason));
    }
    ON_COMMAND(res::ID_HELP_README, [this] { OnHelpReadme(); });
    ON_COMMAND(res::ID_HELP_FEEDBACK, [this] { OnHelpCommentsFeedback(); });
    ON_COMMAND(res::ID_HELP_ARCHIVE_1, [this] { OnHelpArchive1(); });
    ON_COMMAND(res::ID_HELP_ARCHIVE_2, [this] { OnHelpArchive2(); });
    ON_COMMAND(res::ID_HELP_ORGANIZE_RESOURCES, [this] { OnOrganizeResources(); });
    ON_COMMAND_RANGE(res::ID_RESOURCE_FIRST, res::ID_RESOURCE_LAST,
                     [this](UINT nID) { OnResourceLink(nID); });
}

void CMainFrame::OnToolOdbcAdministrator()
{
    RunTool(*this, true, [](CMainFrame&, QString& error) { return StartOdbcAdministrator(error); });
}

void CMainFrame::OnToolCommandPrompt()
{
    RunTool(*this, false,
            [](CMainFrame& frame, QString& error)
            { return OpenCommandPrompt(frame.GetProgramFolder(), error); });
}
