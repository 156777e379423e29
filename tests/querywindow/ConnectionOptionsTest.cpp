// Query > Current Connection Options...: offered only while the window is
// connected and idle; the dialog starts from the window's own settings,
// refuses a bad number before anything reaches the connection, applies the
// time-out and cache size to the live ADO objects before it checks the
// separator, and hands the rest back to the window; Reset All shows the defaults and Cancel applies
// nothing. Tools > Options > New Connections with autocommit cleared makes the next window on the
// PostgreSQL server keep its work from others until commit.
#include "dialogs/CurrentConnectionOptionsDlg.h"
#include "dialogs/NewConnectionOptionsDlg.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/results/MenuCommand.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include <deque>
#include <functional>

namespace
{
using transtest::Exec;
using transtest::PgDsnLess;

const QStringList kCurrentItem = {"Query", "Current Connection Options..."};
const QStringList kNewConnectionsItem = {"Tools", "Options", "New Connections..."};
const QString kWarning =
    QStringLiteral("Warning: Changing the query execution thread priority class may cause "
                   "undesired results including system instability. Are you sure you want to "
                   "change the priority class?");

// Works only on a CCurrentConnectionOptionsDlg, because Control(nID) belongs to that class and
// neither cast is checked. The tests use 1029 for the time-out, 1030 for the cache size and 1034
// for the batch separator.
QLineEdit* Edit(QDialog& dialog, int nID)
{
    auto* options = dynamic_cast<CCurrentConnectionOptionsDlg*>(&dialog);
    return qobject_cast<QLineEdit*>(options->Control(nID));
}
// The ids used here are 1032 for stopping on a failed batch, 1013 for quoted identifiers and 3 for
// Reset All.
QAbstractButton* Button(QDialog& dialog, int nID)
{
    auto* options = dynamic_cast<CCurrentConnectionOptionsDlg*>(&dialog);
    return qobject_cast<QAbstractButton*>(options->Control(nID));
}
QComboBox* Priority(QDialog& dialog)
{
    return qobject_cast<QComboBox*>(
        dynamic_cast<CCurrentConnectionOptionsDlg*>(&dialog)->Control(1031));
}
// The user ends a choice in the priority list.
void ChoosePriority(QDialog& dialog, const QString& text)
{
    // A text that is not in the list makes findText return -1, which clears the selection, so the
    // text must match an entry exactly.
    QComboBox* list = Priority(dialog);
    list->setCurrentIndex(list->findText(text));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is raised by hand for whatever listens to it.
    emit list->activated(list->currentIndex());
}

// Answers the options dialogs with each step in turn; message boxes get the
// scripted answers (OK when none is left) and are recorded.
class DialogScript
{
public:
    using Step = std::function<int(QDialog&)>;

    // The lambda captures this and answers modal requests for as long as m_scope lives. The script
    // must therefore exist before the command that opens the dialog, and the test reads the
    // recorded messages after that command returns.
    DialogScript(std::deque<Step> steps, std::deque<int> boxAnswers = {})
        : m_steps(std::move(steps)), m_boxAnswers(std::move(boxAnswers)),
          m_scope(
              [this](const ui::ModalRequest& request)
              {
                  if (request.kind == QStringLiteral("MessageBox"))
                  {
                      // Text and type are recorded together, so m_messages[i] and m_types[i]
                      // describe the same box, and a test that has checked the size of one may
                      // index the other.
                      m_messages << request.text;
                      m_types.push_back(request.type);
                      if (m_boxAnswers.empty())
                          return IDOK;
                      const int answer = m_boxAnswers.front();
                      m_boxAnswers.pop_front();
                      return answer;
                  }
                  // A request that carries no QDialog, or one that comes after the last step,
                  // fails the test but still gets IDCANCEL, so a dialog that keeps asking is told
                  // to close instead of waiting for input.
                  auto* dialog = qobject_cast<QDialog*>(request.dialog);
                  if (!dialog || m_steps.empty())
                  {
                      ADD_FAILURE() << "unexpected " << request.kind.toStdString();
                      return IDCANCEL;
                  }
                  // The step is copied and removed before it runs. A step may itself cause another
                  // modal request, which enters this lambda again and must find the next step at
                  // the front, not the one still running.
                  const Step step = m_steps.front();
                  m_steps.pop_front();
                  return step(*dialog);
              })
    {
    }
    // A leftover step means the dialog closed too early. The tests of refused input depend on
    // this: their second step runs only if OK left the dialog open.
    ~DialogScript() { EXPECT_TRUE(m_steps.empty()) << "the dialog was asked fewer times"; }

