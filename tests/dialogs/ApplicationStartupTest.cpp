// Tools > Customize > Application Startup... as the user reaches it: the
// start-up items offered (the ODBC ones only with the ODBC provider), the
// stored item selected again (a driver no longer installed selects the
// opened "DSN-less" folder with OK off), what OK stores and refuses, the
// double click on a driver and on the folder, and the folder browser behind
// "...".
#include "common/CommandIds.h"
#include "dialogs/CustomizeApplicationStartup.h"
#include "platform/registry/Profile.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace
{
using optionstest::ClickButton;
using testsupport::SettleEvents;
using Script = optionstest::DialogScript<CCustomizeApplicationStartup>;

// The menu texts from the menu bar down to the command, followed in this order.
const QStringList kStartupItem = {"Tools", "Customize", "Application Startup..."};
const QString kSection = QStringLiteral("Customize\\Application Startup");
const QString kDsnLess = QStringLiteral("Startup \"DSN-less\" String");
const QString kFolderText = QStringLiteral("ODBC \"DSN-less\" Logins");

// Yields null if the control with this number is missing or is no tree widget; the tests use the
// result unchecked.
QTreeWidget* Tree(CCustomizeApplicationStartup& dialog)
{
    return qobject_cast<QTreeWidget*>(dialog.Control(1109));
}
QLineEdit* FolderEdit(CCustomizeApplicationStartup& dialog)
{
    return qobject_cast<QLineEdit*>(dialog.Control(1124));
}

// The search is recursive, so it also finds a driver inside the closed folder. The result is null
// when nothing matches, which is how the tests see that the folder is not offered.
QTreeWidgetItem* FindItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found =
        tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// The tree as text: root items in order, a folder's children in brackets.
QStringList TreeTexts(QTreeWidget* tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
    {
        const QTreeWidgetItem* item = tree->topLevelItem(i);
        QString text = item->text(0);
        // Only one level is descended, and an item without children gets no brackets. A folder
        // with two drivers reads "ODBC "DSN-less" Logins [Alpha Driver, Beta Driver]".
        if (item->childCount() > 0)
        {
            QStringList children;
            for (int j = 0; j < item->childCount(); ++j)
                children << item->child(j)->text(0);
            text += " [" + children.join(", ") + "]";
        }
        texts << text;
    }
    return texts;
}

// A double click of the left button on the item, as the mouse sends it.
void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The item's rectangle is relative to the visible part of the tree, so scrolling and layout
    // must be finished before its centre is taken.
    tree->scrollToItem(item);
    SettleEvents();
    const QPoint point = tree->visualItemRect(item).center();
    // Item views receive their mouse events on the viewport; the same events sent to the tree
    // itself would not hit the item.
    QWidget* viewport = tree->viewport();
    const QPointF local(point);
    const QPointF global(viewport->mapToGlobal(point));
    auto send = [&](QEvent::Type type)
    {
        // The fifth argument is the set of buttons held after the event, hence none on a release.
        QMouseEvent event(type, local, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    // In Qt the double click event takes the place of the second press, so the order is press,
    // release, double click, release.
    send(QEvent::MouseButtonDblClick);
    send(QEvent::MouseButtonRelease);
    QApplication::processEvents();
}

// Gives each test a query window with an empty start-up section, the ODBC provider present and two
// drivers. Tests change the profile or the provider flag first and then open the dialog through
// Run; what the dialog shows is read inside the step, what it stored is read after Run returns.
class ApplicationStartupTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base would otherwise only leave the base's function, and the
        // lines below would go on with an unfinished window.
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        // A missing entry name removes the whole section, so values stored by an earlier test
        // cannot leak in.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        app.m_bOdbcProviderAvailable = true;
        // The driver names carry the dots of a menu text here; the tree is expected to show them
        // without, as "Alpha Driver".
        frame->m_newQueryDrivers = {{res::ID_NEW_QUERY_DRIVER_FIRST, "Alpha Driver..."},
                                    {res::ID_NEW_QUERY_DRIVER_FIRST + 1, "Beta Driver..."}};
    }

    // Runs the command with one step on the dialog.
    void Run(const Script::Step& step, Script::FolderStep onFolder = {},
             QStringList* messages = nullptr)
    {
        // The script has to exist before the command is chosen, since the dialog opens during the
        // command and the script is what works it.
        Script script({step}, std::move(onFolder));
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kStartupItem));
        SettleEvents();
        // A single caption proves that the dialog opened exactly once and that no other was
        // caught.
        EXPECT_EQ(script.m_captions, QStringList{"Application Startup"});
        // A caller that passes no list expects silence, so a stray message fails the test.
        if (messages)
            *messages = script.m_messages;
        else
            EXPECT_TRUE(script.m_messages.isEmpty()) << script.m_messages.join("|").toStdString();
    }

    QTemporaryDir folder;
};

