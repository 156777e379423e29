// Tools > Options > New Connections...: the dialog starts from the stored
// values (defaults on an empty profile), refuses a bad field with its own
// message and the focus on that field while writing nothing, writes every
// value on OK, Reset All shows the defaults without writing, and the
// isolation level is offered only while autocommit is off.
#include "dialogs/NewConnectionOptionsDlg.h"
#include "dialogs/OptionFields.h"
#include "platform/registry/Profile.h"
#include "platform/ui/MessageBox.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/QueryWindowHost.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <deque>
#include <functional>
#include <map>

namespace
{
// Opens the New Connections options dialog from the main window's menu and checks what it shows,
// refuses and stores. A script queued before the menu command answers the modal dialog, setting
// and reading controls by their numeric IDs, and its return value acts as the button pressed.
// Snapshots of the profile taken before and after show whether anything was written. The stored
// section is cleared around each test so that values do not carry over. The last two tests need no
// window and call the number parser and the level names directly.
const QStringList kMenuItem = {"Tools", "Options", "New Connections..."};
const QString kSection = QStringLiteral("Options\\New Connections");
const QString kTransactions = QStringLiteral("Options\\New Connections\\Transactions");

// Null when the ID is missing or names another kind of control. The tests use the result
// unchecked, so the ID must belong to a line edit.
QLineEdit* Edit(CNewConnectionOptionsDlg& dialog, int nID)
{
    return qobject_cast<QLineEdit*>(dialog.Control(nID));
}
// The common button base class serves both the check boxes and the Reset All push button, ID 3.
QAbstractButton* Button(CNewConnectionOptionsDlg& dialog, int nID)
{
    return qobject_cast<QAbstractButton*>(dialog.Control(nID));
}
QComboBox* IsolationList(CNewConnectionOptionsDlg& dialog)
{
    return qobject_cast<QComboBox*>(dialog.Control(1153));
}

// Answers the dialog with each step in turn and message boxes with OK,
// recording their texts and where the focus was left each time.
class DialogScript
{
public:
    using Step = std::function<int(CNewConnectionOptionsDlg&)>;

    // The answerer captures this, so the script must stay in place while it is installed. It has
    // to be declared before Choose(), which raises the dialog.
    explicit DialogScript(std::deque<Step> steps)
        : m_steps(std::move(steps)),
          m_scope(
              [this](const ui::ModalRequest& request)
              {
                  // Message boxes use up no step: they come up while the dialog is handling the OK
                  // returned by a step, and the next step is kept for the dialog itself.
                  if (request.kind == QStringLiteral("MessageBox"))
                  {
                      m_messages << request.text;
                      m_types.push_back(request.type);
                      return IDOK;
                  }
                  auto* dialog = dynamic_cast<CNewConnectionOptionsDlg*>(request.dialog);
                  // Another dialog, or one more showing than was scripted, fails the test and
                  // still gets an answer, IDCANCEL.
                  if (!dialog || m_steps.empty())
                  {
                      ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                      return IDCANCEL;
                  }
                  // The step is copied and removed before it runs, so a modal request raised from
                  // inside it would find the queue already at the next step.
                  const Step step = m_steps.front();
                  m_steps.pop_front();
                  return step(*dialog);
              })
    {
    }
    // A leftover step means the dialog closed too early, for example by accepting a field it
    // should have refused.
    ~DialogScript() { EXPECT_TRUE(m_steps.empty()) << "the dialog was asked fewer times"; }