    QStringList m_messages;
    std::vector<unsigned> m_types;

private:
    std::deque<Step> m_steps;
    std::deque<int> m_boxAnswers;
    // Declared last so that it is built after the deques and lists its lambda uses and is
    // destroyed before them; no request can then reach a member that is not alive.
    testsupport::ModalAnswererScope m_scope;
};

// A recordset that counts the cache sizes put on it and can refuse them.
class CountingRecordset : public ADODB::Recordset
{
public:
    void PutCacheSize(long cacheSize) override
    {
        // Counted before the refusal, so a refused attempt shows as one put as well.
        ++m_nPuts;
        if (m_bRefuse)
            _com_issue_error(E_INVALIDARG);
        // The base class still takes the value, which lets a test read it back through
        // CacheSize().
        ADODB::Recordset::PutCacheSize(cacheSize);
    }
    int m_nPuts = 0;
    bool m_bRefuse = false;
};

class ConnectionOptionsTest : public transtest::QueryWindowFixture
{
protected:
    // A window on the SQLite data source, made active; its cache size is
    // not fixed for the ODBC provider, so the field takes input.
    CChildFrame* OpenSqliteWindow()
    {
        CChildFrame* window = OpenConnectedWindow(QStringLiteral("DSN=OvTrans"));
        if (window)
        {
            // With the override and the ODBC provider flag both set the cache size field is
            // disabled, as the fixed cache case of the Reset All test shows.
            WindowStateOf(*window).m_bCacheSizeOverride = 0;
            window->MDIActivate();
            testsupport::SettleEvents();
        }
        return window;
    }
    // The dialog opens and is answered inside this call, so the DialogScript has to be set up
    // first and the window's state can be checked right after it.
    bool ChooseCurrent() { return resultstest::ChooseMenuItem(frame, kCurrentItem); }
};

TEST_F(ConnectionOptionsTest, CommandIsOfferedOnlyWhileTheWindowIsConnectedAndIdle)
{
    CChildFrame* idle = OpenDisconnectedWindow();
    ASSERT_NE(idle, nullptr);
    QAction* item = resultstest::OpenMenuItem(frame, kCurrentItem);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isEnabled()) << "disconnected";

    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    // The menu is opened again after each change of state, since the enabled state is the one the
    // item has when its menu opens.
    item = resultstest::OpenMenuItem(frame, kCurrentItem);
    EXPECT_TRUE(item->isEnabled()) << "connected and idle";
    // Only the flag is set; no query runs. It is cleared again below so that the fixture gets back
    // an idle window.
    WindowStateOf(*window).m_bRunning = 1;
    item = resultstest::OpenMenuItem(frame, kCurrentItem);
    EXPECT_FALSE(item->isEnabled()) << "running";
    WindowStateOf(*window).m_bRunning = 0;
}

