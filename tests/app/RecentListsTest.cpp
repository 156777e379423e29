// The five recently used lists: what they hold and keep in the registry,
// how their menus show them, and what choosing an entry does, down to the
// question whether to remove an entry that could not be opened.
#include "app/ConnRecentList.h"
#include "common/CommandIds.h"
#include "platform/ui/Document.h"
#include "tests/app/NewQueryTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QDir>
#include <QFile>
#include <QMenuBar>

namespace
{
using testsupport::SettleEvents;

// Stands between the text a menu shows and the connection text behind it, as in "db1 | SQLite |
// ...", marker, "DSN=one".
const QString kMarker = QString::fromLatin1(kRecentEntryMarker);
// A section of its own for the tests that build lists directly, apart from the five sections the
// application uses.
const QString kSection = QStringLiteral("Recently Used Lists\\Test List");

// The function returns void because ASSERT_TRUE needs that. A failed ASSERT leaves only this
// helper, not the calling test. The file is flushed and closed when the QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Returns one string for each slot, with empty strings for unused ones, since GetSize gives the
// list's capacity. Tests of a list that is not full therefore cut the result with mid().
QStringList Entries(const CConnRecentList& list)
{
    QStringList entries;
    for (int i = 0; i < list.GetSize(); ++i)
        entries << list.Entry(i);
    return entries;
}

// Gives each test the application's five lists, empty and 16 entries long, and helpers that reach
// them through the File menu as a user would.
class RecentListsTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        QueryWindowHost::SetUp();
        // The size and the cleared sections must be in the profile before SetUpRecentLists runs at
        // the end, so that the lists are built from them and not from what an earlier test left.
        WriteProfileInt("Recently Used Lists", "Max Items", 16);
        // A call with neither a key nor a value clears the whole section, as in MFC.
        for (const char* list :
             {"Recent File List", "Recent OLE DB Data Links", "Recent Data Link Files",
              "Recent ODBC Data Sources", "Recent ODBC \"DSN-less\" Logins"})
            WriteProfileString(QStringLiteral("Recently Used Lists\\") + list, std::nullopt,
                               std::nullopt);
        app.SetUpRecentLists();
    }

    // The popup of the shown File menu titled title, refreshed as it opens.
    QMenu* RecentMenu(const QString& title)
    {
        // The menu is looked up on each call because opening the first query window changes the
        // File menu that is shown.
        QMenu* file = frame->GetFrameMenu(QStringLiteral("&File"));
        QMenu* popup = file ? testsupport::SubMenu(file, title) : nullptr;
        // The update brings the popup in line with the list as it is now. A popup fetched before
        // the list changed has to be fetched again through this method.
        if (popup)
            frame->Commands().UpdateMenu(popup);
        return popup;
    }

    // The greyed state is written into the text, so one list comparison covers the wording, the
    // order and which items can be chosen.
    QStringList ItemTexts(QMenu* popup)
    {
        QStringList texts;
        for (const QAction* action : popup->actions())
            texts << action->text() + (action->isEnabled() ? "" : " (greyed)");
        return texts;
    }

    // Chooses item index of the popup as the user would.
    void Choose(QMenu* popup, int index)
    {
        // Guards the index below. A failure here ends only this helper, and nothing is chosen.
        ASSERT_LT(index, popup->actions().size());
        popup->actions()[index]->trigger();
        SettleEvents();
    }
};
} // namespace

TEST(RecentListContents, FilesMoveToTheTopAndAFullListDropsItsLast)
{
    // The last two arguments are the capacity, 4 here, and whether the entries are file paths.
    // With true they are compared exactly and made absolute; the connection lists further down
    // pass false and are compared by shown text.
    CConnRecentList list(res::ID_RECENT_FILE_FIRST, kSection, "File%d", 4, true);
    for (const char* path : {"/d/a.sql", "/d/b.sql", "/d/c.sql", "/d/A.SQL"})
        list.Add(path);
    // Paths compare exactly: /d/A.SQL is another file than /d/a.sql.
    EXPECT_EQ(Entries(list), QStringList({"/d/A.SQL", "/d/c.sql", "/d/b.sql", "/d/a.sql"}));
    // Already in the list at index 2, so it moves to the top and nothing is dropped.
    list.Add("/d/b.sql");
    EXPECT_EQ(Entries(list), QStringList({"/d/b.sql", "/d/A.SQL", "/d/c.sql", "/d/a.sql"}));
    // A fifth entry in a list of four: /d/a.sql, the last one, falls out.
    list.Add("/d/e.sql");
    EXPECT_EQ(Entries(list), QStringList({"/d/e.sql", "/d/b.sql", "/d/A.SQL", "/d/c.sql"}));
    // A relative name is kept as the full path.
    list.Add("rel.sql");
    EXPECT_EQ(list.Entry(0), QDir::current().absoluteFilePath("rel.sql"));
    // A path of 300 characters is kept whole: no length limit here.
    const QString longPath = "/" + QString(299, QLatin1Char('x'));
    list.Add(longPath);
    EXPECT_EQ(list.Entry(0), longPath);
}

