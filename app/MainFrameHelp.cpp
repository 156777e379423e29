// The Help menu: the readme, the web archives of the product's site, and
// the Resources links the user keeps (common/ResourceList.h), with their
// Organize dialog. Every address opens through OpenLink, which takes only
// http, https, file and mailto links, so a stored link can never start a
// program.
#include "app/MainFrame.h"

#include "common/CommandIds.h"
#include "common/ErrorText.h"
#include "common/StaticLink.h"
#include "dialogs/OrganizeResourcesDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QMenu>
#include <QUrl>

namespace
{
const char kArchiveCurrent[] = "https://web.archive.org/web/*/velkora.com/*";
const char kArchiveFormer[] = "https://web.archive.org/web/*/orvane.com/*";

// Opens the address under "Please wait..." and shows a failure.
void OpenHelpLink(CMainFrame& frame, const QString& link)
{
    frame.SetStatusPaneText(QStringLiteral("Please wait..."));
    frame.RepaintMainWindow();
    QString error;
    if (!OpenLink(link, error))
        AfxMessageBox(error, MB_ICONERROR);
    frame.SetStatusPaneText(QString());
}

// The readme in the program folder as a file: address, at fragment when
// given; blanks and other characters an address cannot hold are escaped.
QString ReadmeAddress(const QString& programFolder, const QString& fragment)
{
    QUrl url = QUrl::fromLocalFile(programFolder + QStringLiteral("/readme.htm"));
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url.toString(QUrl::FullyEncoded);
}
} // namespace

void CMainFrame::OnHelpReadme()
{
    OpenHelpLink(*this, ReadmeAddress(GetProgramFolder(), QString()));
}

void CMainFrame::OnHelpCommentsFeedback()
{
    OpenHelpLink(*this, ReadmeAddress(GetProgramFolder(), QStringLiteral("CommentsFeedback")));
}

void CMainFrame::OnHelpArchive1()
{
    OpenHelpLink(*this, QString::fromLatin1(kArchiveCurrent));
}

void CMainFrame::OnHelpArchive2()
{
    OpenHelpLink(*this, QString::fromLatin1(kArchiveFormer));
}

void CMainFrame::OnResourceLink(UINT nID)
{
    const int nItem = static_cast<int>(nID) - res::ID_RESOURCE_FIRST;
    const auto found = m_resources.find(static_cast<int>(nID));
    if (nItem < 0 || nItem > kMaxResourceItems || found == m_resources.end())
        return;
    OpenHelpLink(*this, found->second.m_strValue);
}

void CMainFrame::OnOrganizeResources()
{
    try
    {
        COrganizeResourcesDlg dialog(this, m_resources);
        dialog.DoModal();
    }
    catch (...)
    {
        AfxMessageBox(QString::fromLatin1(kUnknownErrorText), MB_ICONERROR);
    }
}

QByteArray CMainFrame::LoadResourceText()
{
    QByteArray stored;
    if (GetProfileBinary(QStringLiteral("General"), QStringLiteral("SQL URLs"), stored))
        return stored;
    stored = GetDefaultResourceText();
    WriteProfileBinary(QStringLiteral("General"), QStringLiteral("SQL URLs"), stored);
    return stored;
}

bool CMainFrame::BuildResourceList()
{
    m_resources = ParseResourceList(LoadResourceText(), res::ID_RESOURCE_FIRST);
    return !m_resources.empty();
}

void CMainFrame::BuildResourceMenu(QMenu* popup)
{
    try
    {
        if (!popup)
            return;
        QList<QAction*> actions = popup->actions();
        // The link items belong to the command manager: they leave the menu
        // and are reused, never deleted here.
        while (actions.size() > 3)
        {
            QAction* action = actions.takeLast();
            popup->removeAction(action);
            if (action->isSeparator())
                delete action;
        }
        if (actions.size() != 3 || !BuildResourceList())
            return;
        popup->addSeparator();
        for (const auto& [nID, item] : m_resources)
            popup->addAction(m_commands.AddCommand(static_cast<UINT>(nID), item.m_strName));
    }
    catch (...)
    {
        // The menu shows what it has; the next opening builds it again.
    }
}