TEST_F(ConnectionOptionsTest, DialogStartsFromTheWindowsOwnSettings)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* name;
        int nTimeout, nCacheSize;
        QString separator;
        int bStop;
        QString literalQuote;
        int bUseQuoted, nPriority;
        // What the dialog should display, which can differ from the stored number: a cache size of
        // 0 is shown as 100, while 40 and 1 are shown as they are.
        QString shownCache, shownPriority;
        bool bQuotedEnabled, bQuotedChecked;
    };
    // The first row stores quoting as on but has no quote literal, so the box must be both
    // disabled and unchecked. The other two rows have a literal, and there the check follows the
    // stored flag. The priorities -2, 0 and 15 must appear as Lowest, Normal and Time critical.
    const Case cases[] = {
        {"no quote literal", 12, 0, "@@", 0, "", 1, -2, "100", "Lowest", false, false},
        {"quote literal, quoting off", 0, 40, "", 1, "\"", 0, 15, "40", "Time critical", true,
         false},
        {"quote literal, quoting on", 7, 1, "GO", 1, "\"", 1, 0, "1", "Normal", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrameState& state = WindowStateOf(*window);
        state.m_nCommandTimeout = c.nTimeout;
        state.m_nCacheSize = c.nCacheSize;
        state.m_strBatchSeparator = c.separator;
        state.m_bStopOnFailedBatch = c.bStop;
        state.m_strLiteralQuote = c.literalQuote;
        state.m_bUseQuotedIdentifiers = c.bUseQuoted;
        state.m_nQueryThreadPriority = c.nPriority;
        // The step only reads the controls and cancels, so each row starts from the values set
        // just above and not from something the dialog wrote back.
        DialogScript script({[&c](QDialog& d)
                             {
                                 EXPECT_EQ(d.windowTitle(),
                                           QStringLiteral("Current Connection Options"));
                                 EXPECT_EQ(Edit(d, 1029)->text(), QString::number(c.nTimeout));
                                 EXPECT_EQ(Edit(d, 1030)->text(), c.shownCache);
                                 EXPECT_EQ(Edit(d, 1034)->text(), c.separator);
                                 EXPECT_EQ(Button(d, 1032)->isChecked(), c.bStop != 0);
                                 EXPECT_EQ(Button(d, 1013)->isEnabled(), c.bQuotedEnabled);
                                 EXPECT_EQ(Button(d, 1013)->isChecked(), c.bQuotedChecked);
                                 EXPECT_EQ(Priority(d)->currentText(), c.shownPriority);
                                 EXPECT_EQ(Priority(d)->count(), 6);
                                 return IDCANCEL;
                             }});
        ASSERT_TRUE(ChooseCurrent());
        EXPECT_TRUE(script.m_messages.isEmpty());
    }
}

TEST_F(ConnectionOptionsTest, RefusedFieldKeepsTheDialogAndAppliesOnlyWhatWentBefore)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    const QString range0 = QStringLiteral("Please enter a number between 0 and 2147483647.");
    const QString range1 = QStringLiteral("Please enter a number between 1 and 2147483647.");
    struct Case
    {
        QString timeout, cacheSize, separator, message;
        // Control id of the field that must hold the focus after the message.
        int nFocus;
        // The numbers reach the connection before the separator is checked.
        bool bNumbersApplied;
    };
    // The rows pin the order of the checks. A blank time-out counts as empty and is reported
    // before an empty cache size. 2147483648 is one more than the largest 32-bit signed integer
    // and so just out of range. The time-out may be 0, but the cache size starts at 1, which is
    // why the two range messages differ.
    const Case cases[] = {
        {"", "5", "GO", "Query Time-out is a required field. The default value is Zero.", 1029,
         false},
        {" ", "", "GO", "Query Time-out is a required field. The default value is Zero.", 1029,
         false},
        {"5", "", "GO", "Cache size is a required field. The default value is 100.", 1030, false},
        // Both fields are required before either is checked for its range.
        {"2147483648", "", "GO", "Cache size is a required field. The default value is 100.", 1030,
         false},
        {"2147483648", "5", "GO", range0, 1029, false},
        {"5", "0", "GO", range1, 1030, false},
        {"5", "2147483648", "GO", range1, 1030, false},
        // A bad separator is refused once the time-out and the cache size
        // have reached the connection; they stay.
        {"5", "7", "G O", "Invalid Query batch separator.", 1034, true},
        {"5", "7", "G\nO", "Invalid Query batch separator.", 1034, true},
    };
    CChildFrameState& state = WindowStateOf(*window);
    for (const Case& c : cases)
    {
        SCOPED_TRACE((c.timeout + "|" + c.cacheSize + "|" + c.separator).toStdString());
        state.m_nCommandTimeout = 30;
        // The window's number and the connection's number are checked separately below, so both go
        // back to 30; otherwise the 5 applied by one row could pass for the result of the next.
        state.m_pConnection->PutCommandTimeout(30);
        // A new recordset for each row starts the count of puts at 0. The test keeps its own
        // shared pointer so it can read the count after the window has used the object.
        auto recordset = std::make_shared<CountingRecordset>();
        state.m_pRecordset = recordset;
        state.m_nCacheSize = 100;
        state.m_strBatchSeparator = QStringLiteral("GO");
        QWidget* focused = nullptr;
        QWidget* expected = nullptr;
        DialogScript script({[&c](QDialog& d)
                             {
                                 Edit(d, 1029)->setText(c.timeout);
                                 Edit(d, 1030)->setText(c.cacheSize);
                                 Edit(d, 1034)->setText(c.separator);
                                 return IDOK;
                             },
                             [&](QDialog& d)
                             {
                                 // This second step runs because the refused OK left the dialog
                                 // open. The focus has to be read here, while the dialog still
                                 // exists, and Cancel then ends it.
                                 focused = d.focusWidget();
                                 expected = dynamic_cast<CCurrentConnectionOptionsDlg&>(d).Control(
                                     c.nFocus);
                                 return IDCANCEL;
                             }});
        ASSERT_TRUE(ChooseCurrent());
        EXPECT_EQ(script.m_messages, QStringList{c.message});
        ASSERT_EQ(script.m_types.size(), 1U);
        EXPECT_EQ(script.m_types[0] & MB_ICONMASK, static_cast<unsigned>(MB_ICONINFORMATION));
        // Without this check a wrong id and a dialog without focus would both give null, and the
        // comparison below would pass.
        EXPECT_NE(expected, nullptr);
        EXPECT_EQ(focused, expected);
        // For the two separator rows the numbers move from 30 to 5 and from 100 to 7 with exactly
        // one put, although the dialog was cancelled afterwards: Cancel does not take back what
        // the refused OK had already applied.
        EXPECT_EQ(state.m_nCommandTimeout, c.bNumbersApplied ? 5 : 30);
        EXPECT_EQ(state.m_pConnection->CommandTimeout(), c.bNumbersApplied ? 5 : 30);
        EXPECT_EQ(recordset->m_nPuts, c.bNumbersApplied ? 1 : 0);
        EXPECT_EQ(state.m_nCacheSize, c.bNumbersApplied ? 7 : 100);
        EXPECT_EQ(state.m_strBatchSeparator, QStringLiteral("GO"));
    }
}

