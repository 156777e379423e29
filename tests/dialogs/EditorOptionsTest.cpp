// Tools > Options > Editor... as the user reaches it: the dialog starts
// from the stored values (out-of-range ones corrected), refuses empty or
// out-of-range numbers with the focus back on the field and nothing
// applied or stored, and on OK its values reach the editor of every open
// window (tab stops, undo limit, word wrap both ways) and the profile;
// Cancel changes nothing.
#include "dialogs/EditorOptionsDlg.h"
#include "platform/registry/Profile.h"
#include "platform/shell/Launch.h"
#include "platform/ui/RichEdit.h"
#include "tests/dialogs/OptionsDialogScript.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using optionstest::ClickButton;
using testsupport::SettleEvents;
using Script = optionstest::DialogScript<CEditorOptionsDlg>;

const QStringList kEditorItem = {"Tools", "Options", "Editor..."};
const QString kSection = QStringLiteral("Options\\Editor");
// Stored() reads exactly these names. A new option has to be added here, or the tests that compare
// the profile before and after would not notice a change to it.
const QStringList kValueNames = {"Tab Size", "Save Tabs As Spaces", "Max Undo Limit",
                                 "Default Editor", "Wrap Word"};

// Null when the control is missing or of another type. The callers use the result without a check,
// so a wrong id ends the test run at once.
QLineEdit* Edit(CEditorOptionsDlg& dialog, int nID)
{
    return qobject_cast<QLineEdit*>(dialog.Control(nID));
}
QCheckBox* Check(CEditorOptionsDlg& dialog, int nID)
{
    return qobject_cast<QCheckBox*>(dialog.Control(nID));
}

class EditorOptionsTest : public testsupport::QueryWindowHost
{
protected:
    EditorOptionsTest() : QueryWindowHost(testsupport::HostOptions{{1200, 800}, true}) {}

    // A fatal failure inside the base SetUp only returns from that function, so the macro is
    // needed to stop here as well. Two windows are opened so that the tests can tell "every open
    // window" from "the active one".
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        first = OpenDisconnectedWindow();
        second = OpenDisconnectedWindow();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
    }

    // A value that is not stored reads as -1, which keeps it apart from a stored 0. Comparing two
    // of these maps therefore also notices a value that was newly written with its default.
    std::map<QString, int> Stored() const
    {
        std::map<QString, int> stored;
        for (const QString& name : kValueNames)
            stored[name] = GetProfileInt(kSection, name, -1);
        return stored;
    }

    static CQryView* Editor(CChildFrame* window) { return WindowStateOf(*window).m_pQryView; }

    // Opens the dialog through the menu as a user would. A Script has to be in place before the
    // call, because it is what answers the dialog.
    bool Choose() { return resultstest::ChooseMenuItem(frame, kEditorItem); }

    CChildFrame* first = nullptr;
    CChildFrame* second = nullptr;
};

TEST_F(EditorOptionsTest, DialogShowsTheStoredValuesWithOutOfRangeOnesCorrected)
{
    struct Case
    {
        const char* name;
        std::optional<int> tab, undo, wrap, spaces, defaultEditor; // nullopt: nothing stored
        QString shownTab, shownUndo;
        bool bWrap, bSpaces, bDefaultEditor;
    };
    // Values out of range turn into the defaults 4 and 700, not into the nearest bound: a stored
    // 65 shows as 4, although 64 is allowed. The bounds themselves, 1 and 64 for the tab size and
    // 1 and 700 for the undo limit, are kept. For the check boxes any stored value but 0 counts as
    // ticked, as the 7 for word wrap shows.
    const Case cases[] = {
        {"empty profile", {}, {}, {}, {}, {}, "4", "700", false, false, false},
        {"tab 0, undo 701", 0, 701, 0, 0, 0, "4", "700", false, false, false},
        {"tab 65, undo 0", 65, 0, 1, 1, 1, "4", "700", true, true, true},
        {"bounds kept", 64, 1, 7, 0, 1, "64", "1", true, false, true},
        {"lower bounds kept", 1, 700, 0, 1, 0, "1", "700", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the section first; otherwise a value written by the case before would still be
        // there where this case says that nothing is stored.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        const std::pair<const char*, std::optional<int>> values[] = {
            {"Tab Size", c.tab},
            {"Max Undo Limit", c.undo},
            {"Wrap Word", c.wrap},
            {"Save Tabs As Spaces", c.spaces},
            {"Default Editor", c.defaultEditor}};
        // Values without content are skipped rather than written as 0, since a missing value and a
        // stored 0 are different starting points.
        for (const auto& [name, value] : values)
            if (value)
                WriteProfileInt(kSection, QString::fromLatin1(name), *value);
        const std::map<QString, int> before = Stored();
        QString tab, undo;
        bool bWrap = false, bSpaces = false, bDefaultEditor = false;
        {
            // Placed in its own block so that the script, whose step writes to the variables above
            // by reference, is gone before they are checked.
            Script script({[&](CEditorOptionsDlg& dialog)
                           {
                               tab = Edit(dialog, 1047)->text();
                               undo = Edit(dialog, 1045)->text();
                               bWrap = Check(dialog, 1042)->isChecked();
                               bSpaces = Check(dialog, 1043)->isChecked();
                               bDefaultEditor = Check(dialog, 1041)->isChecked();
                               return ClickButton(dialog, QDialogButtonBox::Cancel);
                           }});
            ASSERT_TRUE(Choose());
            SettleEvents();
            EXPECT_EQ(script.m_captions, QStringList{"Editor"});
        }
        EXPECT_EQ(tab, c.shownTab);
        EXPECT_EQ(undo, c.shownUndo);
        EXPECT_EQ(bWrap, c.bWrap);
        EXPECT_EQ(bSpaces, c.bSpaces);
        EXPECT_EQ(bDefaultEditor, c.bDefaultEditor);
        // The correction is for display: after Cancel a stored undo limit of 701 is still 701 in
        // the profile.
        EXPECT_EQ(Stored(), before);
    }
}

