// The Object Explorer options dialog, reached through its menu item: how it
// reads the stored values (the style buttons as one group), what OK stores,
// and how the options reach every open explorer, Hide only the connected
// windows.
#include "app/Resource.h"
#include "explorer/SchemaOptionsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "tests/explorer/ExplorerOdbcSupport.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <QAbstractButton>
#include <QAction>

#include <functional>
#include <map>

namespace
{
// Drives the real Object Explorer options command and judges it by three things: the check states
// the dialog opens with, the values left in the profile, and the state of open schema views. Each
// test goes through RunOptions, which installs a scripted answer for the modal dialog, triggers
// the menu action and hands back the opening states. Tests that need stored values write them
// before that call, since the dialog is read as it opens.
const QString kSection = QStringLiteral("Options\\Object Explorer");

class SchemaOptionsTest : public testsupport::QueryWindowHost
{
protected:
    SchemaOptionsTest() : QueryWindowHost(testsupport::HostOptions{{1200, 800}, true}) {}

    // Runs the menu command; fill sets the controls of the dialog shown and
    // answers with the button. The check states the dialog opened with come
    // back.
    std::map<int, bool> RunOptions(const std::function<void(CSchemaOptionsDlg&)>& fill, int nAnswer)
    {
        std::map<int, bool> opened;
        // The callback captures locals of this call by reference, so the previous answerer must be
        // put back before returning; a later dialog would otherwise reach dead variables.
        const ui::ModalAnswerer previous = ui::SetModalAnswerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<QDialog*>(request.dialog);
                // Both casts pass null through, so one test of options covers a missing dialog as
                // well as one of another class.
                auto* options = dynamic_cast<CSchemaOptionsDlg*>(dialog);
                if (request.kind != QLatin1String("CSchemaOptionsDlg") || !options)
                {
                    // A fatal assertion cannot be used in a lambda that returns a value. Cancel
                    // lets the command finish, and the map stays empty, so a later at() throws
                    // instead of reading a made-up state.
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                EXPECT_EQ(request.caption, QStringLiteral("Object Explorer"));
                // Read before fill runs, so the map holds what the dialog loaded and not the
                // test's own edits.
                for (const int nID : {1135, 1136, 1042, 1181, 1182, 1040, 1041})
                    opened[nID] = options->Control(nID)->isChecked();
                fill(*options);
                return nAnswer;
            });
        frame->Commands().GetAction(res::ID_OPTIONS_OBJECT_EXPLORER)->trigger();
        ui::SetModalAnswerer(previous);
        testsupport::SettleEvents();
        return opened;
    }
};

TEST_F(SchemaOptionsTest, StoredLinesWinOverFullRowSelectAndOkStoresItOff)
{
    // Both flags are stored as 1, but the style buttons can show one choice: 1042 wins, and an
    // untouched OK writes the pair back as 1 and 0.
    WriteProfileInt(kSection, QStringLiteral("Show Lines"), 1);
    WriteProfileInt(kSection, QStringLiteral("Full Row Select"), 1);
    const std::map<int, bool> opened = RunOptions([](CSchemaOptionsDlg&) {}, IDOK);
    EXPECT_TRUE(opened.at(1042));
    EXPECT_FALSE(opened.at(1181));
    EXPECT_FALSE(opened.at(1182));
    // The fallback of -1 tells a missing value from a stored 0.
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Show Lines"), -1), 1);
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Full Row Select"), -1), 0);
}

TEST_F(SchemaOptionsTest, WithoutStoredValuesTheDefaultsAreChecked)
{
    struct Case
    {
        bool bVista;
        int nStyleButton;
    };
    // The second case relies on the first having been cancelled; a stored style would hide the
    // default that m_bVistaOrLater selects.
    for (const Case& test : {Case{true, 1181}, Case{false, 1182}})
    {
        app.m_bVistaOrLater = test.bVista;
        const std::map<int, bool> opened = RunOptions([](CSchemaOptionsDlg&) {}, IDCANCEL);
        EXPECT_TRUE(opened.at(1135));
        EXPECT_TRUE(opened.at(1136));
        EXPECT_FALSE(opened.at(1040));
        EXPECT_FALSE(opened.at(1041));
        for (const int nID : {1042, 1181, 1182})
            EXPECT_EQ(opened.at(nID), nID == test.nStyleButton) << nID;
        // Cancel stores nothing.
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Show Lines"), -1), -1);
    }
}

TEST_F(SchemaOptionsTest, OkPushesTheOptionsIntoOpenExplorersAndStoresThem)
{
    explorertest::SqliteSource source(QStringLiteral("OvExplorerOptions"),
                                      {QStringLiteral("CREATE TABLE t (a INTEGER)")});
    ASSERT_TRUE(source.IsReady()) << source.ErrorText().toStdString();
    CChildFrame* connected = OpenWindowConnectingTo(source.ConnectionString());
    CChildFrame* disconnected = OpenDisconnectedWindow();
    ASSERT_TRUE(connected && disconnected);
    // The pane must be showing first, or finding it hidden after OK would prove nothing.
    ASSERT_TRUE(WindowStateOf(*connected).m_bObjectExplorerVisible);
    // Recorded instead of assumed, so the later comparison holds whichever way a disconnected
    // window starts.
    const int bDisconnectedShown = WindowStateOf(*disconnected).m_bObjectExplorerVisible;

    RunOptions(
        [](CSchemaOptionsDlg& dialog)
        {
            // Every control set here moves away from its default, so an option that was never
            // applied or stored fails the checks below.
            dialog.Control(1135)->setChecked(false);
            dialog.Control(1136)->setChecked(false);
            dialog.Control(1042)->setChecked(true);
            dialog.Control(1040)->setChecked(true);
            dialog.Control(1041)->setChecked(true);
        },
        IDOK);

    for (CChildFrame* window : {connected, disconnected})
    {
        CSchemaView* view = WindowStateOf(*window).m_pSchemaView;
        EXPECT_EQ(view->m_bIncludeColNames, 0);
        EXPECT_EQ(view->m_bIncludeSchemaInCopy, 0);
        EXPECT_EQ(view->m_bExpandAll, 1);
        // Tree lines and full row selection do not work together in a tree view, so setting one
        // style bit must clear the other.
        EXPECT_TRUE(view->GetStyle() & TVS_HASLINES);
        EXPECT_FALSE(view->GetStyle() & TVS_FULLROWSELECT);
    }
    EXPECT_FALSE(WindowStateOf(*connected).m_bObjectExplorerVisible);
    EXPECT_EQ(WindowStateOf(*disconnected).m_bObjectExplorerVisible, bDisconnectedShown);
    const std::pair<const char*, int> stored[] = {{"Include Col Names in SQL", 0},
                                                  {"Include Schema and TN when Copy Cols", 0},
                                                  {"Show Lines", 1},
                                                  {"Full Row Select", 0},
                                                  {"Hide", 1},
                                                  {"Expand All", 1}};
    for (const auto& [name, nValue] : stored)
        EXPECT_EQ(GetProfileInt(kSection, QString::fromLatin1(name), -1), nValue) << name;

    // Hide off shows the explorer of the connected window again.
    RunOptions([](CSchemaOptionsDlg& dialog) { dialog.Control(1040)->setChecked(false); }, IDOK);
    EXPECT_TRUE(WindowStateOf(*connected).m_bObjectExplorerVisible);
    // The disconnected window kept its pane through both changes.
    EXPECT_EQ(WindowStateOf(*disconnected).m_bObjectExplorerVisible, bDisconnectedShown);
}
} // namespace