TEST_F(ConnectionOptionsTest, OkAppliesTheValuesToTheConnectionAndTheWindow)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    struct Case
    {
        const char* name;
        QString timeout, cacheSize, separator;
        bool bStop;
        QString priority;
        int nAnswer; // to the priority warning, 0 when none is expected
        int nPriority;
        int nCacheSize;
        int nPuts; // cache sizes put on the recordset
    };
    // The rows build on each other. The first leaves the priority at -2, so the 0 expected after
    // refusing Highest shows a return to Normal and not to the earlier choice. The second leaves
    // the cache size at 1, so entering 1 again in the third must cause no put.
    const Case cases[] = {
        {"bounds, Lowest confirmed", "0", "2147483647", "", false, "Lowest", IDYES, -2, 2147483647,
         1},
        {"Highest refused goes back to Normal", "2147483647", "1", "@@", true, "Highest", IDNO, 0,
         1, 1},
        {"Normal asks nothing; an unchanged cache size is not put again", " 45 ", "1", "GO", true,
         "Normal", 0, 0, 1, 0},
    };
    CChildFrameState& state = WindowStateOf(*window);
    // Set once, outside the loop: the cache size has to carry over from row to row, 100 to
    // 2147483647 to 1 and then 1 again.
    state.m_nCacheSize = 100;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto recordset = std::make_shared<CountingRecordset>();
        state.m_pRecordset = recordset;
        DialogScript script({[&c](QDialog& d)
                             {
                                 Edit(d, 1029)->setText(c.timeout);
                                 Edit(d, 1030)->setText(c.cacheSize);
                                 Edit(d, 1034)->setText(c.separator);
                                 // A click toggles the box, and its state comes from the row
                                 // before, so it is clicked only when it differs from the wanted
                                 // one.
                                 if (Button(d, 1032)->isChecked() != c.bStop)
                                     Button(d, 1032)->click();
                                 ChoosePriority(d, c.priority);
                                 return IDOK;
                             }},
                            {c.nAnswer ? c.nAnswer : IDOK});
        ASSERT_TRUE(ChooseCurrent());
        if (c.nAnswer)
        {
            // An assertion rather than an expectation, because the next check indexes m_types,
            // which is empty when no box was shown.
            ASSERT_EQ(script.m_messages, QStringList{kWarning});
            EXPECT_EQ(script.m_types[0] & (MB_TYPEMASK | MB_ICONMASK),
                      static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
        }
        else
            EXPECT_TRUE(script.m_messages.isEmpty());
        // Mirrors the trimming expected of the dialog: \" 45 \" has to arrive as 45 in both the
        // window and the connection.
        const int nTimeout = c.timeout.trimmed().toInt();
        EXPECT_EQ(state.m_nCommandTimeout, nTimeout);
        EXPECT_EQ(state.m_pConnection->CommandTimeout(), nTimeout);
        EXPECT_EQ(state.m_nCacheSize, c.nCacheSize);
        EXPECT_EQ(recordset->m_nPuts, c.nPuts);
        // In the last row the new recordset received no cache size, so its own value says nothing
        // about the window's and is not compared.
        if (c.nPuts)
        {
            EXPECT_EQ(recordset->CacheSize(), c.nCacheSize);
        }
        EXPECT_EQ(state.m_strBatchSeparator, c.separator);
        EXPECT_EQ(state.m_bStopOnFailedBatch, c.bStop ? 1 : 0);
        EXPECT_EQ(state.m_nQueryThreadPriority, c.nPriority);
    }
}

