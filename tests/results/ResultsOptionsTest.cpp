// Tools > Options > Results...: the dialog starts from the stored values,
// refuses a tab size outside 1..64, keeps its two column-header choices
// opposite, and on OK its values reach every open window and the profile;
// Cancel changes nothing.
#include "dialogs/ResultsOptionsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Modal.h"
#include "tests/results/MenuCommand.h"
#include "tests/results/ResultWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <deque>
#include <functional>
#include <map>

namespace
{
using testsupport::SettleEvents;

const QStringList kResultsItem = {"Tools", "Options", "Results..."};
// The tests write and read these sections directly, so the strings must match the ones the dialog
// uses character for character. Otherwise the dialog would start from values the test never
// stored.
const QString kGeneral = QStringLiteral("Options\\Results\\General");
const QString kGrid = QStringLiteral("Options\\Results\\Grid");
const QString kText = QStringLiteral("Options\\Results\\Text");

// A stored value: section, name.
struct Value
{
    QString section;
    QString name;
    int nControl; // the dialog's control of it, 0 for none
};

// On/off values that the loops below can treat alike: stored as 0 or 1 and shown by a checkable
// button. Tab Size and Select Column are handled apart, the first being a number and the second
// the opposite of Sort Column. An entry added here needs a real control number, because the first
// test uses the button of each entry without a null check.
const Value kValues[] = {
    {kGeneral, "Trim Trailing WSC", 1117}, {kGeneral, "Beep", 1022},
    {kGeneral, "Ms Accuracy", 1116},       {kGrid, "Sort Column", 1105},
    {kGrid, "Auto Adjust Col Width", 1156}, {kGrid, "Check Memory Usage", 1176},
    {kGrid, "Size Cols to Fit", 1118},     {kText, "WrapWord", 1042},
    {kText, "Save Tabs As Spaces", 1043},
};

// The cast gives null for a control that is no button, and callers use the result directly, so nID
// must name a checkable control of the dialog.
QAbstractButton* Button(CResultsOptionsDlg& dialog, int nID)
{
    return qobject_cast<QAbstractButton*>(dialog.Control(nID));
}

// Answers the Results dialog with each step in turn (acting on the dialog,
// then answering), and message boxes with OK, recording their texts.
class OptionsScript
{
public:
    using Step = std::function<int(CResultsOptionsDlg&)>;

    // Installs a handler that captures this, so the script must stay at one address and outlive
    // the menu command it answers. The handler it replaces is kept and put back by the destructor,
    // which lets scripts follow one another in a loop.
    explicit OptionsScript(std::deque<Step> steps) : m_steps(std::move(steps))
    {
        m_previous = ui::SetModalAnswerer(
            [this](const ui::ModalRequest& request)
            {
                // Message boxes are handled before the steps and use none up. A refused OK
                // therefore records its text here, and the dialog asked again gets the next step.
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    m_messages << request.text;
                    return IDOK;
                }
                auto* dialog = dynamic_cast<CResultsOptionsDlg*>(request.dialog);
                if (!dialog || m_steps.empty())
                {
                    // A dialog of another type, or one more request than scripted, fails the test
                    // but is still answered. Cancel ends it, where OK could make a refusing dialog
                    // ask forever.
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                    return IDCANCEL;
                }
                // The step is copied and removed before it runs, so the copy stays valid after the
                // pop and a request raised from within the step would meet the following one.
                const Step step = m_steps.front();
                m_steps.pop_front();
                return step(*dialog);
            });
    }
    ~OptionsScript()
    {
        ui::SetModalAnswerer(std::move(m_previous));
        // Catches a dialog that closed too early, for example one that accepted a tab size it
        // should have refused and so never ran the second step.
        EXPECT_TRUE(m_steps.empty()) << "the dialog was asked fewer times than scripted";
    }

    QStringList m_messages;

private:
    std::deque<Step> m_steps;
    ui::ModalAnswerer m_previous;
};