    QStringList m_messages;
    std::vector<unsigned> m_types;

private:
    std::deque<Step> m_steps;
    // Declared last, so it is built after the members its callback uses and destroyed before them.
    testsupport::ModalAnswererScope m_scope;
};

class NewConnectionOptionsTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp only returns from that function; the macro makes this
        // one stop as well.
        ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
        ClearStored();
    }
    void TearDown() override
    {
        ClearStored();
        QueryWindowHost::TearDown();
    }
    static void ClearStored()
    {
        // Passing no value name removes the section as a whole, as a null entry does in MFC's
        // WriteProfileString.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
    }
    // Every value as stored, "-" for a missing one.
    static std::map<QString, QString> Stored()
    {
        // Missing numbers come back as "-1" and a missing separator as "-". The names are looked
        // up as strings, so their spelling must match what the dialog writes.
        std::map<QString, QString> stored;
        for (const char* name : {"Login Time-Out", "Cache Size", "Cache Size Override",
                                 "Do Not Exec Continuosly", "Use QI", "Display DBMS Name Version"})
            stored[name] = QString::number(GetProfileInt(kSection, name, -1));
        stored["Batch Separator"] = GetProfileString(kSection, "Batch Separator", "-");
        for (const char* name : {"Auto Commit", "Isolation Level"})
            stored[name] = QString::number(GetProfileInt(kTransactions, name, -1));
        return stored;
    }
    bool Choose() { return resultstest::ChooseMenuItem(frame, kMenuItem); }
};

TEST_F(NewConnectionOptionsTest, EmptyProfileShowsTheDefaultsAndCancelWritesNothing)
{
    // Taken before the dialog opens, so a default written merely by showing it would be noticed
    // too.
    const auto before = Stored();
    DialogScript script(
        {[](CNewConnectionOptionsDlg& d)
         {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("New Connections - Options"));
             EXPECT_EQ(Edit(d, 1031)->text(), QStringLiteral("70"));
             EXPECT_EQ(Edit(d, 1030)->text(), QStringLiteral("100"));
             EXPECT_EQ(Edit(d, 1034)->text(), QStringLiteral("GO"));
             for (int nID : {1097, 1096, 1032, 1106})
                 EXPECT_TRUE(Button(d, nID)->isChecked()) << nID;
             // Off when nothing is stored, although Reset All turns this box on.
             EXPECT_FALSE(Button(d, 1033)->isChecked());
             EXPECT_EQ(IsolationList(d)->currentText(), QStringLiteral("READ COMMITTED"));
             EXPECT_EQ(IsolationList(d)->count(), 4);
             // Autocommit, 1106, is checked by default, and that disables both the level list and
             // control 1154.
             EXPECT_FALSE(IsolationList(d)->isEnabled());
             EXPECT_FALSE(d.Control(1154)->isEnabled());
             // The edits stop at their lengths.
             EXPECT_EQ(Edit(d, 1031)->maxLength(), 10);
             EXPECT_EQ(Edit(d, 1030)->maxLength(), 10);
             EXPECT_EQ(Edit(d, 1034)->maxLength(), 8);
             // Leaves an edit pending, so that Cancel has something to discard.
             Edit(d, 1031)->setText(QStringLiteral("5"));
             return IDCANCEL;
         }});
    ASSERT_TRUE(Choose());
    EXPECT_TRUE(script.m_messages.isEmpty());
    EXPECT_EQ(Stored(), before);
}