TEST_F(ConnectionOptionsTest, RefusedCacheSizeIsReportedAndKeepsTheDialogOpen)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    auto recordset = std::make_shared<CountingRecordset>();
    // The put now throws through _com_issue_error, which stands for a provider that rejects the
    // size.
    recordset->m_bRefuse = true;
    state.m_pRecordset = recordset;
    state.m_nCacheSize = 100;
    QWidget* focused = nullptr;
    QWidget* expected = nullptr;
    DialogScript script({[](QDialog& d)
                         {
                             // The value must differ from the window's 100, since an unchanged
                             // cache size is not put on the recordset and nothing could then be
                             // refused.
                             Edit(d, 1030)->setText(QStringLiteral("50"));
                             return IDOK;
                         },
                         [&](QDialog& d)
                         {
                             focused = d.focusWidget();
                             expected =
                                 dynamic_cast<CCurrentConnectionOptionsDlg&>(d).Control(1030);
                             return IDCANCEL;
                         }});
    ASSERT_TRUE(ChooseCurrent());
    ASSERT_EQ(script.m_types.size(), 1U);
    // A refusal by the recordset is shown with the error icon, while input the dialog itself
    // rejects gets the information icon. The text is only required not to be empty.
    EXPECT_EQ(script.m_types[0] & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_FALSE(script.m_messages[0].isEmpty());
    EXPECT_EQ(focused, expected);
    // The window keeps its old number when the put fails, so 100 stays although 50 was tried once.
    EXPECT_EQ(state.m_nCacheSize, 100);
    EXPECT_EQ(recordset->m_nPuts, 1);

    // While a batch runs the cache size is refused at once, silently.
    recordset->m_bRefuse = false;
    // The recordset accepts sizes again at this point, so the false result can come only from the
    // running flag. The count staying at 1 shows that the recordset was not even asked.
    state.m_bRunning = 1;
    EXPECT_FALSE(window->SetCacheSize(20));
    state.m_bRunning = 0;
    EXPECT_EQ(recordset->m_nPuts, 1);
    EXPECT_EQ(state.m_nCacheSize, 100);
}