TEST_F(EditorOptionsTest, EmptyOrOutOfRangeNumbersAreRefusedBeforeAnythingIsAppliedOrStored)
{
    // The two windows were opened in SetUp, before these writes. The 4 and 700 later expected of
    // their editors are thus the state they opened with, and what the writes fix is the profile's
    // side.
    WriteProfileInt(kSection, QStringLiteral("Tab Size"), 4);
    WriteProfileInt(kSection, QStringLiteral("Max Undo Limit"), 700);
    struct Case
    {
        QString tab;
        QString undo;
        int nFocus; // the field the refusal puts the focus on
        QString message;
    };
    const QString tabRange = QStringLiteral("Please enter a number between 1 and 64.");
    const QString undoRange = QStringLiteral("Please enter a number between 1 and 700.");
    // Blank text, including spaces alone, gets the "required" message, while "ab" is treated like
    // a number out of range. The tab size is checked first: with 65 and 0 both wrong, a single
    // message about the tab size appears. The cases with tab size 8 have a valid first field, so
    // they show that it is not applied when the second one is refused.
    const Case cases[] = {
        {"", "5", 1047, "Tab size (in spaces) is a required field. The default value is 4."},
        {"  ", "5", 1047, "Tab size (in spaces) is a required field. The default value is 4."},
        {"0", "5", 1047, tabRange},
        {"65", "5", 1047, tabRange},
        {"ab", "5", 1047, tabRange},
        {"8", "", 1045, "Maximum undo limit is a required field. The default value is 700."},
        {"8", "0", 1045, undoRange},
        {"8", "701", 1045, undoRange},
        {"65", "0", 1047, tabRange},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.tab + "/" + c.undo).toStdString());
        const std::map<QString, int> before = Stored();
        // These start with the opposite of what is expected, or with 0, so the checks below cannot
        // pass if the script's step never ran.
        bool bFocus = false;
        int nTabAfterRefusal = 0;
        int nUndoAfterRefusal = 0;
        bool bWrapAfterRefusal = true;
        {
            Script script({[&](CEditorOptionsDlg& dialog)
                           {
                               Edit(dialog, 1047)->setText(c.tab);
                               Edit(dialog, 1045)->setText(c.undo);
                               // A valid change made along with the bad number; it must not reach
                               // the editors either.
                               Check(dialog, 1042)->setChecked(true);
                               // The 0 says that OK did not end the dialog, which is what allows
                               // this step to go on reading the focus and then to press Cancel.
                               EXPECT_EQ(ClickButton(dialog, QDialogButtonBox::Ok), 0);
                               bFocus = dialog.focusWidget() == dialog.Control(c.nFocus);
                               // Read while the dialog is still open, before Cancel, so a value
                               // that was applied and then taken back would be caught. The tab
                               // size is taken from one window and the other two settings from the
                               // second.
                               nTabAfterRefusal = Editor(first)->m_nTabSize;
                               nUndoAfterRefusal =
                                   Editor(second)->GetRichEditCtrl().GetUndoLimit();
                               bWrapAfterRefusal =
                                   Editor(second)->GetRichEditCtrl().GetWordWrap();
                               return ClickButton(dialog, QDialogButtonBox::Cancel);
                           }});
            ASSERT_TRUE(Choose());
            SettleEvents();
            // Comparing the full list also proves that one refusal brings one message, and that
            // Cancel adds none.
            EXPECT_EQ(script.m_messages, QStringList{c.message});
            EXPECT_EQ(script.m_icons, std::vector<unsigned>{MB_ICONINFORMATION});
        }
        EXPECT_TRUE(bFocus);
        EXPECT_EQ(nTabAfterRefusal, 4);
        EXPECT_EQ(nUndoAfterRefusal, 700);
        EXPECT_FALSE(bWrapAfterRefusal);
        EXPECT_EQ(Stored(), before);
    }
}