TEST_F(NewConnectionOptionsTest, StoredValuesAreShownAsTheyAreReadBack)
{
    struct Case
    {
        const char* name;
        QString storedSeparator;
        int nStoredTimeout;
        QString shownSeparator;
        QString shownTimeout;
    };
    // "<null>" matches in any case and shows as an empty field, whereas a stored empty string
    // falls back to GO. A time-out of 0 is kept; -1 is replaced by 70.
    const Case cases[] = {
        {"lower-case <null> means no separator", "<null>", 15, "", "15"},
        {"a separator with a blank becomes GO", "G O", 0, "GO", "0"},
        {"an empty separator becomes GO", "", 2147483647, "GO", "2147483647"},
        {"a separator of its own stays; a negative time-out is 70", "@@", -1, "@@", "70"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every iteration overwrites the same four values, so nothing needs clearing between
        // cases.
        WriteProfileString(kSection, QStringLiteral("Batch Separator"), c.storedSeparator);
        WriteProfileInt(kSection, QStringLiteral("Login Time-Out"), c.nStoredTimeout);
        // Level 2 is the third list entry, REPEATABLE READ. Autocommit is stored as 0 so that the
        // list must open enabled.
        WriteProfileInt(kTransactions, QStringLiteral("Isolation Level"), 2);
        WriteProfileInt(kTransactions, QStringLiteral("Auto Commit"), 0);
        DialogScript script({[&c](CNewConnectionOptionsDlg& d)
                             {
                                 EXPECT_EQ(Edit(d, 1034)->text(), c.shownSeparator);
                                 EXPECT_EQ(Edit(d, 1031)->text(), c.shownTimeout);
                                 EXPECT_EQ(IsolationList(d)->currentText(),
                                           QStringLiteral("REPEATABLE READ"));
                                 EXPECT_FALSE(Button(d, 1106)->isChecked());
                                 EXPECT_TRUE(IsolationList(d)->isEnabled());
                                 return IDCANCEL;
                             }});
        ASSERT_TRUE(Choose());
    }
}

TEST_F(NewConnectionOptionsTest, RefusedFieldKeepsTheDialogWithItsFocusAndWritesNothing)
{
    // The lower bounds differ: a time-out may be 0, but the cache size starts at 1.
    const QString range0 = QStringLiteral("Please enter a number between 0 and 2147483647.");
    const QString range1 = QStringLiteral("Please enter a number between 1 and 2147483647.");
    struct Case
    {
        QString timeout;
        QString cacheSize;
        QString separator;
        QString message;
        int nFocus;
    };
    // 2147483648 is one past the upper bound. The eleven-digit time-out is cut to ten characters
    // by the edit's maximum length, and 9999999999 is still too large. Blanks alone count as an
    // empty time-out, and a tab in the separator is refused like a space.
    const Case cases[] = {
        {"", "100", "GO", "Login Time-out is a required field. The default value is Zero.", 1031},
        {"   ", "100", "GO", "Login Time-out is a required field. The default value is Zero.",
         1031},
        {"2147483648", "100", "GO", range0, 1031},
        {"99999999999", "100", "GO", range0, 1031},
        {"5", "", "GO", "Cache size is a required field. The default value is 100.", 1030},
        {"5", "0", "GO", range1, 1030},
        {"5", "2147483648", "GO", range1, 1030},
        {"5", "100", "G O", "Invalid Query batch separator.", 1034},
        {"5", "100", "G\tO", "Invalid Query batch separator.", 1034},
        // The first refused field is the one named, in the dialog's order.
        {"", "0", "G O", "Login Time-out is a required field. The default value is Zero.", 1031},
        {"7", "0", "G O", range1, 1030},
    };
    // A stored 33 gives the snapshot a real value that a refused OK must not replace.
    WriteProfileInt(kSection, QStringLiteral("Login Time-Out"), 33);
    const auto before = Stored();
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.timeout + "|" + c.cacheSize + "|" + c.separator).toStdString());
        QWidget* focused = nullptr;
        QWidget* expected = nullptr;
        // The first step fills the fields and presses OK; the second runs only if the dialog
        // stayed open after the message, and notes the focus before cancelling.
        DialogScript script({[&c](CNewConnectionOptionsDlg& d)
                             {
                                 Edit(d, 1031)->setText(c.timeout);
                                 Edit(d, 1030)->setText(c.cacheSize);
                                 Edit(d, 1034)->setText(c.separator);
                                 // A valid change next to the bad field, which must not be stored
                                 // on its own either.
                                 Button(d, 1106)->click(); // autocommit off
                                 return IDOK;
                             },
                             [&](CNewConnectionOptionsDlg& d)
                             {
                                 // focusWidget() gives the dialog's own focus child even when its
                                 // window is not the active one.
                                 focused = d.focusWidget();
                                 expected = d.Control(c.nFocus);
                                 return IDCANCEL;
                             }});
        ASSERT_TRUE(Choose());
        EXPECT_EQ(script.m_messages, QStringList{c.message});
        ASSERT_EQ(script.m_types.size(), 1U);
        // The mask leaves just the icon bits, so the button flags do not affect the comparison.
        EXPECT_EQ(script.m_types[0] & MB_ICONMASK, static_cast<unsigned>(MB_ICONINFORMATION));
        // Without this check two null pointers would count as a match. Both pointers are compared
        // here but not dereferenced, as the dialog may be gone by now.
        EXPECT_NE(expected, nullptr);
        EXPECT_EQ(focused, expected);
        EXPECT_EQ(Stored(), before);
    }
}

