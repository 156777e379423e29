// The connection-string dialog on its own, with the program's sources
// played by a fake: OK refuses an empty text, hands the trimmed text to the
// caller's connect function, closes when it answers true and otherwise
// stays open with the text selected for the user to mend; "&Change..." only
// with a text; Ctrl+A; Build and Change through Data Link Properties; the
// drop-down's sources (data link file, ODBC drivers through the driver's
// own prompt) and what it offers without the ODBC provider.
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ado/Ado.h"
#include "platform/ado/DataLinkDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>

#include <map>

#include <deque>
#include <vector>

namespace
{
// Answers modal requests with a function, restoring the previous answerer.
class ScopedAnswerer
{
public:
    // The initialiser installs the new answerer and keeps what SetModalAnswerer gives back, so
    // nested instances unwind to the one that was there before each of them.
    explicit ScopedAnswerer(ui::ModalAnswerer answerer)
        : m_previous(ui::SetModalAnswerer(std::move(answerer)))
    {
    }
    // Restoring here matters because the tests' answerers capture local variables by reference; an
    // answerer left installed after its test would refer to variables that no longer exist.
    ~ScopedAnswerer() { ui::SetModalAnswerer(std::move(m_previous)); }

private:
    ui::ModalAnswerer m_previous;
};
} // namespace

// Each time the dialog asks, the answerer plays the user: it notes the selection, puts in the next
// text and answers IDOK. DoModal comes back to it after a refusal or a failed connect, so the loop
// under test lives inside one DoModal call.
TEST(ConnectConnectionStringDlgTest, OkHandsTheTrimmedTextToTheConnectFunctionUntilItIsDone)
{
    struct Case
    {
        const char* name;
        // One text is used up for each request. Once they run out, the answerer cancels, which is
        // how the last case ends with IDCANCEL although it lists a single text.
        std::vector<QString> typed;    // the user's text at each time the dialog asks
        // Needs one answer for each expected attempt, since the connect function takes the front
        // of its queue without checking for an empty one.
        std::vector<bool> connected;   // the connect function's answers, in turn
        int result;                    // what DoModal answers
        std::vector<QString> attempts; // what the connect function got
        int nMessages;                 // message boxes shown
        // Noted before the check for remaining texts, so a run that ends by running out of texts
        // has one entry more than typed: the cancelled case types one text but expects two
        // selections.
        std::vector<QString> selected; // the selected text each time the dialog asks
    };
    const QString bad = QStringLiteral("DSN=Nowhere");
    const QString good = QStringLiteral("DSN=Somewhere;UID=u");
    const Case cases[] = {
        {"typed and connected",
         {QStringLiteral("  ") + good + QStringLiteral("\n")},
         {true},
         IDOK,
         {good},
         0,
         {QString()}},
        {"an empty text is refused before any connect",
         {QStringLiteral(" \n "), good},
         {true},
         IDOK,
         {good},
         1,
         {QString(), QStringLiteral(" \u2029 ")}},
        {"a failed connect keeps the dialog, its text selected",
         {bad, good},
         {false, true},
         IDOK,
         {bad, good},
         0,
         {QString(), bad}},
        {"cancelled after a failed connect", {bad}, {false}, IDCANCEL, {bad}, 0, {QString(), bad}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases are const and the script is consumed from the front, so each run works on its
        // own copies.
        std::deque<QString> typed(c.typed.begin(), c.typed.end());
        std::deque<bool> connected(c.connected.begin(), c.connected.end());
        std::vector<QString> attempts;
        std::vector<QString> selected;
        int nMessages = 0;
        ScopedAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                // A message box is answered without consuming a text, so the dialog's next request
                // after a refusal gets the following entry of typed.
                if (request.kind == QStringLiteral("MessageBox"))
                {
                    EXPECT_EQ(request.text,
                              QStringLiteral("Connection string is a required field."));
                    EXPECT_EQ(request.type & MB_ICONMASK,
                              static_cast<unsigned>(MB_ICONINFORMATION));
                    ++nMessages;
                    return IDOK;
                }
                // Any other window is cancelled rather than left waiting. It adds nothing to
                // selected, so it would show up as a difference in the expected lists or result.
                auto* dialog = qobject_cast<CConnectConnectionStringDlg*>(request.dialog);
                if (request.kind != QStringLiteral("CConnectConnectionStringDlg") || !dialog)
                    return IDCANCEL;
                // Must come before setPlainText, which replaces the document and thereby drops the
                // selection being checked.
                selected.push_back(dialog->ConnectionStringEdit()->textCursor().selectedText());
                if (typed.empty())
                    return IDCANCEL;
                dialog->ConnectionStringEdit()->setPlainText(typed.front());
                typed.pop_front();
                return IDOK;
            });
        // The connect function's second argument plays no part here, and the null last argument
        // means the dialog runs without any sources.
        CConnectConnectionStringDlg dialog(
            nullptr, FALSE,
            [&](const QString& text, bool)
            {
                attempts.push_back(text);
                // Returning false keeps the dialog up for another round; true lets DoModal finish
                // with IDOK.
                const bool bDone = connected.front();
                connected.pop_front();
                return bDone;
            },
            nullptr);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(nMessages, c.nMessages);
        EXPECT_EQ(selected, c.selected);
        // The member holds the last attempted text even when the user then cancels: the fourth
        // case ends with IDCANCEL and still expects "DSN=Nowhere". Reading attempts.back()
        // requires at least one attempt in every case, which the table provides.
        EXPECT_EQ(dialog.m_strConnectionString, c.attempts.back());
    }
}