TEST(RecentListContents, ConnectionsMatchByTheirShownTextIgnoringCase)
{
    CConnRecentList list(res::ID_RECENT_DATALINK_FIRST, kSection, "DL%d", 16, false);
    // The third entry differs from the first in case and in its connection, yet the text before
    // the marker matches. It takes the first one's place, moves to the top and brings its new
    // connection along.
    list.Add("db1 | SQLite | ..." + kMarker + "DSN=one");
    list.Add("db2 | SQLite | ..." + kMarker + "DSN=two");
    list.Add("DB1 | sqlite | ..." + kMarker + "DSN=changed");
    // The empty third slot shows that three additions left two entries.
    EXPECT_EQ(Entries(list).mid(0, 3),
              QStringList({"DB1 | sqlite | ..." + kMarker + "DSN=changed",
                           "db2 | SQLite | ..." + kMarker + "DSN=two", ""}));
    // Entries without the marker compare whole, ignoring case.
    CConnRecentList sources(res::ID_RECENT_ODBC_DSN_FIRST, kSection, "DSN%d", 16, false);
    sources.Add("\\Sales");
    sources.Add("\\Other");
    sources.Add("\\SALES");
    EXPECT_EQ(Entries(sources).mid(0, 3), QStringList({"\\SALES", "\\Other", ""}));
}

TEST(RecentListContents, StoredEntriesEscapeSlashesHoldNoPasswordAndAreNumberedWithoutGaps)
{
    // The registry key and the profile name decide where the section is stored, so they are set
    // before the first profile call.
    SetRegistryKey("Velkora");
    SetProfileName(QString::fromLatin1(kProductTitle));
    // Values left from an earlier run would spoil the check that DL5 is absent.
    WriteProfileString(kSection, std::nullopt, std::nullopt);
    CConnRecentList list(res::ID_RECENT_DATALINK_FIRST, kSection, "DL%d", 16, false);
    // Holds a password at both levels, inside the extended properties and outside them, and
    // slashes in the database path for the escaping check below.
    const QString entry = MakeDsnLessRecentEntry(
        "db", "Driver",
        "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/t/x.db;"
        "PWD=secret\";Password=top");
    EXPECT_FALSE(entry.contains("secret"));
    EXPECT_FALSE(entry.contains("top"));
    for (int i = 1; i <= 4; ++i)
        list.Add(QStringLiteral("c%1").arg(i));
    list.Add(entry);
    // Only the stored form has the slashes replaced; Entry gives the text back with plain slashes.
    EXPECT_EQ(list.StoredEntry(0), QString(entry).replace("/", kSlashEscape));
    EXPECT_EQ(list.Entry(0), entry);
    // The list is now the long entry, c4, c3, c2, c1, so index 2 is c3. Without it four entries
    // are left.
    list.Remove(2); // c3
    list.WriteList();
    // Stored names count from 1 while indexes count from 0, so index 0 is DL1. The entries after
    // the removed one close up: c2 is DL3 and c1 is DL4.
    EXPECT_EQ(GetProfileString(kSection, "DL1"), list.StoredEntry(0));
    EXPECT_EQ(GetProfileString(kSection, "DL2"), "c4");
    EXPECT_EQ(GetProfileString(kSection, "DL3"), "c2");
    EXPECT_EQ(GetProfileString(kSection, "DL4"), "c1");
    // The default comes back, so no fifth value was written.
    EXPECT_EQ(GetProfileString(kSection, "DL5", "none"), "none");

    // A fresh list shows that reading undoes the escaping. The comparison covers all 16 slots, the
    // empty ones included.
    CConnRecentList read(res::ID_RECENT_DATALINK_FIRST, kSection, "DL%d", 16, false);
    read.ReadList();
    EXPECT_EQ(Entries(read), Entries(list));
}