TEST_F(NewConnectionOptionsTest, OkWritesEveryValueAtTheBoundsAndAnEmptySeparatorAsNull)
{
    struct Case
    {
        const char* name;
        QString timeout, cacheSize, separator;
        bool bChecks; // every check box as the user leaves it
        int nIsolation;
        std::map<QString, QString> stored;
    };
    // The order matters. The first case stores level 3, and the second expects that same 3 back,
    // since it never touches the list. An empty separator is stored as "<NULL>", because a stored
    // empty string would be read back as GO.
    const Case cases[] = {
        {"lowest bounds, all cleared",
         "0",
         "1",
         "",
         false,
         3,
         {{"Login Time-Out", "0"},
          {"Cache Size", "1"},
          {"Cache Size Override", "0"},
          {"Batch Separator", "<NULL>"},
          {"Do Not Exec Continuosly", "0"},
          {"Use QI", "0"},
          {"Display DBMS Name Version", "0"},
          {"Auto Commit", "0"},
          {"Isolation Level", "3"}}},
        {"highest bounds, all set; the list keeps its level",
         "2147483647",
         "2147483647",
         "go2",
         true,
         0,
         {{"Login Time-Out", "2147483647"},
          {"Cache Size", "2147483647"},
          {"Cache Size Override", "1"},
          {"Batch Separator", "go2"},
          {"Do Not Exec Continuosly", "1"},
          {"Use QI", "1"},
          {"Display DBMS Name Version", "1"},
          {"Auto Commit", "1"},
          {"Isolation Level", "3"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DialogScript script({[&c](CNewConnectionOptionsDlg& d)
                             {
                                 Edit(d, 1031)->setText(c.timeout);
                                 Edit(d, 1030)->setText(c.cacheSize);
                                 Edit(d, 1034)->setText(c.separator);
                                 // click() toggles, so it is used only on boxes that differ from
                                 // the wanted state. Unlike setChecked() it also emits clicked, as
                                 // a user's click does.
                                 for (int nID : {1097, 1096, 1032, 1033, 1106})
                                     if (Button(d, nID)->isChecked() != c.bChecks)
                                         Button(d, nID)->click();
                                 // The list is enabled only with autocommit off, so nIsolation is
                                 // ignored when the boxes are set.
                                 if (!c.bChecks)
                                     IsolationList(d)->setCurrentIndex(c.nIsolation);
                                 return IDOK;
                             }});
        ASSERT_TRUE(Choose());
        EXPECT_TRUE(script.m_messages.isEmpty()) << script.m_messages.join('|').toStdString();
        // Compares the whole map, so a value left out or written to the wrong section fails as
        // well.
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(NewConnectionOptionsTest, AutocommitGatesTheIsolationLevelAndResetAllShowsTheDefaults)
{
    // Both stored values differ from the defaults: Reset All has to show 100 in place of 7, and
    // after Cancel the 7 and the 0 must still be stored.
    WriteProfileInt(kSection, QStringLiteral("Cache Size"), 7);
    WriteProfileInt(kSection, QStringLiteral("Use QI"), 0);
    const auto before = Stored();
    DialogScript script({[](CNewConnectionOptionsDlg& d)
                         {
                             // Turns autocommit off, which enables the list, so that a level other
                             // than the default can be picked for Reset All to undo.
                             Button(d, 1106)->click();
                             EXPECT_TRUE(IsolationList(d)->isEnabled());
                             EXPECT_TRUE(d.Control(1154)->isEnabled());
                             IsolationList(d)->setCurrentIndex(1);
                             Edit(d, 1031)->setText(QStringLiteral("9"));
                             Edit(d, 1034)->setText(QString());
                             // Button 3 is Reset All. The fields are read within the same step, so
                             // its effect has to show at once, with the dialog still open.
                             Button(d, 3)->click();
                             EXPECT_EQ(Edit(d, 1031)->text(), QStringLiteral("70"));
                             EXPECT_EQ(Edit(d, 1030)->text(), QStringLiteral("100"));
                             EXPECT_EQ(Edit(d, 1034)->text(), QStringLiteral("GO"));
                             // Reset All turns the DBMS name on, unlike the
                             // value read when nothing is stored.
                             for (int nID : {1097, 1096, 1032, 1033, 1106})
                                 EXPECT_TRUE(Button(d, nID)->isChecked()) << nID;
                             EXPECT_EQ(IsolationList(d)->currentIndex(), 0);
                             // Reset All also checks autocommit again, so the list and control
                             // 1154 go back to disabled.
                             EXPECT_FALSE(IsolationList(d)->isEnabled());
                             EXPECT_FALSE(d.Control(1154)->isEnabled());
                             return IDCANCEL;
                         }});
    ASSERT_TRUE(Choose());
    EXPECT_EQ(Stored(), before);
}

// The number an option field's text starts with: past 2^63 - 1 it stays at
// the largest (or smallest) 64-bit value, also where a wrap past 2^64 would
// land back in range (2^64 + 4 read as 4); leading zeros add nothing.
TEST(OptionFieldNumberTest, ReadsTheLeadingNumberAndStopsAtTheSixtyFourBitLimits)
{
    // The smallest value is computed because its digits without the minus sign do not fit a signed
    // 64-bit literal.
    constexpr qint64 kMax = 9223372036854775807LL;
    constexpr qint64 kMin = -kMax - 1;
    const struct
    {
        const char* text;
        qint64 value;
    } cases[] = {
        {"42", 42},
        {"  +42abc", 42},
        {"\t-7", -7},
        {"abc", 0},
        {"", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"18446744073709551620", kMax},
        {"18446744073709551621", kMax},
        {"36893488147419103237", kMax},
        {"-18446744073709551620", kMin},
        {"99999999999999999999999999", kMax},
        {"0000000000000000000000000000042", 42},
    };
    // Blanks, a tab and one sign may come before the digits, and reading stops at the first other
    // character, so "  +42abc" gives 42. 36893488147419103237 is 2^65 + 5, which would wrap to 5
    // but must give the maximum.
    for (const auto& c : cases)
        EXPECT_EQ(LeadingDecimalNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(IsolationLevelNameTest, NamesTheFourLevelsAndNothingElse)
{
    // The index is both the position in the dialog's list and the number stored, so reordering the
    // names would change what existing profiles mean. 4 and -1 lie just outside the range and give
    // an empty name.
    const std::pair<int, const char*> cases[] = {{0, "READ COMMITTED"},
                                                 {1, "READ UNCOMMITTED"},
                                                 {2, "REPEATABLE READ"},
                                                 {3, "SERIALIZABLE"},
                                                 {4, ""},
                                                 {-1, ""}};
    for (const auto& [nIndex, name] : cases)
        EXPECT_EQ(GetIsolationLevelName(nIndex), QString::fromLatin1(name)) << nIndex;
}

} // namespace
