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
#include <set>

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
        {ID_EXECUTE_QUERY, "Execute Query (F5/Ctrl+E/Alt+X)", "Execute Query (F5/Ctrl+E/Alt+X)"},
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

// The prompts the program's strings give, by command id: where a string
// holds only its tooltip part, that text is the prompt.
struct PromptOf
{
    UINT nFirst;
    UINT nLast;
    const char* prompt;
};

const PromptOf kPartPrompts[] = {
    {32805, 32805, "Open a new window with current connection attributes"},
    {33245, 33245, "Open a new window with changed connection attributes"},
    {33211, 33211, "Bring up the Files with Connection dialog"},
    {32776, 32776, "Establish a new connection using data link properties"},
    {32884, 32884, "Establish a new connection from an existing Microsoft data link file"},
    {33106, 33106,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and an existing ODBC data source"},
    {33110, 33110, "Establish a new connection using a connection string"},
    {33243, 33243, "Disconnected Query"},
    {57601, 57601, "Open File (Ctrl+O)"},
    {57603, 57603, "Save (Ctrl+S)"},
    {57608, 57608, "Print (Ctrl+Shift+P)"},
    {57635, 57635, "Cut (Ctrl+X)"},
    {57634, 57634, "Copy (Ctrl+C)"},
    {57637, 57637, "Paste (Ctrl+V)"},
    {57636, 57636, "Find (Ctrl+F)"},
    {33014, 33014, "Find in Files (Ctrl+Shift+F)"},
    {33015, 33015, "Stop Find in Files (Esc)"},
    {32828, 32828, "Object Explorer (Ctrl+Alt+L)"},
    {216, 216, "Output (Ctrl+Alt+O)"},
    {32827, 32827, "Toggle Results in Text mode on and off "},
    {32819, 32819, "Messages or Results Grid (Ctrl+Alt+M)"},
    // These strings only name the commands; a sentence of the program's own
    // says what each does.
    {32941, 32941, "Move to the next pane"},
    {32942, 32942, "Move to the previous pane"},
    {32939, 32939, "Change object explorer options"},
    {32773, 32773, "Execute Query (F5/Ctrl+E/Alt+X)"},
    {32881, 32881, "Execute and Save As (Ctrl+F5)"},
    {33126, 33126,
     "Execute the query, save result set(s) in CSV file format, and opt to have a copy of the "
     "resulting CSV data published as an Excel file"},
    {33282, 33282,
     "Execute the query, save result set(s) in HTML file format, and opt to have the HTML data "
     "published"},
    {33125, 33125,
     "Execute the query, save result set(s) in XML file format, and opt to have the XML data "
     "published"},
    {33123, 33123,
     "Execute the query and save result set(s) in Advanced Data Tablegram (ADTG) file format"},
    {32800, 32800, "Cancel Executing Query (Alt+Break/Esc)"},
    {32945, 32945, "Move to the batch or tag containing the next error or tag, respectively"},
    {32947, 32947, "Move to the batch or tag containing the previous error or tag, respectively"},
    {32790, 32790, "Previous Result Grid (Ctrl+1)"},
    {32792, 32792, "Next Result Grid (Ctrl+2)"},
    {32796, 32796, "First Result Grid (Ctrl+3)"},
    {32794, 32794, "Last Result Grid (Ctrl+4)"},
    {32926, 32926, "Go to Grid (Ctrl+D)"},
    {33173, 33173, "Reconnect (F9)"},
    {33174, 33174, "Close the window's connection"},
    {33181, 33181, "Change Attributes"},
    {33278, 33278, "Change Attributes Using Connection String"},
    {33196, 33196, "Reconnect All (Ctrl+Shift+F9)"},
    {33195, 33195, "Close the connections of all windows"},
    {32874, 32874, "Change current connection options"},
    {33148, 33148, "Commit Transaction (Ctrl+J)"},
    {33149, 33149, "Rollback Transaction (Ctrl+Shift+J)"},
    {33199, 33199, "Commit All"},
    {33200, 33200, "Rollback All"},
    {32825, 32825, "Dump OLE DB provider-specific properties"},
    {32883, 32883, "Display OLE DB provider-specific types"},
    {32928, 32928, "Dump OLE DB provider-specific keywords"},
    {32929, 32929, "Dump OLE DB provider-specific literals"},
    {224, 224, "Display ODBC driver information"},
    {33158, 33158, "Quick Windows (Ctrl+Q)"},
    // Window > Arrange: their strings only name them, as their items do; a
    // sentence of the program's own says what each does.
    {33222, 33222, "Show the windows running queries and minimize the others"},
    {33226, 33226, "Show the windows with pending transactions and minimize the others"},
    {33227, 33227, "Show the windows with Find in Files results and minimize the others"},
    {33225, 33225, "Show the disconnected windows and minimize the others"},
    {33231, 33231, "Show the windows whose queries were canceled and minimize the others"},
    {33232, 33232, "Show the connected windows and minimize the others"},
    {57649, 57649, "Arrange the icons of the minimized windows"},
    {57616, 57631, "Open this document"},
    {33079, 33094, "Establish a new connection using this OLE DB data link"},
    {32889, 32904, "Establish a new connection using this Microsoft data link file"},
    {33054, 33069,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC data source"},
    {32995, 33010,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC \"DSN-less\" login"},
    {50000, 52048,
     "Establish a new connection using the Microsoft OLE DB Provider for ODBC Drivers "
     "(MSDASQL.DLL) and this ODBC driver"},
    {52500, 54548,
     "Open an existing file in a new window with new connection using the Microsoft OLE DB "
     "Provider for ODBC Drivers (MSDASQL.DLL) and this ODBC driver"},
};

// The prompt of nID by the table above; null for a command without one.
const PromptOf* PartPromptOf(UINT nID)
{
    for (const PromptOf& entry : kPartPrompts)
        if (nID >= entry.nFirst && nID <= entry.nLast)
            return &entry;
    return nullptr;
}

// Every command of the menus and every toolbar button shows its prompt, word
// for word, in the message pane (a button while the pointer is over it);
// a command whose string gives none shows a sentence of the program's own.
TEST_F(CommandPromptTest, EveryCommandShowsThePromptOfItsStringWordForWord)
{
    std::set<const PromptOf*> seen;
    const std::map<UINT, QAction*> menuCommands = MenuCommands();
    for (const auto& [nID, action] : menuCommands)
    {
        // A Resources item's prompt is its address.
        if (nID >= 47000 && nID <= 49048)
            continue;
        const PromptOf* entry = PartPromptOf(nID);
        if (entry)
        {
            EXPECT_EQ(action->statusTip(), QString::fromUtf8(entry->prompt))
                << "menu command " << nID << " " << action->text().toStdString();
            seen.insert(entry);
        }
        else
        {
            EXPECT_FALSE(action->statusTip().isEmpty())
                << "menu command " << nID << " " << action->text().toStdString();
        }
    }

    QToolBar* toolbar = &WindowStateOf(*window).m_wndToolBar;
    int nButtons = 0;
    for (QAction* action : toolbar->actions())
    {
        const UINT nID = CCommandManager::GetCommandId(action);
        QWidget* button = toolbar->widgetForAction(action);
        if (!nID || !button)
            continue;
        ++nButtons;
        const PromptOf* entry = PartPromptOf(nID);
        ASSERT_NE(entry, nullptr) << "button " << nID;
        seen.insert(entry);
        COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QStringLiteral("Ready for work"));
        QEnterEvent enter(QPointF(2, 2), button->mapTo(frame, QPointF(2, 2)),
                          button->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), QString::fromUtf8(entry->prompt))
            << "button " << nID;
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready for work"));
    }
    EXPECT_EQ(nButtons, 26);
    // Every fixed command of the table was met; a range only once its list
    // holds an entry.
    for (const PromptOf& entry : kPartPrompts)
    {
        if (entry.nFirst == entry.nLast)
        {
            EXPECT_TRUE(seen.count(&entry)) << "no menu item or button for " << entry.nFirst;
        }
    }
}

TEST_F(CommandPromptTest, HighlightedMenuItemShowsItsPromptInTheMessagePane)
{
    COVStatusBar::SetPaneText(frame->m_wndStatusBar, 0, QStringLiteral("Ready for work"));
    int nPrompts = 0;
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
            // Every command says what it does.
            EXPECT_FALSE(prompt.isEmpty()) << nID;
            if (!prompt.isEmpty())
            {
                ++nPrompts;
                EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), prompt) << nID;
            }
        }
        menu->close();
        frame->menuBar()->setActiveAction(nullptr);
        SettleEvents();
        EXPECT_EQ(frame->m_wndStatusBar.GetPaneText(0), "Ready for work");
    }
    EXPECT_GE(nPrompts, 3);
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