// Without the provider both the data sources item and the folder with its drivers disappear, while
// the other items keep their order.
TEST_F(ApplicationStartupTest, TheOdbcItemsAreOfferedOnlyWithTheOdbcProvider)
{
    struct Case
    {
        bool bOdbc;
        QStringList texts;
    };
    const Case cases[] = {
        {true,
         {"Data Link Properties", "Microsoft Data Link File Open Dialog", "ODBC Data Sources",
          kFolderText + " [Alpha Driver, Beta Driver]", "Connection String Dialog",
          "Files with Connection Dialog", "<None>"}},
        {false,
         {"Data Link Properties", "Microsoft Data Link File Open Dialog",
          "Connection String Dialog", "Files with Connection Dialog", "<None>"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bOdbc);
        app.m_bOdbcProviderAvailable = c.bOdbc;
        QStringList texts;
        Run(
            [&](CCustomizeApplicationStartup& dialog)
            {
                texts = TreeTexts(Tree(dialog));
                return ClickButton(dialog, QDialogButtonBox::Cancel);
            });
        EXPECT_EQ(texts, c.texts);
    }
}

// The stored numbers are 1 to 6 here, with 3 meaning a DSN-less driver whose name is stored apart.
// An ODBC item stored while the provider is absent falls back to "<None>", whereas an empty
// profile gives "Data Link Properties". The folder edit and its button are enabled for item 1
// alone.
TEST_F(ApplicationStartupTest, TheStoredItemIsSelectedAgain)
{
    struct Case
    {
        const char* name;
        std::optional<int> item; // nullopt: nothing stored
        QString driver;          // the stored DSN-less driver, empty for none
        bool bOdbc;
        QString selected;
        bool bExpanded; // the DSN-less folder is open
        bool bOk;       // OK is enabled
        bool bFolderControls;
    };
    // Note the two rows with a driver and ODBC: an installed one is selected while its folder
    // still reports closed, a missing one selects the folder itself, opens it and turns OK off,
    // because a folder is no start-up item.
    const Case cases[] = {
        {"empty profile", {}, "", true, "Data Link Properties", false, true, false},
        {"data link file", 1, "", true, "Microsoft Data Link File Open Dialog", false, true, true},
        {"data sources", 2, "", true, "ODBC Data Sources", false, true, false},
        {"data sources without ODBC", 2, "", false, "<None>", false, true, false},
        {"installed driver", 3, "Beta Driver", true, "Beta Driver", false, true, false},
        {"driver gone", 3, "Gone Driver", true, kFolderText, true, false, false},
        {"driver without ODBC", 3, "Beta Driver", false, "<None>", false, true, false},
        {"connection string", 4, "", true, "Connection String Dialog", false, true, false},
        {"none", 5, "", true, "<None>", false, true, false},
        {"files with connection", 6, "", true, "Files with Connection Dialog", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The section is emptied for each case, or the driver name of one row would still be there
        // in the next.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        if (c.item)
            WriteProfileInt(kSection, QStringLiteral("Startup Item"), *c.item);
        if (!c.driver.isEmpty())
            WriteProfileString(kSection, kDsnLess, c.driver);
        app.m_bOdbcProviderAvailable = c.bOdbc;
        QString selected;
        bool bExpanded = false, bOk = false, bEdit = false, bBrowse = false;
        QString shownFolder;
        Run(
            [&](CCustomizeApplicationStartup& dialog)
            {
                QTreeWidgetItem* current = Tree(dialog)->currentItem();
                selected = current ? current->text(0) : QString();
                QTreeWidgetItem* folderItem = FindItem(Tree(dialog), kFolderText);
                // Without ODBC the folder item does not exist, and the null check makes that count
                // as closed.
                bExpanded = folderItem && folderItem->isExpanded();
                bOk = dialog.Control(IDOK)->isEnabled();
                bEdit = FolderEdit(dialog)->isEnabled();
                bBrowse = dialog.Control(1002)->isEnabled();
                shownFolder = FolderEdit(dialog)->text();
                // Leaving with Cancel means that the dialog only shows the stored state and does
                // not write it back.
                return ClickButton(dialog, QDialogButtonBox::Cancel);
            });
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(bExpanded, c.bExpanded);
        EXPECT_EQ(bOk, c.bOk);
        EXPECT_EQ(bEdit, c.bFolderControls);
        EXPECT_EQ(bBrowse, c.bFolderControls);
        // Without a stored folder the default folder for files is offered.
        EXPECT_EQ(shownFolder, app.GetDefaultFolder(false));
        EXPECT_FALSE(shownFolder.isEmpty());
    }
}

TEST_F(ApplicationStartupTest, AGoneDriverKeepsOkOffUntilADriverIsChosen)
{
    WriteProfileInt(kSection, QStringLiteral("Startup Item"), 3);
    WriteProfileString(kSection, kDsnLess, QStringLiteral("Gone Driver"));
    // Starts true, the unwanted value, so the check below fails if the step did not run.
    bool bOkOnFolder = true;
    Run(
        [&](CCustomizeApplicationStartup& dialog)
        {
            bOkOnFolder = dialog.Control(IDOK)->isEnabled();
            // Choosing a driver must turn OK on again, since the click that follows has to store
            // it.
            Tree(dialog)->setCurrentItem(FindItem(Tree(dialog), "Alpha Driver"));
            return ClickButton(dialog, QDialogButtonBox::Ok);
        });
    EXPECT_FALSE(bOkOnFolder);
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Startup Item"), -1), 3);
    // The stored name of the missing driver is replaced, while the item number stays 3.
    EXPECT_EQ(GetProfileString(kSection, kDsnLess, QString()), "Alpha Driver");
}

// Each case starts from item 3, "Beta Driver" and a stored folder. OK changes the item number, and
// beyond that a driver changes the DSN-less string alone and the data link item the folder alone;
// the other items leave both as they were, so an earlier choice is remembered.
TEST_F(ApplicationStartupTest, OkStoresTheItemAndOnlyItsOwnValue)
{
    const QString storedFolder = folder.path();
    struct Case
    {
        QString item;
        int nStored;
        QString udl;    // UDL Location afterwards
        QString driver; // the DSN-less string afterwards
    };
    const QString other = QDir(folder.path()).filePath("other");
    // The folder must exist, because OK refuses one that does not.
    ASSERT_TRUE(QDir().mkpath(other));
    const Case cases[] = {
        {"<None>", 5, storedFolder, "Beta Driver"},
        {"Data Link Properties", 0, storedFolder, "Beta Driver"},
        {"Connection String Dialog", 4, storedFolder, "Beta Driver"},
        {"Files with Connection Dialog", 6, storedFolder, "Beta Driver"},
        {"ODBC Data Sources", 2, storedFolder, "Beta Driver"},
        {"Alpha Driver", 3, storedFolder, "Alpha Driver"},
        {"Microsoft Data Link File Open Dialog", 1, other, "Beta Driver"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item.toStdString());
        WriteProfileInt(kSection, QStringLiteral("Startup Item"), 3);
        WriteProfileString(kSection, QStringLiteral("UDL Location"), storedFolder);
        WriteProfileString(kSection, kDsnLess, QStringLiteral("Beta Driver"));
        Run(
            [&](CCustomizeApplicationStartup& dialog)
            {
                EXPECT_EQ(FolderEdit(dialog)->text(), storedFolder);
                Tree(dialog)->setCurrentItem(FindItem(Tree(dialog), c.item));
                // The edit is enabled for the data link item alone. The blanks around the path
                // check trimming: "  <other> " has to be stored as the bare path, as the last row
                // expects.
                if (FolderEdit(dialog)->isEnabled())
                    FolderEdit(dialog)->setText("  " + other + " ");
                return ClickButton(dialog, QDialogButtonBox::Ok);
            });
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Startup Item"), -1), c.nStored);
        EXPECT_EQ(GetProfileString(kSection, QStringLiteral("UDL Location"), QString()), c.udl);
        EXPECT_EQ(GetProfileString(kSection, kDsnLess, QString()), c.driver);
    }
}

TEST_F(ApplicationStartupTest, ADataLinkFolderThatIsEmptyOrMissingIsRefused)
{
    const QString missing = QDir(folder.path()).filePath("no such folder");
    const QString file = QDir(folder.path()).filePath("a file");
    {
        // The inner block closes the file before the test goes on; it is there as something that
        // exists but is no folder.
        QFile made(file);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    struct Case
    {
        QString typed;
        QString message;
    };
    // Blanks alone count as empty, and the path is trimmed before it is checked, so the message
    // for " " + missing names it without the blank. A plain file gets the same answer as a missing
    // folder.
    const Case cases[] = {
        {"", "Data link file location is a required field."},
        {"   ", "Data link file location is a required field."},
        {missing, "The folder '" + missing + "' does not exist."},
        {" " + missing, "The folder '" + missing + "' does not exist."},
        {file, "The folder '" + file + "' does not exist."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        // Item 4 is stored first, so that a refused OK which saved the number anyway would show up
        // as 1.
        WriteProfileInt(kSection, QStringLiteral("Startup Item"), 4);
        bool bFocus = false;
        QStringList messages;
        Run(
            [&](CCustomizeApplicationStartup& dialog)
            {
                Tree(dialog)->setCurrentItem(
                    FindItem(Tree(dialog), "Microsoft Data Link File Open Dialog"));
                FolderEdit(dialog)->setText(c.typed);
                // A result of 0 means that the dialog did not end: the refusal keeps it open, with
                // the focus back in the edit for a correction.
                EXPECT_EQ(ClickButton(dialog, QDialogButtonBox::Ok), 0);
                bFocus = dialog.focusWidget() == FolderEdit(dialog);
                // The dialog is still open after the refusal, so the step has to end it itself.
                return ClickButton(dialog, QDialogButtonBox::Cancel);
            },
            {}, &messages);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(bFocus);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Startup Item"), -1), 4);
        // Nothing may be stored from a refused dialog, neither the item number nor the folder.
        EXPECT_TRUE(GetProfileString(kSection, QStringLiteral("UDL Location"), QString()).isEmpty());
    }
}

TEST_F(ApplicationStartupTest, DoubleClickConfirmsOnADriverAndOpensOrClosesTheFolder)
{
    WriteProfileInt(kSection, QStringLiteral("Startup Item"), 0);
    bool bOpened = false, bClosed = true, bStillOpen = false;
    Run(
        [&](CCustomizeApplicationStartup& dialog)
        {
            // The items need a laid out, visible tree before the mouse events can be aimed at
            // them.
            dialog.show();
            SettleEvents();
            QTreeWidget* tree = Tree(dialog);
            QTreeWidgetItem* folderItem = FindItem(tree, kFolderText);
            DoubleClick(tree, folderItem);
            bOpened = folderItem->isExpanded();
            DoubleClick(tree, folderItem);
            bClosed = !folderItem->isExpanded();
            // A third double click opens the folder again, which leaves "Beta Driver" visible for
            // the click that confirms. The dialog must have survived all three.
            DoubleClick(tree, folderItem);
            bStillOpen = dialog.isVisible();
            DoubleClick(tree, FindItem(tree, "Beta Driver"));
            // The last double click should already have accepted the dialog, so the step clicks no
            // button and passes on the result it finds.
            return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    EXPECT_TRUE(bOpened);
    EXPECT_TRUE(bClosed);
    EXPECT_TRUE(bStillOpen);
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Startup Item"), -1), 3);
    EXPECT_EQ(GetProfileString(kSection, kDsnLess, QString()), "Beta Driver");
}

// The browser is answered with Cancel first and OK second. Afterwards the dialog itself is
// confirmed with OK in both cases, so the profile shows what was left in the edit: the old folder
// after Cancel, the picked one after OK.
TEST_F(ApplicationStartupTest, TheBrowseButtonPutsThePickedFolderInTheEditAndCancelKeepsIt)
{
    const QString picked = QDir(folder.path()).filePath("links");
    ASSERT_TRUE(QDir().mkpath(picked));
    WriteProfileInt(kSection, QStringLiteral("Startup Item"), 1);
    WriteProfileString(kSection, QStringLiteral("UDL Location"), folder.path());
    struct Case
    {
        int nAnswer;
        QString shown; // the edit after the browser closed
    };
    for (const Case& c : {Case{IDCANCEL, folder.path()}, Case{IDOK, picked}})
    {
        SCOPED_TRACE(c.nAnswer);
        QString initial;
        QString shown;
        QStringList titles;
        {
            // The script is built here instead of through Run because its list of browser titles
            // is needed afterwards.
            Script script(
                {[&](CCustomizeApplicationStartup& dialog)
                 {
                     // The click returns after the browser has closed, so the edit read on the
                     // next line already holds the outcome.
                     qobject_cast<QPushButton*>(dialog.Control(1002))->click();
                     shown = FolderEdit(dialog)->text();
                     return ClickButton(dialog, QDialogButtonBox::Ok);
                 }},
                [&](QFileDialog& browser)
                {
                    // The browser is expected to open at the folder in the edit, which came from
                    // the profile.
                    initial = browser.directory().absolutePath();
                    // The other folder is selected in the Cancel case too, so an unchanged edit
                    // shows that the choice was really dropped.
                    browser.selectFile(picked);
                    return c.nAnswer;
                });
            ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kStartupItem));
            SettleEvents();
            // Copied out before the script goes out of scope at the end of this block.
            titles = script.m_folderTitles;
        }
        EXPECT_EQ(titles,
                  QStringList{"Select the folder where data link files are located."});
        EXPECT_EQ(initial, folder.path());
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(GetProfileString(kSection, QStringLiteral("UDL Location"), QString()), c.shown);
        // OK may have stored the picked folder, so the starting value is put back for the next
        // case.
        WriteProfileString(kSection, QStringLiteral("UDL Location"), folder.path());
    }
}

} // namespace
