// Every command of the menu bar and of a query window's toolbar carries its
// prompt and tip: the prompt stands in the main window's message pane
// while its menu item is highlighted (and goes when none is), the tip on
// its toolbar button. The texts are checked against the program's table
// and, for a sample of commands, against the words the user reads.
#include "common/CommandIds.h"
#include "common/CommandPrompts.h"
#include "platform/ui/Commands.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenuBar>
#include <QToolBar>

#include <functional>
#include <map>

namespace
{
using testsupport::SettleEvents;

class CommandPromptTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        window = OpenDisconnectedWindow();
        ASSERT_NE(window, nullptr);
        SettleEvents();
    }

    // Every command action of the menu bar's menus and their submenus, by
    // command id, the menus refreshed as they are when they open.
    std::map<UINT, QAction*> MenuCommands() const
    {
        std::map<UINT, QAction*> found;
        std::function<void(QMenu*)> walk = [&](QMenu* menu)
        {
            frame->Commands().UpdateMenu(menu);
            for (QAction* action : menu->actions())
            {
                if (action->menu())
                    walk(action->menu());
                else if (const UINT nID = CCommandManager::GetCommandId(action))
                    found[nID] = action;
            }
        };
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                walk(top->menu());
        return found;
    }

    CChildFrame* window = nullptr;
};

TEST_F(CommandPromptTest, EveryMenuAndToolbarCommandCarriesItsPromptAndTip)
{
    const std::map<UINT, QAction*> menuCommands = MenuCommands();
    ASSERT_GT(menuCommands.size(), 50u);
    int nWithTexts = 0;
    for (const auto& [nID, action] : menuCommands)
    {
        const CommandPrompt texts = GetCommandPrompt(nID);
        if (!texts.prompt.isEmpty())
        {
            ++nWithTexts;
            EXPECT_EQ(action->statusTip(), texts.prompt) << nID;
        }
        if (!texts.tip.isEmpty())
        {
            EXPECT_EQ(action->toolTip(), texts.tip) << nID;
        }
    }
    EXPECT_GT(nWithTexts, 40);

    QToolBar* toolbar = &WindowStateOf(*window).m_wndToolBar;
    int nButtons = 0;
    for (QAction* action : toolbar->actions())
    {
        const UINT nID = CCommandManager::GetCommandId(action);
        if (!nID)
            continue;
        ++nButtons;
        const CommandPrompt texts = GetCommandPrompt(nID);
        EXPECT_FALSE(texts.tip.isEmpty()) << "every button has a tip: " << nID;
        EXPECT_EQ(action->toolTip(), texts.tip) << nID;
        if (!texts.prompt.isEmpty())
        {
            EXPECT_EQ(action->statusTip(), texts.prompt) << nID;
        }
    }
    EXPECT_EQ(nButtons, 26);

    // The words themselves, for commands of each kind.
    const struct
    {
        UINT nID;
        const char* prompt;
        const char* tip;
    } samples[] = {
        {UINT(res::ID_OPEN_FILES_WITH_CONNECTION), "Bring up the Files with Connection dialog",
         "Open Files with Connection (Ctrl+Shift+O)"},
        {UINT(res::ID_NEW_QUERY_CURRENT_CONNECTION),
         "Open a new window with current connection attributes",
         "New Query with Current Connection (Ctrl+N)"},
        {UINT(res::ID_NEW_QUERY_DATALINK), "Establish a new connection using data link properties",
         nullptr},
        {ID_PROVIDER_KEYWORDS, "Dump OLE DB provider-specific keywords", nullptr},
        {ID_ODBC_DRIVER_INFO, "Display ODBC driver information", nullptr},
        {ID_CURRENT_CONNECTION_OPTIONS, "Change current connection options", nullptr},
        {ID_EXECUTE_QUERY, nullptr, "Execute Query (F5/Ctrl+E/Alt+X)"},
        {UINT(res::ID_RECENT_FILE_FIRST), "Open this document", nullptr},
        {UINT(res::ID_RECENT_ODBC_DSN_FIRST) + 15,
         "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
         "(MSDASQL.DLL) and this ODBC data source",
         nullptr},
    };
    for (const auto& s : samples)
    {
        const CommandPrompt texts = GetCommandPrompt(s.nID);
        EXPECT_EQ(texts.prompt, QString::fromUtf8(s.prompt ? s.prompt : "")) << s.nID;
        EXPECT_EQ(texts.tip, QString::fromUtf8(s.tip ? s.tip : "")) << s.nID;
        const auto found = menuCommands.find(s.nID);
        if (found == menuCommands.end())
            continue; // a recent list's entry exists only once the list holds one
        if (s.prompt)
        {
            EXPECT_EQ(found->second->statusTip(), QString::fromUtf8(s.prompt)) << s.nID;
        }
    }
}