// Each part of an entry may come from what a driver handed back: a part
// that reads as connection text loses its password whichever part it is,
// whether the caller stripped the connection or not.
TEST(RecentListContents, APasswordInAnyPartOfADsnLessEntryIsNeverStored)
{
    // The cases vary the part that holds the password, the spelling of its key and the quoting.
    // The braced value {Hush-1;x} contains a semicolon, so cutting at the first semicolon would
    // not remove it whole.
    const struct
    {
        const char* name;
        QString caption;
        QString description;
        QString connection;
    } cases[] = {
        {"in the caption", "DRIVER={SQLite3};Database=/t/x.db;PWD=Hush-1", "SQLite3",
         "DRIVER={SQLite3};Database=/t/x.db"},
        {"in the description", "x.db", "Driver=MariaDB Unicode;UID=u;Password=Hush-1",
         "DRIVER={SQLite3};Database=/t/x.db"},
        {"in the connection", "x.db", "SQLite3", "DRIVER={SQLite3};Database=/t/x.db;pwd={Hush-1}"},
        {"in the connection's extended properties", "x.db", "SQLite3",
         "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=/t/x.db;PWD=Hush-1\""},
        {"in every part", "SOCKET=/s;PWD=Hush-1", "UID=u;Password={Hush-1;x}",
         "Provider=MSDASQL;Password=Hush-1;Extended Properties=\"DRIVER={SQLite3};PWD=Hush-1\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString entry = MakeDsnLessRecentEntry(c.caption, c.description, c.connection);
        // Looks for the first letters only, so a password that was cut short but not removed is
        // found too.
        EXPECT_FALSE(entry.contains("Hush")) << entry.toStdString();
        // What is not a password stays, so the entry still reconnects.
        EXPECT_TRUE(entry.contains("SQLite3") || entry.contains("/s")) << entry.toStdString();
    }
}

TEST(RecentListContents, DisplayNamesCutAtTheMarkerAndShowDataSourcesByName)
{
    CConnRecentList files(res::ID_RECENT_FILE_FIRST, kSection, "File%d", 16, true);
    files.Add("/opt/ovado61/demo.sql");
    files.Add("/home/u/q.sql");
    CConnRecentList sources(res::ID_RECENT_ODBC_DSN_FIRST, kSection, "DSN%d", 16, false);
    // Each addition goes to the top, so the indexes in the table run backwards: this entry ends up
    // at index 2 and the one with the marker at index 0.
    sources.Add("/home/u/x.dsnFILEDSN=");
    sources.Add("\\Sales");
    sources.Add("caption | Driver | ..." + kMarker + "DRIVER={a/b}");
    // Covers the ways a name is shortened: a file in the given folder loses its path, a data
    // source its leading backslash, a file data source its trailing FILEDSN=, and a connection the
    // marker and what follows it.
    const struct
    {
        const CConnRecentList* list;
        int index;
        QString shown;
    } cases[] = {
        {&files, 0, "/home/u/q.sql"},
        {&files, 1, "demo.sql"}, // in the program's folder
        {&sources, 0, "caption | Driver | ..."},
        {&sources, 1, "Sales"},
        {&sources, 2, "/home/u/x.dsn"},
    };
    for (const auto& c : cases)
    {
        QString shown;
        EXPECT_TRUE(c.list->GetDisplayName(shown, c.index, "/opt/ovado61", true));
        EXPECT_EQ(shown, c.shown);
    }
    QString shown;
    // Index 2 lies within the capacity of 16, but only two files were added. An empty slot has no
    // display name.
    EXPECT_FALSE(files.GetDisplayName(shown, 2, "/opt/ovado61", true));
}

// The ampersand stands before the last digit, so 10 gives "1&0 " with the key 0. From 11 on the
// keys repeat: 11 shares the key 1 with the first item.
TEST(RecentListContents, MenuNumbersGiveEachItemItsKey)
{
    const struct
    {
        int n;
        QString text;
    } cases[] = {{1, "&1 "}, {9, "&9 "}, {10, "1&0 "}, {11, "1&1 "}, {12, "1&2 "}, {16, "1&6 "}};
    for (const auto& c : cases)
        EXPECT_EQ(RecentItemNumber(c.n), c.text);
}

TEST_F(RecentListsTest, AnEmptyListShowsOneGreyedEmptyItemInEveryMenu)
{
    // These four lists are reached with no query window open, as the frame's own File menu has
    // them too.
    for (const char* title : {"Recent OLE DB Data &Links", "Recent Data Link F&iles",
                              "Recent ODBC Data &Sources", "Recent ODBC \"DSN-less\" Lo&gins"})
    {
        QMenu* popup = RecentMenu(title);
        ASSERT_NE(popup, nullptr) << title;
        EXPECT_EQ(ItemTexts(popup), QStringList({"(Empty) (greyed)"})) << title;
    }
    // The file list is found only in the File menu of query windows, so one has to be open first.
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    QMenu* files = RecentMenu("Recent &Files");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(ItemTexts(files), QStringList({"(Empty) (greyed)"}));
}

TEST_F(RecentListsTest, EntriesAreNumberedAndAmpersandsShown)
{
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    // Added from 12 down to 1, so f1 is on top until A&B.sql is added and moves each of them down
    // by one place.
    for (int i = 12; i >= 1; --i)
        app.m_recentFiles.AddEntry(QStringLiteral("/q/f%1.sql").arg(i));
    app.m_recentFiles.AddEntry("/q/A&B.sql");
    QMenu* popup = RecentMenu("Recent &Files");
    ASSERT_NE(popup, nullptr);
    const QStringList texts = ItemTexts(popup);
    ASSERT_EQ(texts.size(), 13);
    // The ampersand in the name is doubled; Qt would take a single one as the mark of an access
    // key.
    EXPECT_EQ(texts[0], "&1 /q/A&&B.sql");
    EXPECT_EQ(texts[1], "&2 /q/f1.sql");
    // Item 10 is f9, because A&B.sql takes the first place.
    EXPECT_EQ(texts[9], "1&0 /q/f9.sql");
    EXPECT_EQ(texts[11], "1&2 /q/f11.sql");
    // The menu follows the list when it opens again.
    app.m_recentFiles.GetList()->Remove(0);
    EXPECT_EQ(ItemTexts(RecentMenu("Recent &Files")).size(), 12);
}

TEST_F(RecentListsTest, ChoosingAFileOpensItAndAGoneFileIsOfferedForRemoval)
{
    const QString folder = testsupport::MakeTempFolder("recentfiles");
    const QString there = folder + "/there.sql";
    WriteFile(there, "SELECT 42;\n");
    const QString gone = folder + "/gone.sql";
    CChildFrame* window = OpenDisconnectedWindow();
    ASSERT_NE(window, nullptr);
    // The missing file is added first, so the existing one is item 0 and the missing one item 1.
    app.m_recentFiles.AddEntry(gone);
    app.m_recentFiles.AddEntry(there);

    QMenu* popup = RecentMenu("Recent &Files");
    ASSERT_NE(popup, nullptr);
    {
        // The script has no answers, since opening a file that exists must not ask anything.
        testsupport::ScopedModalScript script({});
        Choose(popup, 0);
        EXPECT_TRUE(script.Requests().empty());
    }
    // The file is loaded into the window that was already open.
    EXPECT_EQ(window->GetActiveDocument()->GetPathName(), there);
    EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText(), "SELECT 42;\n");

    // The order of the cases matters: No keeps the entry, so the second round still finds it at
    // index 1, and Yes then removes it.
    const struct
    {
        int answer;
        QStringList left;
    } cases[] = {{IDNO, {there, gone}}, {IDYES, {there}}};
    for (const auto& c : cases)
    {
        // The first answer closes the message about the failed load, the second answers the
        // question about removal.
        testsupport::ScopedModalScript script({IDOK, c.answer});
        Choose(RecentMenu("Recent &Files"), 1);
        ASSERT_EQ(script.Requests().size(), 2u); // the load failure, then the question
        EXPECT_EQ(script.Requests()[1].text,
                  "'" + gone +
                      "'\nThe file could not be opened.\n\nDo you want to remove the file from "
                      "the Recent Files list?");
        // Only the button and icon bits are compared; other flags in the type do not matter here.
        EXPECT_EQ(script.Requests()[1].type & (MB_TYPEMASK | MB_ICONMASK),
                  MB_YESNO | MB_ICONQUESTION);
        // Together with the next check this pins the list down: the expected entries come first
        // and the slot after them is empty.
        EXPECT_EQ(Entries(*app.m_recentFiles.GetList()).mid(0, c.left.size()), c.left);
        EXPECT_TRUE(app.m_recentFiles.GetList()->Entry(static_cast<int>(c.left.size())).isEmpty());
    }
}

