// Tools > Options > Recently Used Lists... as the user reaches it: the
// number shown (a stored value outside 1..16 shows 16), the refusal of an
// empty or out-of-range number with nothing changed, and OK resizing all
// five lists at once to their most recent entries.
#include "app/ConnRecentList.h"
#include "dialogs/WorkspaceOptionsDlg.h"
#include "platform/registry/Profile.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace
{
using optionstest::ClickButton;
using testsupport::SettleEvents;
using Script = optionstest::DialogScript<CWorkspaceOptionsDlg>;

const QStringList kRecentListsItem = {"Tools", "Options", "Recently Used Lists..."};
const QString kSection = QStringLiteral("Recently Used Lists");

// Null when control 1043 is not a line edit. It is looked up anew at each use, since every run of
// the command opens its own dialog.
QLineEdit* Edit(CWorkspaceOptionsDlg& dialog)
{
    return qobject_cast<QLineEdit*>(dialog.Control(1043));
}

class RecentListsOptionsTest : public testsupport::QueryWindowHost
{
protected:
    // A fatal failure in the base SetUp ends that function alone. The macro passes it on, so the
    // lines below do not run on a half-built window.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        // With neither entry nor value given, the whole section is cleared as in MFC, so a number
        // stored by an earlier test cannot size the lists built below.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        app.m_bOdbcProviderAvailable = true;
        app.SetUpRecentLists();
    }

    std::vector<CMruFileManager*> Lists()
    {
        return {&app.m_recentFiles, &app.m_recentDataLinks, &app.m_recentDataLinkFiles,
                &app.m_recentOdbcDataSources, &app.m_recentDsnLessLogins};
    }

    // GetSize is the number of slots, not of entries in use: six files in a list of 16 still give
    // a size of 16. Empty slots are skipped, and a manager without a list gives an empty result.
    static QStringList Entries(const CMruFileManager& manager)
    {
        QStringList entries;
        const CConnRecentList* list = manager.GetList();
        for (int i = 0; list && i < list->GetSize(); ++i)
            if (!list->Entry(i).isEmpty())
                entries << list->Entry(i);
        return entries;
    }

    // Runs the command; the number shown comes back.
    QString Run(const Script::Step& act, QStringList* messages = nullptr)
    {
        QString shown;
        // The script must stand before the menu command, because the dialog is modal and is
        // answered while the command runs. The shown text is read before act, which may overwrite
        // it. When the dialog never opens, the script's destructor reports the step left over.
        Script script({[&](CWorkspaceOptionsDlg& dialog)
                       {
                           shown = Edit(dialog)->text();
                           return act(dialog);
                       }});
        EXPECT_TRUE(resultstest::ChooseMenuItem(frame, kRecentListsItem));
        SettleEvents();
        // One caption means the command opened the dialog exactly once.
        EXPECT_EQ(script.m_captions, QStringList{"Recently Used Lists"});
        if (messages)
            *messages = script.m_messages;
        return shown;
    }
};

TEST_F(RecentListsOptionsTest, TheStoredNumberIsShownAndOneOutsideOneToSixteenShowsSixteen)
{
    struct Case
    {
        std::optional<int> stored;
        QString shown;
    };
    // An empty stored value means no entry at all. 0 and 17 lie just outside the range, 1 and 16
    // are its ends.
    const Case cases[] = {{{}, "16"}, {17, "16"}, {0, "16"}, {-3, "16"}, {1, "1"}, {16, "16"},
                          {5, "5"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored.value_or(-100));
        // The cases share one store, so the number of the case before is removed first. -100
        // stands for "no entry" in the trace and as the default of the read below.
        WriteProfileString(kSection, QStringLiteral("Max Items"), std::optional<QString>());
        if (c.stored)
            WriteProfileInt(kSection, QStringLiteral("Max Items"), *c.stored);
        EXPECT_EQ(Run([](CWorkspaceOptionsDlg& dialog)
                      { return ClickButton(dialog, QDialogButtonBox::Cancel); }),
                  c.shown);
        // The replacement of a bad number is for display: a stored 17 shows as 16, yet after
        // Cancel the store still holds 17.
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Max Items"), -100),
                  c.stored.value_or(-100));
    }
}