TEST_F(EditorOptionsTest, OkReachesTheEditorOfEveryOpenWindowAndTheProfile)
{
    WriteProfileInt(kSection, QStringLiteral("Tab Size"), 4);
    // The distance for a tab size of 4, measured before any change. It serves as the yardstick
    // below because the width in pixels depends on the font.
    const qreal fourStops = Editor(first)->tabStopDistance();
    // With a distance of 0 the comparison below would expect 0 for each tab size and prove nothing
    // about scaling.
    ASSERT_GT(fourStops, 0);
    struct Case
    {
        const char* name;
        QString tab;
        QString undo;
        bool bWrap;
        bool bSpaces;
    };
    // The order matters. The first case turns word wrap on and the second turns it off again, so
    // both directions are exercised, and the window opened at the end expects what the second case
    // stored. The spaces around the 8 show that the field's text is trimmed.
    const Case cases[] = {
        {"wrap on", " 8 ", "5", true, true},
        {"wrap off", "2", "700", false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        {
            Script script({[&](CEditorOptionsDlg& dialog)
                           {
                               Edit(dialog, 1047)->setText(c.tab);
                               Edit(dialog, 1045)->setText(c.undo);
                               Check(dialog, 1042)->setChecked(c.bWrap);
                               Check(dialog, 1043)->setChecked(c.bSpaces);
                               return ClickButton(dialog, QDialogButtonBox::Ok);
                           }});
            ASSERT_TRUE(Choose());
            SettleEvents();
            EXPECT_TRUE(script.m_messages.isEmpty());
        }
        // Trimmed as the dialog is expected to do it, so " 8 " is compared as 8.
        const int nTab = c.tab.trimmed().toInt();
        for (CChildFrame* window : {first, second})
        {
            CQryView* editor = Editor(window);
            EXPECT_EQ(editor->m_nTabSize, nTab);
            // The distance must grow in proportion: a tab size of 8 gives twice the measured
            // distance and 2 gives half of it. The tolerance of nTab allows one unit of rounding
            // for each column.
            EXPECT_NEAR(editor->tabStopDistance(), fourStops * nTab / 4, nTab);
            EXPECT_EQ(editor->GetRichEditCtrl().GetUndoLimit(), c.undo.toInt());
            EXPECT_EQ(editor->GetRichEditCtrl().GetWordWrap(), c.bWrap);
        }
        // Read with -1 as the fallback, so a value that was never stored cannot pass for a stored
        // 0.
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Tab Size"), -1), nTab);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Max Undo Limit"), -1), c.undo.toInt());
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Wrap Word"), -1), c.bWrap ? 1 : 0);
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Save Tabs As Spaces"), -1),
                  c.bSpaces ? 1 : 0);
    }
    // A window opened afterwards starts from what was stored.
    CChildFrame* third = OpenDisconnectedWindow();
    ASSERT_NE(third, nullptr);
    // The 2, and word wrap being off, come from the second case above; changing the order of the
    // cases changes what is expected here.
    EXPECT_EQ(Editor(third)->m_nTabSize, 2);
    EXPECT_FALSE(Editor(third)->GetRichEditCtrl().GetWordWrap());
}