TEST_F(RecentListsTest, ConnectionsFillTheirListsAndReopenFromTheMenu)
{
    testsupport::NewQueryOdbcFixture odbc("OvRecent", {"CREATE TABLE t(a INTEGER)"});
    ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
    // Connecting is what fills the list here; the test adds no entry itself. The password in the
    // connection string is followed through the lists below.
    CChildFrame* window = OpenWindowConnectingTo("Provider=MSDASQL;DSN=OvRecent;PWD=hidden");
    ASSERT_NE(window, nullptr);
    CConnRecentList* sources = app.m_recentOdbcDataSources.GetList();
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->Entry(0), "\\OvRecent");
    // All five lists are searched slot by slot, so a password would also be found in a list this
    // connection does not belong to.
    for (CMruFileManager* manager :
         {&app.m_recentFiles, &app.m_recentDataLinks, &app.m_recentDataLinkFiles,
          &app.m_recentOdbcDataSources, &app.m_recentDsnLessLogins})
        for (int i = 0; i < manager->GetList()->GetSize(); ++i)
            EXPECT_FALSE(manager->GetList()->Entry(i).contains("hidden"));

    const size_t before = frame->m_queryWindows.size();
    QMenu* popup = RecentMenu("Recent ODBC Data &Sources");
    ASSERT_NE(popup, nullptr);
    // The stored "\OvRecent" appears without its backslash.
    EXPECT_EQ(ItemTexts(popup), QStringList({"&1 OvRecent"}));
    {
        testsupport::ScopedModalScript script({});
        Choose(popup, 0);
        EXPECT_TRUE(script.Requests().empty());
    }
    // Choosing the entry opens a further window and leaves the connected one as it is.
    ASSERT_EQ(frame->m_queryWindows.size(), before + 1);
    EXPECT_EQ(WindowStateOf(*frame->m_queryWindows.back()).m_strDataSource, "OvRecent");
}

