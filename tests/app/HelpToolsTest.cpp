// The Tools and Help menus as the user reaches them: the programs the tool
// items start (checked through the launch seam, so nothing really starts),
// the tools this desktop lacks shown greyed with their reason, the readme
// and archive addresses handed to the browser, the Resources submenu built
// from the stored list (its defaults, its order, a refused link), and the
// Organize Resources dialog with its Add/Properties dialog.
#include "app/MainApp.h"
#include "common/CommandIds.h"
#include "dialogs/OrganizeResourcesDlg.h"
#include "dialogs/ResourcePropertiesDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"
#include "tests/support/PopupCatcher.h"
#include "tests/support/QueryWindowHost.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/ScopedEnv.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using testsupport::ScopedEnv;
using testsupport::SettleEvents;

// The Tools and Help menus on a recording desktop (see RecordingDesktop):
// message boxes are noted and answered OK, dialogs answered by dialogScript.
class HelpToolsTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        m_desktop = std::make_unique<testsupport::RecordingDesktop>();
        m_root = m_desktop->root;
        browser = m_desktop->browser;
        editor = m_desktop->editor;
        m_ini = std::make_unique<ScopedEnv>("ODBCINI", m_root + "/user odbc.ini");
        m_answerer = std::make_unique<testsupport::ModalAnswererScope>(
            [this](const ui::ModalRequest& request)
            {
                if (dialogScript && request.dialog)
                    return dialogScript(request);
                messages << request.text;
                return IDOK;
            });
        QueryWindowHost::SetUp();
    }

    void TearDown() override
    {
        QueryWindowHost::TearDown();
        m_answerer.reset();
        m_ini.reset();
        m_desktop.reset();
    }

    QString WriteProgram(const QString& name) { return m_desktop->WriteProgram(name); }
    std::vector<testsupport::StartedProgram>& Started() { return m_desktop->started; }

    // The menu bar's menu titled title, refreshed as when it opens.
    QMenu* OpenMenu(const QString& title)
    {
        QMenu* menu = frame->GetFrameMenu(title);
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        frame->Commands().UpdateMenu(menu);
        return menu;
    }

    // Picks the item of command nID from the menu titled title, as a click.
    void Choose(const QString& title, UINT nID)
    {
        QMenu* menu = OpenMenu(title);
        ASSERT_NE(menu, nullptr);
        QAction* item = testsupport::FindCommandItem(menu, nID);
        ASSERT_NE(item, nullptr) << nID;
        frame->Commands().UpdateMenu(testsupport::MenuHolding(menu, item));
        ASSERT_TRUE(item->isEnabled()) << nID;
        item->trigger();
        SettleEvents();
    }

    QMenu* ResourcesMenu()
    {
        QMenu* help = OpenMenu(QStringLiteral("&Help"));
        return help ? testsupport::SubMenu(help, QStringLiteral("R&esources")) : nullptr;
    }

    // The link items of the Resources submenu: "id name".
    QStringList ResourceItems()
    {
        QStringList items;
        QMenu* resources = ResourcesMenu();
        if (!resources)
            return items;
        for (QAction* action : resources->actions())
        {
            const UINT nID = CCommandManager::GetCommandId(action);
            if (nID >= res::ID_RESOURCE_FIRST && nID <= res::ID_RESOURCE_LAST)
                items << QStringLiteral("%1 %2").arg(nID).arg(action->text());
        }
        return items;
    }

    static void StoreResources(const QByteArray& stored)
    {
        ASSERT_TRUE(WriteProfileBinary("General", "SQL URLs", stored));
    }

    static QByteArray StoredResources()
    {
        QByteArray stored;
        EXPECT_TRUE(GetProfileBinary("General", "SQL URLs", stored));
        return stored;
    }

    QString browser;
    QString editor;
    QStringList messages;
    // Answers a dialog's request; message boxes are noted and answered OK.
    std::function<int(const ui::ModalRequest&)> dialogScript;
    QString m_root;

private:
    std::unique_ptr<testsupport::RecordingDesktop> m_desktop;
    std::unique_ptr<ScopedEnv> m_ini;
    std::unique_ptr<testsupport::ModalAnswererScope> m_answerer;
};
} // namespace

