// Tools > Options > Environment... as the user reaches it: the dialog starts
// from the stored values or their defaults (the Explorer theme on, and
// offered, only on systems that have it), and OK gives the main window the
// new values every query window reads, stores all six and keeps the theme
// for the application; Cancel changes nothing.
#include "dialogs/EnvSettingsDlg.h"
#include "platform/registry/Profile.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <map>

namespace
{
using optionstest::ClickButton;
using testsupport::SettleEvents;
using Script = optionstest::DialogScript<CEnvSettingsDlg>;

const QStringList kEnvironmentItem = {"Tools", "Options", "Environment..."};
const int kChecks[] = {1153, 1175, 1150, 1151, 1152, 1179};
const EnvSettingValue kValues[] = {kEnvDisplayOpenConnections, kEnvDisplayDisconnectPrompt,
                                   kEnvPopulateFindWhat,       kEnvCloseFindDialog,
                                   kEnvDisplayInfoMessages,    kEnvExplorerTheme};

QCheckBox* Check(CEnvSettingsDlg& dialog, int nID)
{
    return qobject_cast<QCheckBox*>(dialog.Control(nID));
}

class EnvironmentOptionsTest : public testsupport::QueryWindowHost
{
protected:
    EnvironmentOptionsTest() : QueryWindowHost(testsupport::HostOptions{{1200, 800}, true}) {}

    std::vector<int> Stored() const
    {
        std::vector<int> stored;
        for (const EnvSettingValue& value : kValues)
            stored.push_back(GetProfileInt(QString::fromLatin1(value.section),
                                           QString::fromLatin1(value.name), -1));
        return stored;
    }

    // The frame's own copies, in the order of kValues (without the theme).
    std::vector<int> FrameValues() const
    {
        return {frame->m_bDisplayOpenConnections, frame->m_bDisplayDisconnectPrompt,
                frame->m_bPopulateFindWhat, frame->m_bCloseFindDialog,
                frame->m_bDisplayInfoMessages};
    }

    // Runs the command: the check states it opened with, and whether the
    // theme box was enabled; set, when given, is every box's new state.
    std::vector<int> Run(std::optional<bool> set, QDialogButtonBox::StandardButton button,
                         bool* pThemeEnabled = nullptr)
    {
        std::vector<int> opened;
        Script script({[&](CEnvSettingsDlg& dialog)
                       {
                           for (int nID : kChecks)
                               opened.push_back(Check(dialog, nID)->isChecked() ? 1 : 0);
                           if (pThemeEnabled)
                               *pThemeEnabled = Check(dialog, 1179)->isEnabled();
                           if (set)
                               for (int nID : kChecks)
                                   Check(dialog, nID)->setChecked(*set);
                           return ClickButton(dialog, button);
                       }});
        EXPECT_TRUE(resultstest::ChooseMenuItem(frame, kEnvironmentItem));
        SettleEvents();
        EXPECT_EQ(script.m_captions, QStringList{"Environment"});
        return opened;
    }
};

TEST_F(EnvironmentOptionsTest, AnEmptyProfileOpensWithTheDefaults)
{
    struct Case
    {
        bool bVista;
        int nTheme;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        SCOPED_TRACE(c.bVista);
        app.m_bVistaOrLater = c.bVista;
        bool bThemeEnabled = !c.bVista;
        EXPECT_EQ(Run(std::nullopt, QDialogButtonBox::Cancel, &bThemeEnabled),
                  (std::vector<int>{0, 1, 1, 0, 1, c.nTheme}));
        EXPECT_EQ(bThemeEnabled, c.bVista);
        EXPECT_EQ(Stored(), std::vector<int>(6, -1));
    }
}

TEST_F(EnvironmentOptionsTest, OkGivesEveryWindowTheNewValuesAndStoresThem)
{
    app.m_bVistaOrLater = true;
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    ASSERT_NE(OpenDisconnectedWindow(), nullptr);
    for (const bool bOn : {true, false})
    {
        SCOPED_TRACE(bOn);
        const int nOn = bOn ? 1 : 0;
        const std::vector<int> opened = Run(bOn, QDialogButtonBox::Ok);
        EXPECT_EQ(opened.size(), 6u);
        EXPECT_EQ(FrameValues(), std::vector<int>(5, nOn));
        EXPECT_EQ(Stored(), std::vector<int>(6, nOn));
        EXPECT_EQ(app.m_nExplorerTheme, nOn);
        // What the query windows ask of the program.
        EXPECT_EQ(frame->DisplaysInfoMessages(), bOn);
        EXPECT_EQ(frame->DisplaysDisconnectPrompt(), bOn);
        EXPECT_EQ(frame->PopulatesFindWhat(), bOn);
        // The next dialog starts from what was stored.
        EXPECT_EQ(Run(std::nullopt, QDialogButtonBox::Cancel), std::vector<int>(6, nOn));
    }
}

TEST_F(EnvironmentOptionsTest, CancelKeepsTheWindowsValuesAndStoresNothing)
{
    app.m_bVistaOrLater = true;
    app.m_nExplorerTheme = 1;
    const std::vector<int> before = FrameValues();
    Run(true, QDialogButtonBox::Cancel);
    Run(false, QDialogButtonBox::Cancel);
    EXPECT_EQ(FrameValues(), before);
    EXPECT_EQ(Stored(), std::vector<int>(6, -1));
    EXPECT_EQ(app.m_nExplorerTheme, 1);
}

} // namespace
