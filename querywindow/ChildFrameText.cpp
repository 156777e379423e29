// Results-in-text mode of the query window: the toggle command, its check
// mark and Ctrl+R. Everything here runs on the user-interface thread.
#include "querywindow/ChildFrame.h"

#include "common/ProductInfo.h"
#include "dialogs/OVTaskDialog.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "querywindow/ProgramHost.h"

#include <QKeySequence>
#include <QShortcut>

namespace
{
// Ends in "See also " because each form of the question in WarnResultsInText adds its own
// reference: the plain box names a section of the readme, the task dialog links to it.
const QString kResultsInTextWarning =
    QStringLiteral("The Results in Text option is good only for retrieving "
                   "Table/View/Package/Procedure/Function definitions. If this option is "
                   "not selected, results will be shown in grid by default.\n\nSee also ");

// Asks the user with the warning; true when the warning is to be shown no
// more.
bool WarnResultsInText(CProgramHost* program)
{
    // A null program takes this branch too, so the code below may use the pointer unchecked. The
    // box asks whether to show the warning again, so No is the answer that returns true.
    if (!program || !program->IsTaskDialogAvailable())
        return AfxMessageBox(kResultsInTextWarning +
                                 QStringLiteral("Readme.htm (Known Limitations and Workarounds "
                                                "section).\n\nDo you want this message box to be "
                                                "displayed again?"),
                             MB_YESNO | MB_ICONQUESTION) == IDNO;
    const QString link = QStringLiteral("<a href=\"file://%1/readme.htm#KLimitations\">"
                                        "Known Limitations and Workarounds</a>")
                             .arg(program->GetProgramFolder());
    COVTaskDialog dialog(kResultsInTextWarning + link + QLatin1Char('.'), QString(),
                         QString::fromLatin1(kProductTitle), TDCBF_OK_BUTTON);
    dialog.SetMainIcon(TD_INFORMATION_ICON);
    dialog.SetDialogWidth(307);
    dialog.SetVerificationCheckboxText(QStringLiteral("&Do not show this message again"));
    // The tick counts only when the dialog is closed with OK; otherwise the warning comes back
    // next time.
    return dialog.DoModal(program->GetMainWidget()) == IDOK && dialog.m_bVerificationChecked;
}
} // namespace

void CChildFrame::RegisterTextHandlers()
{
    ON_COMMAND(ID_TOGGLE_RESULTS_IN_TEXT, &CChildFrame::OnToggleResultsInText);
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_RESULTS_IN_TEXT, &CChildFrame::OnUpdateResultsInText);
    // Ctrl+R alone, from anywhere in the window; Shift or Alt make other keys.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    // The shortcut fires only while the focus is inside this window, so several open query windows
    // do not compete for the same keys.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, this,
                     [this]
                     {
                         // The key does not pass through OnUpdateResultsInText, so the check is
                         // repeated here. The timer picks the text it shows by m_bResultsInText,
                         // and a change during a run would switch the pane to the other text.
                         if (!m_bRunning)
                             OnToggleResultsInText();
                     });
}

void CChildFrame::OnToggleResultsInText()
{
    // Asked only when the mode is being turned on. The answer decides about later warnings, not
    // about the toggle: with mode 0 and a user who keeps the warning, the mode still becomes 1,
    // and the next toggle returns it to 0 unasked.
    if (!m_bResultsInText && m_bResultsInTextWarning && WarnResultsInText(m_pProgramHost))
    {
        // Each window holds its own copy of the flag, so the other open ones would go on asking.
        if (m_pProgramHost)
            for (CChildFrame* window : m_pProgramHost->GetQueryWindows())
                window->m_bResultsInTextWarning = 0;
        // Also covers a window without a program host, which the loop cannot reach.
        m_bResultsInTextWarning = 0;
        WriteProfileInt(QStringLiteral("General"), QStringLiteral("Results In Text Warning"), 0);
    }
    m_bResultsInText = m_bResultsInText ? 0 : 1;
}

void CChildFrame::OnUpdateResultsInText(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_bRunning);
    pCmdUI->SetCheck(m_bResultsInText ? 1 : 0);
}