TEST_F(HelpToolsTest, OdbcAdministratorIsTheInstalledOneElseTheUsersDataSourceFile)
{
    // None installed: the user's file is made (it may hold passwords, so
    // only its owner reads it) and opened in the text editor.
    const QString ini = m_root + "/user odbc.ini";
    Choose(QStringLiteral("&Tools"), res::ID_TOOL_ODBC_ADMINISTRATOR);
    ASSERT_EQ(Started().size(), 1u) << messages.join('\n').toStdString();
    EXPECT_EQ(Started()[0].program, editor);
    EXPECT_EQ(Started()[0].arguments, QStringList{ini});
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[ODBC Data Sources]\n"));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // An existing file is opened as it is.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[ODBC Data Sources]\nMine = SQLite3\n");
    file.close();
    Started().clear();
    Choose(QStringLiteral("&Tools"), res::ID_TOOL_ODBC_ADMINISTRATOR);
    ASSERT_EQ(Started().size(), 1u);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("[ODBC Data Sources]\nMine = SQLite3\n"));

    // An installed administrator wins, started without arguments.
    const QString administrator = WriteProgram("ODBCManageDataSourcesQ5");
    Started().clear();
    Choose(QStringLiteral("&Tools"), res::ID_TOOL_ODBC_ADMINISTRATOR);
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, administrator);
    EXPECT_TRUE(Started()[0].arguments.isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(HelpToolsTest, CommandPromptIsTheTerminalInTheProgramFolderOrSaysItIsMissing)
{
    app.m_strProgramFolder = m_root;
    Choose(QStringLiteral("&Tools"), res::ID_TOOL_COMMAND_PROMPT);
    EXPECT_TRUE(Started().empty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("The system cannot find the file specified."));

    const QString terminal = WriteProgram("x-terminal-emulator");
    messages.clear();
    Choose(QStringLiteral("&Tools"), res::ID_TOOL_COMMAND_PROMPT);
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, terminal);
    EXPECT_TRUE(Started()[0].arguments.isEmpty());
    EXPECT_EQ(Started()[0].folder, m_root);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(HelpToolsTest, ToolsWithoutACounterpartAreGreyedWithTheirReason)
{
    QMenu* tools = OpenMenu(QStringLiteral("&Tools"));
    ASSERT_NE(tools, nullptr);
    for (const UINT nID : {res::ID_TOOL_SERVICES, res::ID_TOOL_REMOTE_DESKTOP,
                           res::ID_TOOL_TASK_SCHEDULER, res::ID_TOOL_SYSTEM_INFORMATION})
    {
        QAction* item = testsupport::FindCommandItem(tools, nID);
        ASSERT_NE(item, nullptr) << nID;
        EXPECT_FALSE(item->isEnabled()) << nID;
        EXPECT_TRUE(item->toolTip().contains(QStringLiteral("not available")) ||
                    item->toolTip().contains(QStringLiteral("system's own tools")))
            << item->toolTip().toStdString();
        item->trigger();
    }
    for (const UINT nID : {res::ID_TOOL_ODBC_ADMINISTRATOR, res::ID_TOOL_COMMAND_PROMPT})
        EXPECT_TRUE(testsupport::FindCommandItem(tools, nID)->isEnabled()) << nID;
    SettleEvents();
    EXPECT_TRUE(Started().empty());
}

TEST_F(HelpToolsTest, ReadmeAndArchivesGoToTheBrowser)
{
    // A blank in the folder's name is escaped in the address.
    const QString folder = m_root + "/program folder";
    QDir().mkpath(folder);
    QFile readme(folder + "/readme.htm");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("<html></html>\n");
    readme.close();
    app.m_strProgramFolder = folder;

    struct Case
    {
        UINT nID;
        QString address;
    } cases[] = {
        // The readme is opened as the file it is; its comments section as
        // an address, so the browser goes to that place.
        {res::ID_HELP_README, folder + "/readme.htm"},
        {res::ID_HELP_FEEDBACK, "file://" + QString(m_root).replace(" ", "%20") +
                                    "/program%20folder/readme.htm#CommentsFeedback"},
        {res::ID_HELP_ARCHIVE_1, "https://web.archive.org/web/*/velkora.com/*"},
        {res::ID_HELP_ARCHIVE_2, "https://web.archive.org/web/*/orvane.com/*"},
    };
    for (const Case& c : cases)
    {
        Started().clear();
        Choose(QStringLiteral("&Help"), c.nID);
        ASSERT_EQ(Started().size(), 1u) << c.nID << messages.join('\n').toStdString();
        EXPECT_EQ(Started()[0].program, browser);
        EXPECT_EQ(Started()[0].arguments, QStringList{c.address}) << c.nID;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(HelpToolsTest, ResourcesMenuStartsWithTheDefaultsAndFollowsTheStoredList)
{
    WriteProfileString("General", QStringLiteral("SQL URLs"), std::optional<QString>());
    QMenu* resources = ResourcesMenu();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(testsupport::MenuText(resources),
              QStringLiteral("32916 - [&Archives: 33285 33291] - 47000 47001 47002 47003"));
    EXPECT_EQ(
        ResourceItems(),
        (QStringList{"47000 Microsoft ODBC Driver for SQL Server", "47001 ODBC Scalar Functions",
                     "47002 Oracle Data Access Components (ODAC)", "47003 SQL in 10 Minutes"}));
    // The defaults were stored as they are written.
    EXPECT_EQ(StoredResources(), GetDefaultResourceText());

    // A changed list shows at the next opening, sorted; the prompt of an
    // item is its address, and the item opens it.
    StoreResources("Zed|https://z.example.invalid/\nAlpha|https://a.example.invalid/\n");
    EXPECT_EQ(ResourceItems(), (QStringList{"47000 Alpha", "47001 Zed"}));
    EXPECT_EQ(frame->GetMessageString(47001), QStringLiteral("https://z.example.invalid/"));
    EXPECT_TRUE(frame->GetMessageString(47002).isEmpty());
    Choose(QStringLiteral("&Help"), 47001);
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, browser);
    EXPECT_EQ(Started()[0].arguments, QStringList{"https://z.example.invalid/"});

    // An empty stored list gives no link items, and no defaults.
    StoreResources(QByteArray());
    EXPECT_TRUE(ResourceItems().isEmpty());
    EXPECT_EQ(testsupport::MenuText(ResourcesMenu()),
              QStringLiteral("32916 - [&Archives: 33285 33291]"));
    EXPECT_TRUE(StoredResources().isEmpty());
}

TEST_F(HelpToolsTest, AStoredLinkThatIsNoWebOrMailAddressStartsNothing)
{
    StoreResources(QStringLiteral("Shell|%1\nScript|javascript:alert(1)\n").arg(editor).toUtf8());
    ASSERT_EQ(ResourceItems(), (QStringList{"47000 Script", "47001 Shell"}));
    for (const UINT nID : {47000u, 47001u})
    {
        messages.clear();
        Choose(QStringLiteral("&Help"), nID);
        ASSERT_EQ(messages.size(), 1) << nID;
        EXPECT_TRUE(messages[0].contains(QStringLiteral("only http, https, file and mailto")))
            << messages[0].toStdString();
    }
    EXPECT_TRUE(Started().empty());
}

// A file: link opens a document with its program and never starts a
// program, be it a script or a compiled one; a document beside them opens.
TEST_F(HelpToolsTest, AFileLinkToAProgramStartsNothing)
{
    const QString script = WriteProgram("tool");
    const QString notes = m_root + "/notes.txt";
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes\n");
    file.close();
    QFile::setPermissions(notes, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    StoreResources(QStringLiteral("A script|%1\nB compiled|file:///bin/true\nC notes|%2\n")
                       .arg(QUrl::fromLocalFile(script).toString(QUrl::FullyEncoded),
                            QUrl::fromLocalFile(notes).toString(QUrl::FullyEncoded))
                       .toUtf8());
    ASSERT_EQ(ResourceItems(),
              (QStringList{"47000 A script", "47001 B compiled", "47002 C notes"}));
    const struct
    {
        UINT nID;
        QString program;
    } refused[] = {{47000u, script}, {47001u, "/bin/true"}};
    for (const auto& c : refused)
    {
        messages.clear();
        Choose(QStringLiteral("&Help"), c.nID);
        ASSERT_EQ(messages.size(), 1) << c.nID;
        EXPECT_TRUE(messages[0].startsWith("'" + c.program + "'\nThis is a program."))
            << messages[0].toStdString();
    }
    EXPECT_TRUE(Started().empty());

    // An executable bit alone does not make a document a program.
    messages.clear();
    Choose(QStringLiteral("&Help"), 47002u);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(Started().size(), 1u);
    EXPECT_EQ(Started()[0].program, editor);
    EXPECT_EQ(Started()[0].arguments, QStringList{notes});
}

// F1 opens the readme as Help > Readme does.
TEST_F(HelpToolsTest, F1OpensTheReadme)
{
    QFile readme(m_root + "/readme.htm");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("<html></html>\n");
    readme.close();
    app.m_strProgramFolder = m_root;
    frame->activateWindow();
    testsupport::PressKey(frame, Qt::Key_F1, Qt::NoModifier);
    SettleEvents();
    ASSERT_EQ(Started().size(), 1u) << messages.join('\n').toStdString();
    EXPECT_EQ(Started()[0].program, browser);
    EXPECT_EQ(Started()[0].arguments, QStringList{m_root + "/readme.htm"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Without a program that can show the readme, the message names the one
// that is missing instead of saying the readme cannot be found.
TEST_F(HelpToolsTest, ReadmeWithoutAProgramToShowItNamesWhatIsMissing)
{
    QFile readme(m_root + "/readme.htm");
    ASSERT_TRUE(readme.open(QIODevice::WriteOnly));
    readme.write("<html></html>\n");
    readme.close();
    app.m_strProgramFolder = m_root;
    const QString viewer = WriteProgram("textviewer");
    const QString applications = m_root + "/data/applications/";
    ASSERT_TRUE(QFile::remove(applications + "ovtest-browser.desktop"));
    {
        QFile entry(applications + "ovtest-viewer.desktop");
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Only a viewer that runs in a terminal, and no terminal.
        entry.write(("[Desktop Entry]\nType=Application\nName=Viewer\nExec=\"" + viewer +
                     "\" %f\nTerminal=true\nMimeType=text/html;\n")
                        .toUtf8());
    }
    Choose(QStringLiteral("&Help"), res::ID_HELP_README);
    EXPECT_TRUE(Started().empty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "'" + m_root + "/readme.htm'\nThe program registered to open it, \"" +
                               viewer +
                               "\", runs in a terminal, and no terminal program is installed "
                               "(x-terminal-emulator).");

    // With no program at all for it (nor for text, which a page also is),
    // the message says what is missing.
    ASSERT_TRUE(QFile::remove(applications + "ovtest-viewer.desktop"));
    ASSERT_TRUE(QFile::remove(applications + "ovtest-editor.desktop"));
    messages.clear();
    Choose(QStringLiteral("&Help"), res::ID_HELP_README);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "'" + m_root +
                               "/readme.htm'\nNo installed program is registered to open it "
                               "(text/html).");
    EXPECT_TRUE(Started().empty());
}

// Every place in the readme the program links to is there: the comments
// section of Help > Comments and Feedback, and the known limitations the
// results-in-text warning (View > Results in Text) links to.
TEST_F(HelpToolsTest, TheReadmeHoldsEveryPlaceTheProgramLinksTo)
{
    const QString programFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
    ASSERT_FALSE(programFolder.isEmpty()) << "OV_PROGRAM_DIR is not set";
    QFile readme(programFolder + "/readme.htm");
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << readme.fileName().toStdString();
    const QString text = QString::fromUtf8(readme.readAll());
    app.m_strProgramFolder = programFolder;
    app.m_nTaskDialogSupport = 1;

    QStringList links;
    Choose(QStringLiteral("&Help"), res::ID_HELP_FEEDBACK);
    ASSERT_EQ(Started().size(), 1u) << messages.join('\n').toStdString();
    links << Started()[0].arguments.value(0);

    CChildFrame* window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
    ASSERT_NE(window, nullptr);
    SettleEvents();
    dialogScript = [&](const ui::ModalRequest& request)
    {
        const QRegularExpression href("href=\"([^\"]+)\"");
        for (auto match = href.globalMatch(request.text); match.hasNext();)
            links << match.next().captured(1);
        return IDOK;
    };
    Choose(QStringLiteral("&View"), ID_TOGGLE_RESULTS_IN_TEXT);
    ASSERT_EQ(links.size(), 2) << links.join('\n').toStdString();
    for (const QString& link : links)
    {
        const QUrl url(link);
        EXPECT_EQ(url.toLocalFile(), programFolder + "/readme.htm") << link.toStdString();
        ASSERT_FALSE(url.fragment().isEmpty()) << link.toStdString();
        EXPECT_TRUE(text.contains("id=\"" + url.fragment() + "\"")) << link.toStdString();
    }
}

// The Organize dialog, reached from Help > Resources > Organize Resources...,
// and its Add and Properties dialog.
namespace
{
struct ItemAnswer
{
    QString name;
    QString url;
    bool bOk = true;
};

class OrganizeResourcesTest : public HelpToolsTest
{
protected:
    // Opens the dialog from the menu, runs body on it, and presses OK
    // (bOk) or Cancel. Add/Properties requests take the answers in order,
    // their captions noted.
    void WithDialog(const std::function<void(COrganizeResourcesDlg&)>& body, bool bOk = true)
    {
        bool bRan = false;
        dialogScript = [&](const ui::ModalRequest& request)
        {
            if (auto* organize = dynamic_cast<COrganizeResourcesDlg*>(request.dialog))
            {
                body(*organize);
                bRan = true;
                return bOk ? IDOK : IDCANCEL;
            }
            auto* item = dynamic_cast<CResourcePropertiesDlg*>(request.dialog);
            EXPECT_NE(item, nullptr);
            if (!item)
                return IDCANCEL;
            captions << item->windowTitle() + ":" + item->NameEdit()->text() + "=" +
                            item->UrlEdit()->text();
            if (answers.empty())
                return IDCANCEL;
            const ItemAnswer answer = answers.front();
            answers.erase(answers.begin());
            item->NameEdit()->setText(answer.name);
            item->UrlEdit()->setText(answer.url);
            return answer.bOk ? IDOK : IDCANCEL;
        };
        ResourcesMenu();
        Choose(QStringLiteral("&Help"), res::ID_HELP_ORGANIZE_RESOURCES);
        dialogScript = nullptr;
        EXPECT_TRUE(bRan);
    }

    static QStringList Rows(COrganizeResourcesDlg& dialog)
    {
        QStringList rows;
        CListCtrl* list = dialog.GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows << list->GetItemText(i, 0) + "=" + list->GetItemText(i, 1);
        return rows;
    }

    static int Selected(COrganizeResourcesDlg& dialog)
    {
        return dialog.GetList()->GetNextItem(-1, LVNI_SELECTED);
    }

    static void Select(COrganizeResourcesDlg& dialog, int nItem)
    {
        CListCtrl* list = dialog.GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, LVIS_SELECTED);
        list->SetItemState(nItem, LVIS_SELECTED, LVIS_SELECTED);
    }

    std::vector<ItemAnswer> answers;
    QStringList captions;
};
} // namespace

TEST_F(OrganizeResourcesTest, AddRefusesBlankRepeatedOrBarredNamesAndBlankAddresses)
{
    StoreResources("Docs|https://docs.example.invalid/\n");
    answers = {
        {"   ", "https://x.example.invalid/"},
        {"DOCS", "https://x.example.invalid/"},
        {"A|B", "https://x.example.invalid/"},
        {"  New one  ", "   "},
        {"  New one  ", "  https://new.example.invalid/  "},
    };
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            EXPECT_EQ(Rows(dialog), QStringList{"Docs=https://docs.example.invalid/"});
            dialog.AddButton()->click();
            EXPECT_EQ(Rows(dialog), (QStringList{"Docs=https://docs.example.invalid/",
                                                 "New one=https://new.example.invalid/"}));
            EXPECT_EQ(Selected(dialog), 1);
            EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
        });
    EXPECT_EQ(
        messages,
        (QStringList{"Name is a required field.", "The name you have entered already exists.",
                     "The name cannot contain the character \"|\".", "URL is a required field."}));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(captions.front().startsWith("Add:"));
    EXPECT_EQ(StoredResources(), QByteArray("Docs|https://docs.example.invalid/\n"
                                            "New one|https://new.example.invalid/\n"));
    EXPECT_EQ(ResourceItems(), (QStringList{"47000 Docs", "47001 New one"}));
}

TEST_F(OrganizeResourcesTest, PropertiesMayTakeAnExistingNameAndCancelStoresNothing)
{
    StoreResources("A|https://a.example.invalid/\nB|https://b.example.invalid/\n");
    answers = {{"a", "https://b2.example.invalid/"}};
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            Select(dialog, 1);
            dialog.PropertiesButton()->click();
            EXPECT_EQ(Rows(dialog), (QStringList{"A=https://a.example.invalid/",
                                                 "a=https://b2.example.invalid/"}));
        });
    EXPECT_EQ(captions, QStringList{"Properties:B=https://b.example.invalid/"});
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(StoredResources(),
              QByteArray("A|https://a.example.invalid/\na|https://b2.example.invalid/\n"));

    const QByteArray before = StoredResources();
    WithDialog([&](COrganizeResourcesDlg& dialog) { dialog.OnRemove(); }, false);
    EXPECT_EQ(StoredResources(), before);
}