namespace
{
// The program's sources as a test sets them: drivers, a data link file and
// its load, and the commands passed on.
class FakeSources : public CConnectionStringSources
{
public:
    bool IsOdbcProviderAvailable() const override { return m_bOdbc; }
    std::map<int, QString> GetOdbcDriverItems() const override { return m_drivers; }
    QString GetOdbcDriverConnectionString(UINT nID) override
    {
        // The count check keeps at() from throwing for a command without a string; such a command
        // yields a null QString instead.
        return m_driverStrings.count(static_cast<int>(nID))
                   ? m_driverStrings.at(static_cast<int>(nID))
                   : QString();
    }
    QString ChooseDataLinkFile() override { return m_chosenFile; }
    // The path is recorded before the result is looked at, so failed loads are counted too. The
    // output string is written on S_OK alone, which leaves the caller's variable untouched on
    // failure even when m_fileString is set.
    HRESULT LoadDataLinkFile(const QString& path, QString& connectionString) override
    {
        m_loaded << path;
        if (m_loadResult == S_OK)
            connectionString = m_fileString;
        return m_loadResult;
    }
    // Reports that nothing was adjusted and leaves the string as it came, so the texts the tests
    // compare are not altered here.
    bool AdjustDb2ConnectionString(QString&) override { return false; }
    QString GetAdoVersion() const override { return m_adoVersion; }
    // Stored so a test can tell whether the dialog reported a version: the member starts out null
    // and nothing else in the fake fills it.
    void SetAdoVersion(const QString& version) override { m_adoVersion = version; }
    // Commands are kept in order and with repeats, so a command passed on twice would be noticed.
    void RouteCommand(UINT nID) override { m_routed.push_back(nID); }

