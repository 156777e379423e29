// An option changed through its dialog in the running program is written by
// the settings store's saver thread after the turn of the loop; the
// program's exit must not answer before that write is on disk, so a change
// made just before the program ends (or a restart starts another instance)
// is kept. The write is held inside the saver until the exit waits for it.
#include "dialogs/EditorOptionsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/registry/SaverGate.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <atomic>
#include <thread>
#include <unistd.h>

namespace
{
using testsupport::SettleEvents;

const QString kSection = QStringLiteral("Options\\Editor");

// The tab size as another instance reads it from the file; -1 when missing.
int TabSizeOnDisk()
{
    CRegistryStore reader(CRegistryStore::Default().UserFile());
    CRegKey key;
    DWORD value = 0;
    if (key.Open(reader.CurrentUser(), GetProfileKeyPath() + "\\" + kSection, KEY_READ) !=
            ERROR_SUCCESS ||
        key.QueryDWORDValue("Tab Size", value) != ERROR_SUCCESS)
        return -1;
    return int(value);
}

class SettingsSavedAtExitTest : public testsupport::QueryWindowHost
{
protected:
    void TearDown() override
    {
        CRegistryStore::Default().SetSaveAtEndOfTurn(false);
        QueryWindowHost::TearDown();
    }
};

TEST_F(SettingsSavedAtExitTest, AnOptionChangedJustBeforeTheExitIsOnDiskWhenTheExitEnds)
{
    WriteProfileInt(kSection, QStringLiteral("Tab Size"), 4);
    CRegistryStore::Default().SetSaveAtEndOfTurn(true); // as the start does
    ASSERT_EQ(TabSizeOnDisk(), 4);

    regtest::WriteGate gate(reg::detail::FileStep::CreateTemporary);
    {
        optionstest::DialogScript<CEditorOptionsDlg> script(
            {[](CEditorOptionsDlg& dialog)
             {
                 qobject_cast<QLineEdit*>(dialog.Control(1047))->setText(QStringLiteral("8"));
                 return optionstest::ClickButton(dialog, QDialogButtonBox::Ok);
             }});
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, {"Tools", "Options", "Editor..."}));
        SettleEvents();
    }
    EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Tab Size"), -1), 8);
    // The turn has ended: the saver has the change and is held in its write.
    ASSERT_TRUE(gate.WaitForArrivals(1));
    EXPECT_EQ(TabSizeOnDisk(), 4);

    // The write goes on once the exit has answered or waits for it.
    const pid_t exiting = ::gettid();
    std::atomic<bool> answered{false};
    std::thread letGo(
        [&]
        {
            while (!answered && regtest::ThreadState(exiting) != 'S')
                std::this_thread::yield();
            gate.Open();
        });
    app.ExitInstance();
    const int onDiskAtExit = TabSizeOnDisk();
    answered = true;
    letGo.join();
    EXPECT_EQ(onDiskAtExit, 8);
}

} // namespace