TEST_F(OrganizeResourcesTest, RemovingSelectsTheRowBeforeAndAnEmptyListIsStoredEmpty)
{
    StoreResources("A|https://a/\nB|https://b/\nC|https://c/\n");
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            EXPECT_EQ(Selected(dialog), 0);
            Select(dialog, 2);
            dialog.RemoveButton()->click();
            EXPECT_EQ(Rows(dialog), (QStringList{"A=https://a/", "B=https://b/"}));
            EXPECT_EQ(Selected(dialog), 1);
            // The first row gone, the new first row is selected.
            Select(dialog, 0);
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(dialog.GetList(), &del);
            EXPECT_EQ(Rows(dialog), QStringList{"B=https://b/"});
            EXPECT_EQ(Selected(dialog), 0);
            // A right click on the list offers Remove and Properties for
            // the selected row, greyed once the list is empty.
            const auto rightClick = [&](const QString& choose)
            {
                auto catcher = std::make_unique<testsupport::PopupCatcher>(choose);
                QWidget* viewport = dialog.GetList()->viewport();
                QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                        viewport->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(viewport, &click);
                return catcher;
            };
            auto catcher = rightClick(QStringLiteral("Remove"));
            EXPECT_EQ(catcher->items, (QStringList{"Remove", "Properties"}));
            EXPECT_TRUE(catcher->bChosen);
            EXPECT_TRUE(Rows(dialog).isEmpty());
            EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
            EXPECT_FALSE(dialog.PropertiesButton()->isEnabled());
            catcher = rightClick(QString());
            EXPECT_EQ(catcher->items, (QStringList{"Remove (greyed)", "Properties (greyed)"}));
        });
    QByteArray stored;
    ASSERT_TRUE(GetProfileBinary("General", "SQL URLs", stored));
    EXPECT_TRUE(stored.isEmpty());
    EXPECT_TRUE(ResourceItems().isEmpty());
}