    bool m_bOdbc = true;
    std::map<int, QString> m_drivers;
    std::map<int, QString> m_driverStrings;
    QString m_chosenFile;
    QString m_fileString;
    HRESULT m_loadResult = S_OK;
    QStringList m_loaded;
    QString m_adoVersion;
    std::vector<UINT> m_routed;
};

// Runs the dialog once: inside, act runs on it (pressing its buttons, whose
// own windows are answered by inner) and the dialog is cancelled; answers
// the edit's text afterwards. Every request's kind is recorded.
struct DialogRun
{
    // In order of appearance, with the dialog itself first and any window opened by act after it.
    QStringList kinds;
    QStringList messages;
    // This and the two members below are read while the dialog is still up, after act has
    // returned.
    QString text;
    QString selected;
    bool bChangeEnabled = false;
};

// The caller presets m_strConnectionString before the call. act runs inside DoModal, from within
// the answerer, so a window opened by a pressed button enters the same answerer again before act
// returns; the kind of the request tells the two levels apart. The function is for runs that end
// in Cancel, and it checks that they do.
DialogRun RunDialog(CConnectConnectionStringDlg& dialog,
                    const std::function<void(CConnectConnectionStringDlg&)>& act,
                    const std::function<int(const ui::ModalRequest&)>& inner)
{
    DialogRun run;
    ScopedAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            // Recorded before any branch so that nested windows and message boxes are listed as
            // well.
            run.kinds << request.kind;
            if (request.kind == QStringLiteral("MessageBox"))
                run.messages << request.text;
            // An empty inner means that no nested window is of interest; each one is then
            // cancelled.
            if (request.kind != QStringLiteral("CConnectConnectionStringDlg"))
                return inner ? inner(request) : IDCANCEL;
            act(dialog);
            // Taken before IDCANCEL is returned, so it is the edit's content as act left it and
            // not something the closing of the dialog produced.
            run.text = dialog.ConnectionStringEdit()->toPlainText();
            run.selected = dialog.ConnectionStringEdit()->textCursor().selectedText();
            run.bChangeEnabled = dialog.Control(1142)->isEnabled();
            return IDCANCEL;
        });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    return run;
}

// Gives null when the control is missing or is no button; the callers click the result directly,
// so a wrong id crashes the test instead of passing quietly.
QAbstractButton* ButtonOf(CConnectConnectionStringDlg& dialog, int nID)
{
    return qobject_cast<QAbstractButton*>(dialog.Control(nID));
}
} // namespace