TEST_F(ConnectionOptionsTest, ResetAllShowsTheDefaultsAndCancelAppliesNothing)
{
    CChildFrame* window = OpenSqliteWindow();
    ASSERT_NE(window, nullptr);
    CChildFrameState& state = WindowStateOf(*window);
    struct Case
    {
        const char* name;
        bool bFixedCache; // ODBC provider window with the cache override
        QString literalQuote;
        QString resetCache;
        bool bResetQuoted;
    };
    // The defaults depend on the window: with a fixed cache the reset shows 1 instead of 100, and
    // without a quote literal quoted identifiers stay off.
    const Case cases[] = {
        {"plain", false, "\"", "100", true},
        {"fixed cache, no quote literal", true, "", "1", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each setting starts away from its default, so the reset must visibly change the controls
        // and the checks after Cancel can tell kept values from defaults.
        state.m_nCommandTimeout = 9;
        state.m_nCacheSize = 30;
        state.m_strBatchSeparator = QStringLiteral("@@");
        state.m_bStopOnFailedBatch = 0;
        state.m_strLiteralQuote = c.literalQuote;
        state.m_bUseQuotedIdentifiers = 0;
        state.m_nQueryThreadPriority = 2;
        state.m_bMsdasqlProvider = c.bFixedCache ? 1 : 0;
        state.m_bCacheSizeOverride = c.bFixedCache ? 1 : 0;
        app.m_bOdbcProviderAvailable = true;
        DialogScript script({[&c](QDialog& d)
                             {
                                 EXPECT_EQ(Edit(d, 1030)->isEnabled(), !c.bFixedCache);
                                 Button(d, 3)->click();
                                 EXPECT_EQ(Edit(d, 1029)->text(), QStringLiteral("0"));
                                 EXPECT_EQ(Edit(d, 1030)->text(), c.resetCache);
                                 EXPECT_EQ(Edit(d, 1034)->text(), QStringLiteral("GO"));
                                 EXPECT_TRUE(Button(d, 1032)->isChecked());
                                 EXPECT_EQ(Button(d, 1013)->isChecked(), c.bResetQuoted);
                                 EXPECT_EQ(Priority(d)->currentText(), QStringLiteral("Normal"));
                                 return IDCANCEL;
                             }});
        ASSERT_TRUE(ChooseCurrent());
        EXPECT_TRUE(script.m_messages.isEmpty());
        // The controls showed the defaults when the dialog closed; the old values here show that
        // Reset All changes the controls and not the window.
        EXPECT_EQ(state.m_nCommandTimeout, 9);
        EXPECT_EQ(state.m_nCacheSize, 30);
        EXPECT_EQ(state.m_strBatchSeparator, QStringLiteral("@@"));
        EXPECT_EQ(state.m_bStopOnFailedBatch, 0);
        EXPECT_EQ(state.m_nQueryThreadPriority, 2);
    }
}

TEST_F(ConnectionOptionsTest, AutocommitClearedForNewConnectionsKeepsWorkFromOthersUntilCommit)
{
    OV_REQUIRE_PG_CLUSTER();
    // The table is made anew so that the counts below start from 0 whatever an earlier run left
    // behind.
    Exec(PgDsnLess(),
         {QStringLiteral("DROP TABLE IF EXISTS opts"), QStringLiteral("CREATE TABLE opts(n int)")});
    // Opened before the option changes, so it can show that the new mode applies only to windows
    // connected later.
    CChildFrame* before = OpenWindowConnectingTo(PgDsnLess());
    ASSERT_NE(before, nullptr);
    {
        // The inner block ends the script before the next window connects, so it cannot answer
        // requests of that window and its check for unused steps is made here.
        DialogScript script({[](QDialog& d)
                             {
                                 auto& options = dynamic_cast<CNewConnectionOptionsDlg&>(d);
                                 // The click toggles, so it clears autocommit only because the box
                                 // starts checked.
                                 qobject_cast<QAbstractButton*>(options.Control(1106))->click();
                                 return IDOK;
                             }});
        ASSERT_TRUE(resultstest::ChooseMenuItem(frame, kNewConnectionsItem));
    }
    CChildFrame* after = OpenWindowConnectingTo(PgDsnLess());
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(WindowStateOf(*before).m_bAutoCommit, 1) << "an open window keeps its mode";
    EXPECT_EQ(WindowStateOf(*after).m_bAutoCommit, 0);

    // Counts the rows through PgDsnLess() and not through either window, so it sees only what has
    // been committed.
    const auto rows = []
    { return Observe(PgDsnLess(), QStringLiteral("SELECT count(*) FROM opts")); };
    // The counts go 0, 1, 2: the row of the new window stays hidden, the row of the old window is
    // visible at once, and the commit then reveals the first one.
    ASSERT_TRUE(Run(after, QStringLiteral("INSERT INTO opts VALUES (1)")));
    EXPECT_EQ(rows(), QStringLiteral("0"));
    ASSERT_TRUE(Run(before, QStringLiteral("INSERT INTO opts VALUES (2)")));
    EXPECT_EQ(rows(), QStringLiteral("1"));
    {
        testsupport::ScopedModalScript noDialog({});
        after->OnCommitTransaction();
    }
    EXPECT_EQ(rows(), QStringLiteral("2"));
}

} // namespace