TEST_F(OrganizeResourcesTest, SortedRowsAreStoredInTheirShownOrder)
{
    StoreResources("b|https://1/\nA|https://3/\nc|https://2/\n");
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            // Listed as the menu has them, by bytes; then a heading click sorts
            // without regard to case, descending first.
            EXPECT_EQ(Rows(dialog), (QStringList{"A=https://3/", "b=https://1/", "c=https://2/"}));
            dialog.OnColumnClick(0);
            EXPECT_EQ(Rows(dialog), (QStringList{"c=https://2/", "b=https://1/", "A=https://3/"}));
            dialog.OnColumnClick(1);
            EXPECT_EQ(Rows(dialog), (QStringList{"b=https://1/", "c=https://2/", "A=https://3/"}));
        });
    EXPECT_EQ(StoredResources(), QByteArray("b|https://1/\nc|https://2/\nA|https://3/\n"));
}

TEST_F(OrganizeResourcesTest, NamesShowWholeAndTheAddressTakesTheRestOfTheList)
{
    const QString name = QStringLiteral("Microsoft ODBC Driver for SQL Server");
    StoreResources((name + QStringLiteral("|https://example.org/") +
                    QString(300, QLatin1Char('a')) + QStringLiteral("\nx|https://e/\n"))
                       .toUtf8());
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            // Shown as the dialog shows itself, laid out at its own size.
            dialog.show();
            QApplication::processEvents();
            CListCtrl* list = dialog.GetList();
            const int width = list->viewport()->width();
            EXPECT_GT(width, 200);
            // The name's text and the row's image fit in its column.
            EXPECT_GE(list->GetColumnWidth(0),
                      list->fontMetrics().horizontalAdvance(name) +
                          list->style()->pixelMetric(QStyle::PM_SmallIconSize));
            // The address fills the rest and nothing lies beyond the side.
            EXPECT_EQ(list->GetColumnWidth(0) + list->GetColumnWidth(1), width);
            EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
            dialog.hide();
        });
}

TEST_F(OrganizeResourcesTest, AddAtTheLimitOf2048RowsSaysSoAndOpensNothing)
{
    QByteArray stored;
    for (int i = 0; i < 2048; ++i)
        stored += QStringLiteral("n%1|https://e/%1\n").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
    StoreResources(stored);
    answers = {{"extra", "https://x/"}};
    WithDialog(
        [&](COrganizeResourcesDlg& dialog)
        {
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 2048);
            dialog.AddButton()->click();
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 2048);
        });
    EXPECT_EQ(messages, QStringList{"Number of items exceed the maximum limit. The maximum limit "
                                    "is 2048."});
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_EQ(answers.size(), 1u);
}