TEST_F(CommandPromptTest, HighlightedMenuItemShowsItsPromptInTheMessagePane)
{
    COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QStringLiteral("Ready for work"));
    int nPrompts = 0;
    int nBare = 0;
    for (QAction* top : frame->menuBar()->actions())
    {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        SCOPED_TRACE(top->text().toStdString());
        // The menu opens from the menu bar, as a click on its title opens it.
        frame->menuBar()->setActiveAction(top);
        SettleEvents();
        ASSERT_TRUE(menu->isVisible());
        // Each item is read at once: the pointer of the test's screen may
        // highlight another item as soon as events run.
        for (QAction* item : menu->actions())
        {
            const UINT nID = CCommandManager::GetCommandId(item);
            if (!nID || item->menu() || !item->isEnabled() || !item->isVisible())
                continue;
            const QString prompt = GetCommandPrompt(nID).prompt;
            menu->setActiveAction(item);
            if (!prompt.isEmpty())
            {
                ++nPrompts;
                EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), prompt) << nID;
            }
            else if (item->statusTip().isEmpty())
            {
                // A command without a prompt gives the pane back its text.
                ++nBare;
                EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready for work") << nID;
            }
        }
        menu->close();
        frame->menuBar()->setActiveAction(nullptr);
        SettleEvents();
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready for work");
    }
    EXPECT_GE(nPrompts, 3);
    EXPECT_GE(nBare, 1);
}

TEST_F(CommandPromptTest, ToolbarButtonUnderThePointerShowsItsPrompt)
{
    COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QString());
    QToolBar* toolbar = &WindowStateOf(*window).m_wndToolBar;
    QAction* action = frame->Commands().GetAction(UINT(res::ID_OPEN_FILES_WITH_CONNECTION));
    ASSERT_NE(action, nullptr);
    QWidget* button = toolbar->widgetForAction(action);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), "Open Files with Connection (Ctrl+Shift+O)");
    QEnterEvent enter(QPointF(2, 2), button->mapTo(frame, QPointF(2, 2)),
                      button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    SettleEvents();
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Bring up the Files with Connection dialog");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    SettleEvents();
    EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "");
}
} // namespace

namespace
{
// The letter after the single '&' of a menu text, lower case; none when the
// text has no mnemonic.
QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toLower();
        ++i;
    }
    return QChar();
}

TEST_F(CommandPromptTest, ToolsMenuItemsEachHaveTheirOwnKey)
{
    QMenu* tools = frame->GetFrameMenu(QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    std::map<QChar, QString> seen;
    for (QAction* action : tools->actions())
    {
        if (action->isSeparator())
            continue;
        const QChar key = MnemonicOf(action->text());
        ASSERT_FALSE(key.isNull()) << action->text().toStdString();
        const auto [it, bNew] = seen.emplace(key, action->text());
        EXPECT_TRUE(bNew) << action->text().toStdString() << " and " << it->second.toStdString();
    }
    EXPECT_EQ(seen[u'e'], "S&ervices");
    EXPECT_EQ(seen[u's'], "&Settings");
}
} // namespace