TEST_F(RecentListsTest, AFailedConnectionIsOfferedForRemovalOnlyAfterARetry)
{
    // A database in a folder that does not exist cannot be opened.
    const QString bad = "Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};Database=" +
                        testsupport::MakeTempFolder("recentbad") + "/no/such/x.db\"";
    const QString entry = "bad db | SQLite3 | ..." + kMarker + bad;
    const QString question =
        "A connection could not be established using the ODBC \"DSN-less\" login:\n\n'bad db | "
        "SQLite3 | ...'\n\nDo you want to remove the ODBC \"DSN-less\" login from the Recent "
        "ODBC \"DSN-less\" Logins list?";
    // Each answer goes to one dialog in turn. Cancelling at once ends the attempt without a
    // question; after a retry and a cancel the third dialog asks about removal, and only Yes
    // removes the entry.
    const struct
    {
        std::vector<int> answers;
        bool asked;
        bool kept;
    } cases[] = {
        {{IDCANCEL}, false, true},
        {{IDRETRY, IDCANCEL, IDNO}, true, true},
        {{IDRETRY, IDCANCEL, IDYES}, true, false},
    };
    for (const auto& c : cases)
    {
        // Added in each round. While it is still in the list this only moves it to the top, so it
        // is item 0 either way.
        app.m_recentDsnLessLogins.AddEntry(entry);
        testsupport::ScopedModalScript script(c.answers);
        Choose(RecentMenu("Recent ODBC \"DSN-less\" Lo&gins"), 0);
        ASSERT_EQ(script.Requests().size(), c.answers.size());
        // Compares whether the last dialog was the question with whether it was expected, so the
        // case that must not ask is checked as well.
        EXPECT_EQ(script.Requests().back().text == question, c.asked);
        EXPECT_EQ(app.m_recentDsnLessLogins.GetList()->Entry(0) == entry, c.kept);
        // The retry mark must be gone after each choice, or the next failure would ask for removal
        // without a retry.
        EXPECT_FALSE(app.m_bConnectRetried);
    }
}

// A data link file that is gone is reported, then offered for removal.
TEST_F(RecentListsTest, AGoneDataLinkFileIsReportedAndOfferedForRemoval)
{
    const QString gone = testsupport::MakeTempFolder("recentudl") + "/gone.udl";
    app.m_recentDataLinkFiles.AddEntry(gone);
    QMenu* popup = RecentMenu("Recent Data Link F&iles");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(ItemTexts(popup), QStringList({"&1 " + gone}));
    // OK closes the error message and Yes confirms the removal. No retry is needed here, unlike
    // for a connection that fails.
    testsupport::ScopedModalScript script({IDOK, IDYES});
    Choose(popup, 0);
    ASSERT_EQ(script.Requests().size(), 2u);
    EXPECT_EQ(script.Requests()[0].text, "'" + gone + "'\nCannot open file. File not found.");
    EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(script.Requests()[1].text,
              "A connection could not be established using the Data Link File:\n\n'" + gone +
                  "'\n\nDo you want to remove the Data Link File from the Recent Data Link Files "
                  "list?");
    EXPECT_TRUE(app.m_recentDataLinkFiles.GetList()->Entry(0).isEmpty());
    // The failed choice must not leave an empty query window behind.
    EXPECT_TRUE(frame->m_queryWindows.empty());
}