// Adds a second open window to the fixture, so a test can tell values that reach every window from
// values that reach only the active one.
class ResultsOptionsTest : public resultstest::ResultWindowTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; without this wrapper
        // the lines below would go on with a null window.
        ASSERT_NO_FATAL_FAILURE(ResultWindowTest::SetUp());
        second = OpenDisconnectedWindow();
        ASSERT_NE(second, nullptr);
        // Makes the first window the active one whatever opening the second did, so second stands
        // for a window in the background.
        window->MDIActivate();
        SettleEvents();
    }

    // Writes the profile only and tells no open window, so a window may hold other values until
    // the dialog is confirmed.
    void StoreAll(int nFlag, int nTabSize)
    {
        for (const Value& value : kValues)
            WriteProfileInt(value.section, value.name, nFlag);
        WriteProfileInt(kText, QStringLiteral("Tab Size"), nTabSize);
        // 7 is neither of the values OK writes, 0 or 1, so a Select Column left unwritten shows
        // up, and Cancel can be seen to keep it.
        WriteProfileInt(kGrid, QStringLiteral("Select Column"), 7);
    }

    // Keyed by name alone, which works while no two sections share a name. A missing value reads
    // as -1, which no test expects.
    std::map<QString, int> Stored() const
    {
        std::map<QString, int> stored;
        for (const Value& value : kValues)
            stored[value.name] = GetProfileInt(value.section, value.name, -1);
        stored["Tab Size"] = GetProfileInt(kText, QStringLiteral("Tab Size"), -1);
        stored["Select Column"] = GetProfileInt(kGrid, QStringLiteral("Select Column"), -1);
        return stored;
    }

    CChildFrame* second = nullptr;
};

TEST_F(ResultsOptionsTest, DialogStartsFromTheStoredValuesAndOkReachesEveryWindowAndTheProfile)
{
    struct Case
    {
        const char* name;
        int nStored;      // every flag as stored
        int nStoredTab;   // the stored tab size
        QString shownTab; // what the tab size edit starts with
        int nChosen;      // every check box as the user leaves it
        QString typedTab;
    };
    // In the second case the stored 99 lies outside 1 to 64, so the edit starts with 4 instead.
    // The typed " 3" has a leading space, which is accepted and stored as 3.
    const Case cases[] = {
        {"all off, switched on", 0, 8, "8", 1, "12"},
        {"all on, switched off", 1, 99, "4", 0, " 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoreAll(c.nStored, c.nStoredTab);
        std::map<int, bool> startChecks;
        QString startTab;
        bool bAutoAdjustEnabled = false;
        {
            // The step copies what the dialog shows into the locals before it changes anything.
            // The checks come after the block, once the script has been destroyed and the earlier
            // handler is back.
            OptionsScript script({[&](CResultsOptionsDlg& dialog)
                                  {
                                      for (const Value& value : kValues)
                                          startChecks[value.nControl] =
                                              Button(dialog, value.nControl)->isChecked();
                                      startChecks[1104] = Button(dialog, 1104)->isChecked();
                                      startTab =
                                          qobject_cast<QLineEdit*>(dialog.Control(1047))->text();
                                      // 1105 is skipped because it forms a pair with 1104. The
                                      // choice between them is made by a click on the wanted one,
                                      // as a user makes it.
                                      for (const Value& value : kValues)
                                          if (value.nControl != 1105)
                                              Button(dialog, value.nControl)
                                                  ->setChecked(c.nChosen != 0);
                                      Button(dialog, c.nChosen ? 1105 : 1104)->click();
                                      bAutoAdjustEnabled = dialog.Control(1156)->isEnabled();
                                      qobject_cast<QLineEdit*>(dialog.Control(1047))
                                          ->setText(c.typedTab);
                                      return IDOK;
                                  }});
            ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kResultsItem));
            SettleEvents();
            EXPECT_TRUE(script.m_messages.isEmpty());
        }
        for (const Value& value : kValues)
            EXPECT_EQ(startChecks[value.nControl], c.nStored != 0) << value.name.toStdString();
        // The pair starts opposite: with every flag stored as 0, 1105 is off and 1104 is on,
        // although Select Column was stored as 7.
        EXPECT_EQ(startChecks[1104], c.nStored == 0);
        EXPECT_EQ(startTab, c.shownTab);
        EXPECT_EQ(bAutoAdjustEnabled, c.nChosen != 0);

        const std::map<QString, int> stored = Stored();
        for (const Value& value : kValues)
            EXPECT_EQ(stored.at(value.name), c.nChosen) << value.name.toStdString();
        // Written as the opposite of Sort Column: choosing 1105 stores 0 here, choosing 1104
        // stores 1.
        EXPECT_EQ(stored.at("Select Column"), c.nChosen ? 0 : 1);
        EXPECT_EQ(stored.at("Tab Size"), c.typedTab.trimmed().toInt());

        for (CChildFrame* w : {window, second})
        {
            const auto& state = WindowStateOf(*w);
            EXPECT_EQ(state.m_bTrimTrailingWhitespace, c.nChosen);
            EXPECT_EQ(state.m_bBeep, c.nChosen);
            EXPECT_EQ(state.m_bMsAccuracy, c.nChosen);
            EXPECT_EQ(state.m_bAutoAdjustColWidth, c.nChosen);
            EXPECT_EQ(state.m_nPageFileLimit, c.nChosen ? 92 : 93);
            // The execution time already on display must change its format too: it has a decimal
            // point with Ms Accuracy on and none with it off.
            EXPECT_EQ(state.m_strExecTime.contains(QLatin1Char('.')), c.nChosen != 0);
            EXPECT_EQ(state.m_pResultView->m_nTabSize, c.typedTab.trimmed().toInt());
            EXPECT_EQ(state.m_pResultView->m_bSizeColsToFit, c.nChosen);
            EXPECT_EQ(state.m_pResultView->GetRichEditCtrl().GetWordWrap(), c.nChosen != 0);
        }
    }
}