TEST(ConnectConnectionStringDlgTest, ChangeIsOfferedOnlyForATextAndChangeModeNamesItself)
{
    struct Case
    {
        const char* name;
        BOOL bChangeMode;
        QString preset;
        QStringList typed; // each text in turn, as edits of the user
        // One entry more than typed, because the state the dialog opens with is noted before the
        // first edit.
        std::vector<bool> enabled;
        const char* caption;
    };
    // In the first case the states go false for the empty start, true for "D", false for two
    // spaces, false for a lone newline and true for "DSN=x": blank text counts as no text. The
    // second case opens enabled through its preset and is disabled once the text is emptied.
    const Case cases[] = {
        {"new window, empty",
         FALSE,
         "",
         {"D", "  ", "\n", "DSN=x"},
         {false, true, false, false, true},
         "Connection String - Connect"},
        {"change mode, preset",
         TRUE,
         "  DSN=y  ",
         {""},
         {true, false},
         "Change Connection - Connection String"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No connect function is needed because the run is cancelled and OK is never answered.
        CConnectConnectionStringDlg dialog(nullptr, c.bChangeMode, {}, nullptr);
        dialog.m_strConnectionString = c.preset;
        std::vector<bool> enabled;
        QString caption;
        RunDialog(dialog,
                  [&](CConnectConnectionStringDlg& d)
                  {
                      caption = d.windowTitle();
                      enabled.push_back(d.Control(1142)->isEnabled());
                      for (const QString& text : c.typed)
                      {
                          // The button is read straight after the text is set, with no event
                          // processing between, so its state has to follow the edit at once.
                          d.ConnectionStringEdit()->setPlainText(text);
                          enabled.push_back(d.Control(1142)->isEnabled());
                      }
                  },
                  {});
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(caption, QString::fromLatin1(c.caption));
    }
}

TEST(ConnectConnectionStringDlgTest, CtrlASelectsTheWholeTextAndCtrlShiftADoesNot)
{
    CConnectConnectionStringDlg dialog(nullptr, FALSE, {}, nullptr);
    dialog.m_strConnectionString = QStringLiteral("DSN=one\nUID=two");
    QString afterCtrlA;
    QString afterCtrlShiftA;
    RunDialog(dialog,
              [&](CConnectConnectionStringDlg& d)
              {
                  QPlainTextEdit* edit = d.ConnectionStringEdit();
                  QTextCursor cursor = edit->textCursor();
                  // A bare cursor inside the first line leaves nothing selected, so the selections
                  // noted below come from the key presses.
                  cursor.setPosition(2);
                  edit->setTextCursor(cursor);
                  // Pressed before plain Ctrl+A: afterwards the whole text would already be
                  // selected, and a key that does nothing would look as if it had selected
                  // everything.
                  testsupport::PressKey(edit, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
                  afterCtrlShiftA = edit->textCursor().selectedText();
                  testsupport::PressKey(edit, Qt::Key_A, Qt::ControlModifier);
                  afterCtrlA = edit->textCursor().selectedText();
              },
              {});
    // The selection has to cross the line break, which appears as U+2029 in selectedText.
    EXPECT_EQ(afterCtrlA, QStringLiteral("DSN=one\u2029UID=two"));
    EXPECT_NE(afterCtrlShiftA, afterCtrlA);
}

TEST(ConnectConnectionStringDlgTest, BuildStartsAnEmptyDataLinkAndReplacesTheTextOnlyWhenConfirmed)
{
    const QString typed = QStringLiteral("Provider=MSDASQL.1;Data Source=Typed");
    struct Case
    {
        const char* name;
        int nID; // the button pressed: the split button's click or "&Change..."
        int nAnswer;
        // Whether the data link window opens without the typed string, which is recognised by the
        // word "Typed" in what it shows.
        bool bStartsEmpty;
        bool bReplaced;
    };
    // Build ignores the text in the edit and begins with an empty link, while Change hands that
    // text over. The answer alone decides about replacement: with IDCANCEL the edit keeps "Data
    // Source=Typed" even though the link was loaded with the "Built" string.
    const Case cases[] = {
        {"Build, cancelled", 1180, IDCANCEL, true, false},
        {"Build, confirmed", 1180, IDOK, true, true},
        {"Change of a data source string, cancelled", 1142, IDCANCEL, false, false},
        {"Change of a data source string, confirmed", 1142, IDOK, false, true},
    };
    const QString built = QStringLiteral("Provider=MSDASQL.1;Data Source=Built");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        CConnectConnectionStringDlg dialog(nullptr, FALSE, {}, &sources);
        dialog.m_strConnectionString = typed;
        QString shown;
        QString composed;
        const DialogRun run = RunDialog(
            dialog, [&](CConnectConnectionStringDlg& d) { ButtonOf(d, c.nID)->click(); },
            [&](const ui::ModalRequest& request)
            {
                auto* link = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
                if (!link)
                    return IDCANCEL;
                // Read before Load, so it is the string the dialog started the link with.
                shown = link->ConnectionString();
                QString error;
                EXPECT_TRUE(link->Load(built, error)) << error.toStdString();
                // Read back from the link rather than taken from built, because the link may write
                // the string in its own form; the edit is later compared with exactly this.
                composed = link->ConnectionString();
                return c.nAnswer;
            });
        // Exactly two windows: a string with a data source goes to the data link window, not to
        // the driver's prompt, and no message box appears on either answer.
        EXPECT_EQ(run.kinds, (QStringList{"CConnectConnectionStringDlg", "DataLinkProperties"}));
        EXPECT_EQ(shown.contains(QStringLiteral("Typed")), !c.bStartsEmpty) << shown.toStdString();
        EXPECT_EQ(run.text, c.bReplaced ? composed : typed);
        // A replacement leaves the new text selected from end to end; after Cancel there is no
        // selection.
        EXPECT_EQ(run.selected, c.bReplaced ? composed : QString());
        EXPECT_TRUE(run.bChangeEnabled);
        if (c.bReplaced)
        {
            // The fake starts with no version, so a text here shows that confirming the link made
            // the dialog pass one to SetAdoVersion.
            EXPECT_FALSE(sources.m_adoVersion.isEmpty());
        }
    }
}

TEST(ConnectConnectionStringDlgTest, DropDownOffersTheOdbcSourcesOnlyWithTheProvider)
{
    struct Case
    {
        const char* name;
        bool bOdbc;
        std::map<int, QString> drivers;
        // MenuText's form of the menu: command ids in order, "-" for a separator, and a submenu in
        // brackets as its title followed by its ids.
        QString menu;
    };
    const QString tools = QStringLiteral("[&Tools: 32930 33101]");
    // The first case has a driver on purpose: without the provider it must not show, and neither
    // must 33106 or the logins submenu. With the provider but no drivers the submenu stays and
    // holds 33145 alone; with drivers their ids take that place, in ascending order as the map
    // gives them.
    const Case cases[] = {
        {"no ODBC provider", false, {{50000, "SQLite3"}}, "32776 32884 - " + tools},
        {"provider, no drivers",
         true,
         {},
         "32776 32884 - 33106 [ODBC \"DSN-&less\" Logins: 33145] - " + tools},
        {"provider and drivers",
         true,
         {{50000, "SQLite3"}, {50001, "PostgreSQL Unicode"}},
         "32776 32884 - 33106 [ODBC \"DSN-&less\" Logins: 50000 50001] - " + tools},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        sources.m_bOdbc = c.bOdbc;
        sources.m_drivers = c.drivers;
        CConnectConnectionStringDlg dialog(nullptr, FALSE, {}, &sources);
        QString menu;
        RunDialog(dialog,
                  [&](CConnectConnectionStringDlg& d)
                  {
                      QMenu* dropDown = qobject_cast<QToolButton*>(d.Control(1180))->menu();
                      // The menu is never popped up here, so the signal is sent by hand to run
                      // whatever the dialog does just before showing it.
                      emit dropDown->aboutToShow();
                      menu = testsupport::MenuText(dropDown);
                      // The tools are the program's commands, passed on.
                      testsupport::FindCommandItem(dropDown, 32930)->trigger();
                  },
                  {});
        EXPECT_EQ(menu, c.menu);
        // The whole list is compared: the one triggered tool arrives once, and filling the menu
        // routes nothing.
        EXPECT_EQ(sources.m_routed, std::vector<UINT>{32930});
    }
}

TEST(ConnectConnectionStringDlgTest, DataLinkFileFillsTheTextOrReportsItsErrorAndKeepsTheText)
{
    struct Case
    {
        const char* name;
        QString chosen;
        HRESULT loadResult;
        QString fileString;
        QString text; // the edit afterwards
        int nMessages;
    };
    const QString typed = QStringLiteral("DSN=Typed");
    const QString fromFile = QStringLiteral("Provider=MSDASQL.1;Data Source=FromFile");
    // The spaces around the first path must be gone when it reaches LoadDataLinkFile. In the
    // second case the load succeeds but yields an empty string, which does not wipe the typed text
    // and is no error. The third sets a file string that must stay unused, since the load fails,
    // and expects one message. The fourth never gets as far as loading.
    const Case cases[] = {
        {"loaded", " /tmp/a.udl ", S_OK, fromFile, fromFile, 0},
        {"file without a provider", "/tmp/b.udl", S_OK, "", typed, 0},
        {"load fails", "/tmp/c.udl", E_FAIL, fromFile, typed, 1},
        {"no file chosen", "", S_OK, fromFile, typed, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        sources.m_chosenFile = c.chosen;
        sources.m_loadResult = c.loadResult;
        sources.m_fileString = c.fileString;
        CConnectConnectionStringDlg dialog(nullptr, FALSE, {}, &sources);
        dialog.m_strConnectionString = typed;
        // IDOK from the inner answerer dismisses the error box in the failing case; the other
        // cases open no message box.
        const DialogRun run = RunDialog(
            dialog,
            [&](CConnectConnectionStringDlg& d)
            {
                QMenu* dropDown = qobject_cast<QToolButton*>(d.Control(1180))->menu();
                emit dropDown->aboutToShow();
                testsupport::FindCommandItem(dropDown, 32884)->trigger();
            },
            [](const ui::ModalRequest&) { return IDOK; });
        EXPECT_EQ(run.text, c.text);
        EXPECT_EQ(run.messages.size(), c.nMessages) << run.messages.join('|').toStdString();
        // Checks the trimmed path and that it was loaded once; for an empty choice the list stays
        // empty, so no load was tried.
        EXPECT_EQ(sources.m_loaded,
                  c.chosen.trimmed().isEmpty() ? QStringList() : QStringList{c.chosen.trimmed()});
    }
}

TEST(ConnectConnectionStringDlgTest, OdbcSourcesOpenTheDriversPromptAndKeepTheCompletedString)
{
    // Declared first and so destroyed last, which removes the folder with any file the driver may
    // have put there once everything else in the test is gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString database = folder.filePath(QStringLiteral("built.db"));
    const QString dsnLess =
        QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER=SQLite3;Database=") +
        database + QStringLiteral("\"");
    ADODB::ThreadScope scope;
    struct Case
    {
        const char* name;
        QString preset;
        std::function<void(CConnectConnectionStringDlg&)> act;
        int nPromptAnswer;
        bool bReplaced;
    };
    // Builds the action for a case. The id is captured by value because the returned function is
    // run long after this call has ended.
    const auto press = [](int nID)
    { return [nID](CConnectConnectionStringDlg& d) { ButtonOf(d, nID)->click(); }; };
    const auto choose = [](UINT nID)
    {
        return [nID](CConnectConnectionStringDlg& d)
        {
            QMenu* dropDown = qobject_cast<QToolButton*>(d.Control(1180))->menu();
            emit dropDown->aboutToShow();
            testsupport::FindCommandItem(dropDown, nID)->trigger();
        };
    };
    // Two ways lead to the same prompt: Change on a text that already names a driver, and a driver
    // item, whose string comes from the fake while the edit holds "DSN=Typed". Each is run with
    // both answers, so the preset must survive a cancel on either way.
    const Case cases[] = {
        {"Change of a DSN-less string, confirmed", dsnLess, press(1142), IDOK, true},
        {"Change of a DSN-less string, cancelled silently", dsnLess, press(1142), IDCANCEL, false},
        {"a driver item, confirmed", "DSN=Typed", choose(50000), IDOK, true},
        {"a driver item, cancelled silently", "DSN=Typed", choose(50000), IDCANCEL, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSources sources;
        sources.m_drivers = {{50000, QStringLiteral("SQLite3")}};
        // The item's id ties the two maps together: 50000 is offered as "SQLite3" and yields the
        // DSN-less string when chosen.
        sources.m_driverStrings = {{50000, dsnLess}};
        CConnectConnectionStringDlg dialog(nullptr, FALSE, {}, &sources);
        dialog.m_strConnectionString = c.preset;
        const DialogRun run =
            RunDialog(dialog, c.act,
                      [&](const ui::ModalRequest& request) {
                          // Any window other than the driver's prompt is cancelled; the checks on
                          // kinds and messages below then tell that it appeared.
                          return request.kind == QStringLiteral("OdbcDriverConnect")
                                     ? c.nPromptAnswer
                                     : IDCANCEL;
                      });
        EXPECT_TRUE(run.kinds.contains(QStringLiteral("OdbcDriverConnect")));
        // The counterpart of the Build test, where a string with a data source opens this window
        // instead.
        EXPECT_FALSE(run.kinds.contains(QStringLiteral("DataLinkProperties")));
        EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join('|').toStdString();
        if (c.bReplaced)
        {
            // Checked by its parts, not as a whole: the completed string must keep its Extended
            // Properties and the database path, but its exact wording is left open.
            EXPECT_TRUE(run.text.contains(QStringLiteral("Extended Properties")))
                << run.text.toStdString();
            EXPECT_TRUE(run.text.contains(database)) << run.text.toStdString();
            EXPECT_EQ(run.selected, run.text);
        }
        else
            EXPECT_EQ(run.text, c.preset);
    }
}