TEST_F(EditorOptionsTest, CancelAppliesAndStoresNothing)
{
    WriteProfileInt(kSection, QStringLiteral("Tab Size"), 4);
    const std::map<QString, int> before = Stored();
    {
        Script script({[&](CEditorOptionsDlg& dialog)
                       {
                           // Every change here is valid on its own, so it is Cancel and not a
                           // refusal that keeps it from being applied. The default editor box is
                           // ticked too, and Stored() covers its value.
                           Edit(dialog, 1047)->setText(QStringLiteral("9"));
                           Check(dialog, 1042)->setChecked(true);
                           Check(dialog, 1041)->setChecked(true);
                           return ClickButton(dialog, QDialogButtonBox::Cancel);
                       }});
        ASSERT_TRUE(Choose());
        SettleEvents();
    }
    EXPECT_EQ(Stored(), before);
    // Both windows are checked against the state they opened with: the 9 and the ticked word wrap
    // must have reached neither.
    for (CChildFrame* window : {first, second})
    {
        EXPECT_EQ(Editor(window)->m_nTabSize, 4);
        EXPECT_FALSE(Editor(window)->GetRichEditCtrl().GetWordWrap());
    }
}

TEST_F(EditorOptionsTest, TheDefaultEditorChoiceRegistersTheProgramForSqlFilesOrTakesItBack)
{
    // The lookup further down is made for a document, so a real file with the .sql ending is
    // written first.
    const QString document = QDir::temp().filePath(QStringLiteral("editor-options-test.sql"));
    {
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("select 1;\n");
    }
    const QString program = QCoreApplication::applicationFilePath();
    // Goes round twice, so that registering is also tried after a withdrawal and withdrawing after
    // a second registration, not just from the initial state.
    for (const bool bDefault : {true, false, true, false})
    {
        SCOPED_TRACE(bDefault);
        {
            Script script({[&](CEditorOptionsDlg& dialog)
                           {
                               Check(dialog, 1041)->setChecked(bDefault);
                               return ClickButton(dialog, QDialogButtonBox::Ok);
                           }});
            ASSERT_TRUE(Choose());
            SettleEvents();
        }
        EXPECT_EQ(GetProfileInt(kSection, QStringLiteral("Default Editor"), -1), bDefault ? 1 : 0);
        // Compares two truths: with the box ticked the program found for the file must be this
        // one, and with it cleared it must be a different one or none.
        EXPECT_EQ(shell::FindExecutable(document) == program, bDefault);
    }
    QFile::remove(document);
}

// The dialog's OK when an editor takes a lower undo limit than asked: the
// limit it took is stored and shown, the user is told, and the dialog stays
// open until a limit every editor takes is confirmed.
TEST_F(EditorOptionsTest, AnEditorTakingALowerUndoLimitKeepsTheDialogOpenWithThatLimit)
{
    WriteProfileInt(kSection, QStringLiteral("Max Undo Limit"), 700);
    std::vector<int> asked;
    // Built directly instead of through the menu, so that the function passed in can play the
    // editors. It answers with the limit they took, here never more than 300.
    CEditorOptionsDlg dialog(frame,
                             [&asked](int nLimit)
                             {
                                 asked.push_back(nLimit);
                                 return std::min(nLimit, 300);
                             });
    QString shown;
    int nStoredMeanwhile = 0;
    int nAnswer = 0;
    {
        // The first OK asks for 500 and the function answers 300, so the dialog stays open, which
        // ClickButton reports as 0, with 300 now in the field. The second OK asks for that 300,
        // gets 300 back and closes the dialog with IDOK.
        Script script({[&](CEditorOptionsDlg& shownDialog)
                       {
                           Edit(shownDialog, 1045)->setText(QStringLiteral("500"));
                           EXPECT_EQ(ClickButton(shownDialog, QDialogButtonBox::Ok), 0);
                           shown = Edit(shownDialog, 1045)->text();
                           // Read between the two presses of OK, which shows that the lower limit
                           // is stored at once and not only when the dialog closes.
                           nStoredMeanwhile =
                               GetProfileInt(kSection, QStringLiteral("Max Undo Limit"), -1);
                           return ClickButton(shownDialog, QDialogButtonBox::Ok);
                       }});
        nAnswer = dialog.DoModal();
        // The upper bound in the message is the limit that was taken, 300, instead of the usual
        // 700. The list holds one message, so the second OK passed without any.
        EXPECT_EQ(script.m_messages,
                  QStringList{"Not enough available memory to set the new <Maximum undo "
                              "limit>.\nPlease enter a number between 1 and 300 and then try "
                              "again."});
    }
    EXPECT_EQ(nAnswer, IDOK);
    // The second request is for 300, so the dialog took up the corrected field and did not try the
    // 500 again.
    EXPECT_EQ(asked, (std::vector<int>{500, 300}));
    EXPECT_EQ(shown, "300");
    EXPECT_EQ(nStoredMeanwhile, 300);
    EXPECT_EQ(dialog.m_nMaxUndoLimit, 300);
}

} // namespace