// Each case opens the dialog once and answers it twice: the bad text is refused with one message,
// then 64, the largest size allowed, is accepted. 0 and 65 lie just outside the range; blank text
// gets a message of its own.
TEST_F(ResultsOptionsTest, TabSizeOutsideOneToSixtyFourIsRefusedAndAskedAgain)
{
    StoreAll(0, 4);
    struct Case
    {
        QString typed;
        QString message;
    };
    const QString range = QStringLiteral("Please enter a number between 1 and 64.");
    const Case cases[] = {
        {"", "Tab size (in spaces) is a required field. The default value is 4."},
        {"  ", "Tab size (in spaces) is a required field. The default value is 4."},
        {"0", range},
        {"65", range},
        {"ab", range},
        {"-1", range},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        bool bFocusOnEdit = false;
        OptionsScript script({[&](CResultsOptionsDlg& dialog)
                              {
                                  qobject_cast<QLineEdit*>(dialog.Control(1047))->setText(c.typed);
                                  return IDOK;
                              },
                              [&](CResultsOptionsDlg& dialog)
                              {
                                  // Read before the second step types anything, so it shows where
                                  // the refusal itself left the focus.
                                  bFocusOnEdit = dialog.focusWidget() == dialog.Control(1047);
                                  qobject_cast<QLineEdit*>(dialog.Control(1047))
                                      ->setText(QStringLiteral("64"));
                                  return IDOK;
                              }});
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kResultsItem));
        SettleEvents();
        EXPECT_EQ(script.m_messages, QStringList{c.message});
        EXPECT_TRUE(bFocusOnEdit);
        EXPECT_EQ(GetProfileInt(kText, QStringLiteral("Tab Size"), -1), 64);
        // Puts 4 back, so the 64 expected in the next case can't be left over from this one.
        WriteProfileInt(kText, QStringLiteral("Tab Size"), 4);
    }
}

TEST_F(ResultsOptionsTest, CancelChangesNoWindowAndStoresNothing)
{
    StoreAll(0, 6);
    const std::map<QString, int> before = Stored();
    // Taken from the window instead of assuming the stored 6, since StoreAll doesn't reach open
    // windows.
    const int nTabBefore = WindowStateOf(*window).m_pResultView->m_nTabSize;
    {
        OptionsScript script({[](CResultsOptionsDlg& dialog)
                              {
                                  Button(dialog, 1022)->setChecked(true);
                                  qobject_cast<QLineEdit*>(dialog.Control(1047))
                                      ->setText(QStringLiteral("9"));
                                  return IDCANCEL;
                              }});
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kResultsItem));
        SettleEvents();
    }
    // Compares the whole map, so a Select Column changed from 7 to 0 or 1 would fail as well as a
    // changed Beep or Tab Size.
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(WindowStateOf(*window).m_bBeep, 0);
    EXPECT_EQ(WindowStateOf(*window).m_pResultView->m_nTabSize, nTabBefore);
}

} // namespace