TEST_F(RecentListsOptionsTest, AnEmptyOrOutOfRangeNumberIsRefusedAndNothingChanges)
{
    WriteProfileInt(kSection, QStringLiteral("Max Items"), 16);
    // SetUp built the lists before this number was stored, so they are built again to take it up.
    app.SetUpRecentLists();
    for (int i = 0; i < 6; ++i)
        app.m_recentFiles.AddEntry(QStringLiteral("/q/f%1.sql").arg(i));
    const QStringList before = Entries(app.m_recentFiles);
    struct Case
    {
        QString typed;
        QString message;
    };
    const QString range = QStringLiteral("Please enter a number between 1 and 16.");
    const Case cases[] = {
        {"", "Number of items to display in recently used lists is a required field. The "
             "default value is 16."},
        {" ", "Number of items to display in recently used lists is a required field. The "
              "default value is 16."},
        {"0", range},
        {"17", range},
        {"99", range},
        {"x", range},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        bool bFocus = false;
        QStringList messages;
        Run(
            [&](CWorkspaceOptionsDlg& dialog)
            {
                Edit(dialog)->setText(c.typed);
                // 0 means the dialog stayed open after OK. The message box comes up during this
                // click and is answered by the same script, so its text is already recorded when
                // the click returns.
                EXPECT_EQ(ClickButton(dialog, QDialogButtonBox::Ok), 0);
                // Focus is read while the dialog is still open; the Cancel that follows closes it
                // and ends the step.
                bFocus = dialog.focusWidget() == Edit(dialog);
                return ClickButton(dialog, QDialogButtonBox::Cancel);
            },
            &messages);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_TRUE(bFocus);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Max Items"), -1), 16);
        EXPECT_EQ(Entries(app.m_recentFiles), before);
        EXPECT_EQ(app.m_recentFiles.GetList()->GetSize(), 16);
    }
}

TEST_F(RecentListsOptionsTest, LoweringTheNumberKeepsTheMostRecentEntriesOfEveryList)
{
    WriteProfileInt(kSection, QStringLiteral("Max Items"), 16);
    app.SetUpRecentLists();
    int nList = 0;
    for (CMruFileManager* list : Lists())
    {
        ASSERT_NE(list->GetList(), nullptr);
        // The list's number is part of each name, so an entry that ended up in the wrong list
        // would show in the comparison below.
        for (int i = 0; i < 6; ++i)
            list->AddEntry(QStringLiteral("/q/list%1-entry%2.sql").arg(nList).arg(i));
        ++nList;
    }
    Run(
        [](CWorkspaceOptionsDlg& dialog)
        {
            // The blanks around the number are accepted, and 4 is what gets stored.
            Edit(dialog)->setText(QStringLiteral(" 4 "));
            return ClickButton(dialog, QDialogButtonBox::Ok);
        });
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Max Items"), -1), 4);
    nList = 0;
    for (CMruFileManager* list : Lists())
    {
        SCOPED_TRACE(nList);
        ASSERT_NE(list->GetList(), nullptr);
        EXPECT_EQ(list->GetList()->GetSize(), 4);
        QStringList expected;
        // Lists run from the newest entry to the oldest. Entries 0 to 5 were added in that order,
        // so four slots keep 5, 4, 3, 2 and drop 1 and 0.
        for (int i = 5; i >= 2; --i)
            expected << QStringLiteral("/q/list%1-entry%2.sql").arg(nList).arg(i);
        EXPECT_EQ(Entries(*list), expected);
        ++nList;
    }
}

} // namespace
