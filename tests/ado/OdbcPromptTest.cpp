/*
 * Drives the ODBC connect prompts with no user present: the data source list, the login prompt,
 * the form for driver attributes and the wait during a connect. Tests either call a prompt
 * function or build the form directly and read its edits. Where a modal dialog would run, a
 * ScopedDialogAnswerer or ScopedModalScript gives the answer, so it has to be alive before the
 * call that opens the dialog. Several tests read the composed connect string back with
 * ParseOdbcConnectString, which checks the items a reader gets and not just the text. The
 * PostgreSQL test uses a password cluster in place of the SQLite fixture.
 */
#include "platform/ado/OdbcPrompt.h"
#include "platform/ado/Ado.h"
#include "platform/ado/OdbcPromptDialogs.h"

#include "tests/ado/ConnectionTestSupport.h"
#include "tests/ado/DataLinkTestSupport.h"
#include "tests/support/KeyPress.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include "platform/ado/ConnectionString.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace
{

using testsupport::ScopedDialogAnswerer;

// Provides two SQLite sources, OvPromptFirst and OvPromptSecond. GoogleTest builds a new object
// for each test, so no test sees another's changes to the member. Several tests expect
// OvPromptFirst to be the first one listed, so a new source or a changed name can break them
// through the order alone.
class OdbcPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, so the tests can rely on
        // both sources being there.
        ASSERT_TRUE(m_fixture.IsReady()) << m_fixture.ErrorText().toStdString();
        QString error;
        ASSERT_TRUE(m_fixture.AddSqliteDsn(QStringLiteral("OvPromptSecond"), {}, error))
            << error.toStdString();
    }

    // Built with the first source before SetUp runs; a constructor cannot use ASSERT, which is why
    // SetUp asks IsReady afterwards.
    testsupport::OdbcFixture m_fixture{QStringLiteral("OvPromptFirst")};
};

// The callback does the user's part: it reads every row, then chooses the second source by a name
// in small letters. The prompt must give back the listed spelling, so "ovpromptsecond" comes out
// as "OvPromptSecond".
TEST_F(OdbcPromptTest, DataSourceListShowsEachSourceWithItsDriverAndGivesTheChosenOne)
{
    QStringList listed;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            // Another kind of dialog gives null here. Cancelling then makes the expectation after
            // the call fail, where going on would dereference null.
            auto* dialog = qobject_cast<ADODB::OdbcSelectDataSourceDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
            {
                const QTreeWidgetItem* item = dialog->List()->topLevelItem(i);
                // The three columns are joined so that one comparison proves that name, kind and
                // driver stand in the same row.
                listed << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
            }
            // A name that cannot be selected turns into a cancel, so the prompt would answer false
            // and the test would fail.
            return dialog->SelectDataSource(QStringLiteral("ovpromptsecond")) ? IDOK : IDCANCEL;
        });
    QString dsn;
    EXPECT_TRUE(ADODB::PromptForDataSource(nullptr, dsn));
    EXPECT_EQ(dsn, QStringLiteral("OvPromptSecond"));
    // Looks for the row anywhere in the list, so other sources set up on the machine do no harm to
    // this check.
    EXPECT_TRUE(listed.contains(QStringLiteral("OvPromptFirst|User|SQLite3")))
        << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("OvPromptSecond|User|SQLite3")))
        << listed.join(u',').toStdString();
    // Has to be an ASSERT, because the next line reads element 0.
    ASSERT_EQ(answerer.Requests().size(), 1u);
    EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("SelectDataSource"));
}

// The name is both input and output. Each case checks the answer and the name afterwards, because
// a cancel must leave the caller's value as it was.
TEST_F(OdbcPromptTest, DataSourcePromptAnswersFalseOnCancelOrWithNothingChosen)
{
    struct Case
    {
        const char* name;
        QString initial;
        int answer;
        bool expected;
        // Compared for a false answer too, where it equals the initial name.
        QString expectedDsn;
    };
    const Case cases[] = {
        {"cancel keeps the given name", QStringLiteral("OvPromptFirst"), IDCANCEL, false,
         QStringLiteral("OvPromptFirst")},
        {"OK without a given name takes the first listed", QString(), IDOK, true,
         QStringLiteral("OvPromptFirst")},
        {"OK with an unknown given name takes the first listed", QStringLiteral("NoSuchSource"),
         IDOK, true, QStringLiteral("OvPromptFirst")},
        {"OK keeps the given name selected, in the listed spelling",
         QStringLiteral("ovpromptfirst"), IDOK, true, QStringLiteral("OvPromptFirst")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The script only answers and does not touch the list, so an accepted name comes from
        // whatever the dialog selected by itself when it opened. It is made anew for each case and
        // holds exactly one answer.
        testsupport::ScopedModalScript script({c.answer});
        QString dsn = c.initial;
        EXPECT_EQ(ADODB::PromptForDataSource(nullptr, dsn), c.expected);
        EXPECT_EQ(dsn, c.expectedDsn);
    }
}

// The list opens with its first source chosen, so Enter alone connects to
// it; OK is the button Enter presses.
TEST_F(OdbcPromptTest, EnterInTheDataSourceListConnectsToTheFirstSource)
{
    // Noted inside the callback, where the dialog can be reached, and checked after the prompt has
    // returned.
    bool bOkEnabled = false;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::OdbcSelectDataSourceDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            const auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            bOkEnabled = ok->isEnabled();
            // Sets a known result first, so that Accepted further down can only come from the key
            // press.
            dialog->setResult(QDialog::Rejected);
            // QDialog answers Return by clicking its default button, and only if that button is
            // visible and enabled. The dialog must therefore be on show before the key is sent.
            dialog->show();
            // The key goes to the list and not to the button, as it would for a user who has just
            // opened the dialog; the list has to let it through to the dialog.
            testsupport::PressKey(dialog->List(), Qt::Key_Return, Qt::NoModifier);
            return dialog->result() == QDialog::Accepted ? IDOK : IDCANCEL;
        });
    QString dsn;
    EXPECT_TRUE(ADODB::PromptForDataSource(nullptr, dsn));
    EXPECT_EQ(dsn, QStringLiteral("OvPromptFirst"));
    EXPECT_TRUE(bOkEnabled);
}

// The callback checks the state the dialog opens in before it types anything. If the user name is
// not filled in or the password is not masked, it cancels, and the expected true answer fails.
TEST_F(OdbcPromptTest, CredentialsPromptShowsTheGivenUserAndMasksThePassword)
{
    ScopedDialogAnswerer answerer(
        [](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::OdbcLoginDialog*>(request.dialog);
            if (!dialog || dialog->UserEdit()->text() != QStringLiteral("alice") ||
                dialog->PasswordEdit()->echoMode() != QLineEdit::Password)
                return IDCANCEL;
            dialog->UserEdit()->setText(QStringLiteral("bob"));
            // The ';' has a meaning in connect strings and the 'ä' is outside ASCII; both must
            // come back exactly as typed, with no quoting added.
            dialog->PasswordEdit()->setText(QStringLiteral("pä;ss"));
            return IDOK;
        });
    QString user = QStringLiteral("alice");
    QString password;
    EXPECT_TRUE(
        ADODB::PromptForCredentials(nullptr, QStringLiteral("OvPromptFirst"), user, password));
    EXPECT_EQ(user, QStringLiteral("bob"));
    EXPECT_EQ(password, QStringLiteral("pä;ss"));
    ASSERT_EQ(answerer.Requests().size(), 1u);
    EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("OdbcLogin"));
    // The request's text must name the source, so that the user can tell which login is being
    // asked for.
    EXPECT_TRUE(answerer.Requests()[0].text.contains(QStringLiteral("OvPromptFirst")));
}

// The edits are changed before the cancel, so the test fails if the prompt copies them back
// without looking at the answer.
TEST_F(OdbcPromptTest, CancelledCredentialsPromptLeavesUserAndPasswordAlone)
{
    ScopedDialogAnswerer answerer(
        [](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::OdbcLoginDialog*>(request.dialog);
            if (dialog)
            {
                dialog->UserEdit()->setText(QStringLiteral("typed"));
                dialog->PasswordEdit()->setText(QStringLiteral("typed"));
            }
            return IDCANCEL;
        });
    QString user = QStringLiteral("u");
    QString password = QStringLiteral("p");
    EXPECT_FALSE(ADODB::PromptForCredentials(nullptr, QStringLiteral("SQLite3"), user, password));
    EXPECT_EQ(user, QStringLiteral("u"));
    EXPECT_EQ(password, QStringLiteral("p"));
}

// The dialogs are built but never run, so no answerer is needed. The field lists are compared in
// order, which pins the order of the fields as well as their names.
TEST_F(OdbcPromptTest, DriverPromptAsksForWhatTheDriverNeeds)
{
    struct Case
    {
        QString driver;
        QStringList fields;
    };
    // A driver the form does not know gets just a user and a password field; anything else has to
    // go through the other attributes.
    std::vector<Case> cases = {
        {QStringLiteral("SQLite3"), {QStringLiteral("Database")}},
        {QStringLiteral("No Such Driver"), {QStringLiteral("UID"), QStringLiteral("PWD")}},
    };
    // The PostgreSQL case joins only where that driver's library is found, so the test still
    // passes on a machine without it.
    if (!testsupport::OdbcFixture::DriverLibrary(QStringLiteral("PostgreSQL Unicode")).isEmpty())
        cases.push_back(
            {QStringLiteral("PostgreSQL Unicode"),
             {QStringLiteral("Servername"), QStringLiteral("Port"), QStringLiteral("Database"),
              QStringLiteral("UID"), QStringLiteral("PWD")}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driver.toStdString());
        // The empty first argument means that no data source is named and the form is for the
        // driver alone.
        ADODB::OdbcDriverConnectDialog dialog(QString(), c.driver,
                                              QStringLiteral("DRIVER={%1}").arg(c.driver));
        EXPECT_EQ(dialog.FieldKeys(), c.fields) << dialog.FieldKeys().join(u',').toStdString();
        ASSERT_NE(dialog.OtherAttributesEdit(), nullptr);
        // FieldEdit gives null for a field the form lacks. SQLite3 has no PWD field, so the check
        // is passed over for it.
        if (QLineEdit* password = dialog.FieldEdit(QStringLiteral("PWD")))
        {
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        }
        // A label shows its '&' as written unless it has a buddy to move to.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
        {
            if (label->text().contains(u'&'))
            {
                EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
            }
        }
    }
}

// One dialog is used for the whole test, and each step sets the path again before composing. The
// other attributes stay at Timeout=5 throughout, which is why that item is in the accepted string
// too.
TEST_F(OdbcPromptTest, DriverPromptStartsFromTheStringAndRefusesWhatCouldSplitIt)
{
    ADODB::OdbcDriverConnectDialog dialog(
        QString(), QStringLiteral("SQLite3"),
        QStringLiteral("DRIVER={SQLite3};Database=/old/one.db;UID=;Timeout=5;StepAPI="));
    // The string says "Database" and the lookup "database": field keys are found whatever their
    // case.
    QLineEdit* database = dialog.FieldEdit(QStringLiteral("database"));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->text(), QStringLiteral("/old/one.db"));
    // Empty entries name nothing and are not offered again.
    EXPECT_EQ(dialog.OtherAttributesEdit()->text(), QStringLiteral("Timeout=5"));

    // The SQLite driver splits at every ';' whatever the braces say, so a
    // path holding one would hand it a key of the path's choosing.
    QString composed;
    QString error;
    // The ';' comes inside a would-be brace pair, in plain text and after a closing brace. Split
    // at the ';', the first path would end at "/tmp/a" and leave "LoadExt=x}.db" as an attribute
    // of its own.
    for (const char* path : {"/tmp/a;LoadExt=x}.db", "/tmp/a;b.db", "/tmp/{x};"})
    {
        database->setText(QString::fromUtf8(path));
        EXPECT_FALSE(dialog.ConnectString(composed, error))
            << path << " -> " << composed.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("holds ';'"))) << error.toStdString();
    }

    // Braces and '=' are allowed inside a path. Only the first '=' of an item parts key from
    // value, so "Database=/tmp/a}{b=c.db" still reads as the key Database with the whole path as
    // its value.
    const QString path = QStringLiteral("/tmp/a}{b=c.db");
    database->setText(path);
    ASSERT_TRUE(dialog.ConnectString(composed, error)) << error.toStdString();
    // The order is driver, then fields, then other attributes. The path is written without braces,
    // since this driver would not honour them.
    EXPECT_EQ(composed, QStringLiteral("DRIVER={SQLite3};Database=/tmp/a}{b=c.db;Timeout=5"));
    std::vector<ADODB::ConnectionStringItem> items;
    ASSERT_TRUE(ADODB::ParseOdbcConnectString(composed, items, error)) << error.toStdString();
    const std::vector<ADODB::ConnectionStringItem> expected = {
        {QStringLiteral("DRIVER"), QStringLiteral("SQLite3")},
        {QStringLiteral("Database"), path},
        {QStringLiteral("Timeout"), QStringLiteral("5")}};
    // Comparing the whole vector also shows that no item was added, lost or moved.
    EXPECT_EQ(items, expected);

    // A relative file is given with its absolute path, so that the driver
    // does not depend on the current folder.
    database->setText(QStringLiteral("relative.db"));
    ASSERT_TRUE(dialog.ConnectString(composed, error)) << error.toStdString();
    EXPECT_TRUE(composed.contains(QDir::current().absoluteFilePath(QStringLiteral("relative.db"))))
        << composed.toStdString();
}

// Driver descriptions are free text; the prompt's string names the very
// driver it was asked for.
TEST_F(OdbcPromptTest, DriverPromptKeepsAnOddDriverNameWhole)
{
    // Each name holds characters that have a meaning in a connect string. If the '}' in the last
    // one were taken as the end of the braced value, the rest would read as a second item,
    // DSN=other.
    for (const char* name : {"Odd} Driver", "Say \"Hi\" {x}", "a};DSN=other"})
    {
        // The starting string is empty, so the DRIVER item can only come from the name passed as
        // the second argument.
        ADODB::OdbcDriverConnectDialog dialog(QString(), QString::fromUtf8(name), QString());
        QString composed;
        QString error;
        ASSERT_TRUE(dialog.ConnectString(composed, error)) << name << ": " << error.toStdString();
        std::vector<ADODB::ConnectionStringItem> items;
        ASSERT_TRUE(ADODB::ParseOdbcConnectString(composed, items, error))
            << composed.toStdString() << ": " << error.toStdString();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front(),
                  (ADODB::ConnectionStringItem{QStringLiteral("DRIVER"), QString::fromUtf8(name)}))
            << composed.toStdString();
        // Exactly one item also shows that fields left empty are not written out.
        EXPECT_EQ(items.size(), 1u) << composed.toStdString();
    }
}

// Each case must be refused twice: by ConnectString, with an error text, and by accept(), which
// must not close the dialog.
TEST_F(OdbcPromptTest, DriverPromptRefusesAMissingFileAndOtherAttributesThatWouldOverrideIt)
{
    struct Case
    {
        const char* name;
        QString database;
        QString other;
    };
    // The last three would give the string a second answer to a question already settled. With
    // "database=/tmp/y.db" there would be two files, and which one counts would be up to the
    // driver. The small "database" shows that the comparison ignores case.
    const Case cases[] = {
        {"no database file", QString(), QString()},
        {"blank database file", QStringLiteral("  "), QString()},
        {"other attributes that do not read", QStringLiteral("/tmp/x.db"), QStringLiteral("junk")},
        {"the file again", QStringLiteral("/tmp/x.db"), QStringLiteral("database=/tmp/y.db")},
        {"a data source", QStringLiteral("/tmp/x.db"), QStringLiteral("DSN=OvPromptFirst")},
        {"another driver", QStringLiteral("/tmp/x.db"), QStringLiteral("Driver=SQLite")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADODB::OdbcDriverConnectDialog dialog(QString(), QStringLiteral("SQLite3"),
                                              QStringLiteral("DRIVER={SQLite3}"));
        dialog.FieldEdit(QStringLiteral("Database"))->setText(c.database);
        dialog.OtherAttributesEdit()->setText(c.other);
        QString composed;
        QString error;
        EXPECT_FALSE(dialog.ConnectString(composed, error)) << composed.toStdString();
        EXPECT_FALSE(error.isEmpty());
        // Answers a message box that accept() may open for the refusal; without it a modal box
        // would wait for a user.
        testsupport::ScopedModalScript script({IDOK});
        dialog.accept();
        // Rejected is the result a QDialog starts with, so finding it here means that accept() did
        // not go through.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "the dialog stays open";
    }
}

// The connect string is both input and output, and it may change only when the prompt answers
// true.
TEST_F(OdbcPromptTest, DriverConnectPromptGivesTheEditedStringAndCancelKeepsTheOld)
{
    const QString original = QStringLiteral("DRIVER={SQLite3};Database=/old.db");
    struct Case
    {
        const char* name;
        int answer;
        QString typed;
        bool expected;
        QString expectedString;
    };
    // In the last case the dialog is answered with IDOK and the prompt still answers false,
    // because no string can be composed without a file. The answer alone does not decide the
    // outcome.
    const Case cases[] = {
        {"OK", IDOK, QStringLiteral("/new.db"), true,
         QStringLiteral("DRIVER={SQLite3};Database=/new.db")},
        {"Cancel", IDCANCEL, QStringLiteral("/new.db"), false, original},
        {"OK without a file", IDOK, QString(), false, original},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedDialogAnswerer answerer(
            [&c](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<ADODB::OdbcDriverConnectDialog*>(request.dialog);
                if (!dialog || !dialog->FieldEdit(QStringLiteral("Database")))
                    return IDCANCEL;
                dialog->FieldEdit(QStringLiteral("Database"))->setText(c.typed);
                return c.answer;
            });
        // A fresh copy for each case, so that an edit made by one does not become the start of the
        // next.
        QString text = original;
        EXPECT_EQ(
            ADODB::PromptForDriverConnect(nullptr, QString(), QStringLiteral("SQLite3"), text),
            c.expected);
        EXPECT_EQ(text, c.expectedString);
        // Holds for the case without a file as well: the prompt gives up after one dialog and does
        // not ask again.
        ASSERT_EQ(answerer.Requests().size(), 1u);
        EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("OdbcDriverConnect"));
        EXPECT_TRUE(answerer.Requests()[0].text.contains(QStringLiteral("SQLite3")));
    }
}

// Covers both ways a password can be met: with a PWD field, where it must be masked, and without
// one, where it must not turn up among the other attributes.
TEST_F(OdbcPromptTest, DriverPromptNeverShowsAPasswordInTheClear)
{
    // The ';' makes the braces in PWD={...} necessary below; without them the value would end at
    // "s3cr".
    const QString secret = QStringLiteral("s3cr;et");
    struct Case
    {
        QString driver;
        bool passwordField;
    };
    const Case cases[] = {{QStringLiteral("SQLite3"), false},
                          {QStringLiteral("No Such Driver"), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driver.toStdString());
        ADODB::OdbcDriverConnectDialog dialog(
            QString(), c.driver,
            QStringLiteral("DRIVER={%1};Database=/x.db;UID=me;PWD={%2}").arg(c.driver, secret));
        // Goes through every line edit in the form, the one for other attributes included, so a
        // field added later is covered too.
        for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        {
            if (edit->echoMode() == QLineEdit::Normal)
            {
                EXPECT_FALSE(edit->text().contains(secret)) << edit->objectName().toStdString();
            }
        }
        QLineEdit* password = dialog.FieldEdit(QStringLiteral("PWD"));
        EXPECT_EQ(password != nullptr, c.passwordField);
        if (password)
        {
            EXPECT_EQ(password->echoMode(), QLineEdit::Password);
            EXPECT_EQ(password->text(), secret);
        }
        // The password goes on to the driver whether or not it has a field.
        if (QLineEdit* database = dialog.FieldEdit(QStringLiteral("Database")))
            database->setText(QStringLiteral("/x.db"));
        QString composed;
        QString error;
        ASSERT_TRUE(dialog.ConnectString(composed, error)) << error.toStdString();
        std::vector<ADODB::ConnectionStringItem> items;
        ASSERT_TRUE(ADODB::ParseOdbcConnectString(composed, items, error));
        const auto found =
            std::find_if(items.begin(), items.end(),
                         [](const ADODB::ConnectionStringItem& item) { return item.key == "PWD"; });
        ASSERT_NE(found, items.end()) << composed.toStdString();
        // The value is compared without its braces, so it has come through the form and the parser
        // whole, ';' included.
        EXPECT_EQ(found->value, secret);
    }
}

TEST_F(OdbcPromptTest, DatabaseFileCanBeChosenThroughTheFileDialog)
{
    // The file is only named here, not created, so the file dialog must accept a database that
    // does not exist yet.
    const QString chosen =
        QDir(testsupport::MakeTempFolder(QStringLiteral("promptBrowse"))).filePath("new.db");
    ADODB::OdbcDriverConnectDialog dialog(QString(), QStringLiteral("SQLite3"),
                                          QStringLiteral("DRIVER={SQLite3};Database=/old.db"));
    // Must be in place before the click further down, which runs the file dialog before it
    // returns.
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            auto* files = qobject_cast<QFileDialog*>(request.dialog);
            if (!files)
                return IDCANCEL;
            files->selectFile(chosen);
            return IDOK;
        });
    // The button is found by its text, mnemonic '&' included, so a change to the label has to be
    // made here as well.
    QPushButton* browse = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Browse..."))
            browse = button;
    ASSERT_NE(browse, nullptr);
    browse->click();
    ASSERT_EQ(answerer.Requests().size(), 1u);
    EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("FileDialog"));
    // The chosen path replaces /old.db, which the form started with.
    EXPECT_EQ(dialog.FieldEdit(QStringLiteral("Database"))->text(), chosen);
}

TEST_F(OdbcPromptTest, DataSourcePromptShowsTheAttributesTheSourceIsStoredWith)
{
    const QString stored = m_fixture.DatabasePath(QStringLiteral("OvPromptSecond"));
    ASSERT_FALSE(stored.isEmpty());
    struct Case
    {
        const char* name;
        QString connectString;
        QString shown;
    };
    const Case cases[] = {
        {"the source's own", QStringLiteral("DSN=OvPromptSecond"), stored},
        {"the name in other letters", QStringLiteral("dsn=ovpromptsecond"), stored},
        {"the string's over the source's", QStringLiteral("DSN=OvPromptSecond;Database=/given.db"),
         QStringLiteral("/given.db")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ADODB::OdbcDriverConnectDialog dialog(QStringLiteral("OvPromptSecond"),
                                              QStringLiteral("SQLite3"), c.connectString);
        ASSERT_NE(dialog.FieldEdit(QStringLiteral("Database")), nullptr);
        EXPECT_EQ(dialog.FieldEdit(QStringLiteral("Database"))->text(), c.shown);
        QString composed;
        QString error;
        ASSERT_TRUE(dialog.ConnectString(composed, error)) << error.toStdString();
        std::vector<ADODB::ConnectionStringItem> items;
        ASSERT_TRUE(ADODB::ParseOdbcConnectString(composed, items, error));
        ASSERT_GE(items.size(), 2u) << composed.toStdString();
        // Only the key is compared without regard to case, as one of the strings writes it "dsn".
        // The value must have the listed spelling even when the string gave the name in small
        // letters.
        EXPECT_EQ(items[0].key.toUpper(), QStringLiteral("DSN"));
        EXPECT_EQ(items[0].value, QStringLiteral("OvPromptSecond"));
        // The file is written into the string even when it came from the stored source, as the
        // second item after the DSN.
        EXPECT_EQ(items[1].value, c.shown);
    }
}

// psqlODBC reports a missing or wrong password as SQLSTATE 08001, the state
// it gives every failed connect; the credentials are asked for those and
// for no other failure.
TEST(PgLoginPromptTest, PasswordFailuresAskForCredentialsAndOtherFailuresDoNot)
{
    OV_REQUIRE_PG_PASSWORD_CLUSTER();
    const testsupport::PgCluster& cluster = testsupport::PgCluster::SharedWithPassword();
    // Declared ahead of the loop, so it outlives every connection made in it.
    ADODB::ThreadScope scope;
    struct Case
    {
        const char* name;
        QString odbcTail; // appended to the driver, socket and port
        ADODB::ConnectPromptEnum prompt;
        int answer;        // IDOK types the role's password
        bool expectPrompt; // the login dialog was shown once
        bool expectOpen;
        const char* expectedError; // part of the failure text
    };
    // Ends with ';' so that each case can append its Database item directly.
    const QString server =
        QStringLiteral("Servername=%1;Port=%2;").arg(cluster.SocketFolder()).arg(cluster.Port());
    const QString role = cluster.PasswordRole();
    // Cases that expect no prompt still carry IDOK: were a dialog shown by mistake, the right
    // password would be typed and the connect could go further, and the request count would give
    // it away. The missing database is tried with the right password, so its failure cannot be put
    // down to the login.
    const Case cases[] = {
        {"no password", server + "Database=ovtest;UID=" + role, ADODB::adPromptComplete, IDOK, true,
         true, ""},
        {"wrong password", server + "Database=ovtest;UID=" + role + ";PWD=wrong",
         ADODB::adPromptComplete, IDOK, true, true, ""},
        {"asked and cancelled", server + "Database=ovtest;UID=" + role, ADODB::adPromptComplete,
         IDCANCEL, true, false, "Operation was canceled."},
        {"never prompt", server + "Database=ovtest;UID=" + role, ADODB::adPromptNever, IDOK, false,
         false, "no password supplied"},
        {"server not reachable",
         QStringLiteral("Servername=%1/none;Port=%2;Database=ovtest;UID=%3")
             .arg(cluster.SocketFolder())
             .arg(cluster.Port())
             .arg(role),
         ADODB::adPromptComplete, IDOK, false, false, "No such file or directory"},
        {"database missing",
         server + "Database=ovnosuchdb;UID=" + role + ";PWD=" + cluster.Password(),
         ADODB::adPromptComplete, IDOK, false, false, "does not exist"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString shownUser;
        // Types only the password. The user name is recorded and left alone, so the login that
        // follows uses the name the dialog was filled with from UID.
        ScopedDialogAnswerer answerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<ADODB::OdbcLoginDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                shownUser = dialog->UserEdit()->text();
                dialog->PasswordEdit()->setText(cluster.Password());
                return c.answer;
            });
        // A new connection for each case, so that neither the Prompt property nor an open state
        // carries over.
        auto connection = std::make_shared<ADODB::Connection>();
        // Has to be set before Open, which is the call that may prompt.
        connection->Properties()
            ->Item(QStringLiteral("Prompt"))
            ->PutValue(_variant_t(static_cast<LONG>(c.prompt)));
        const QString error = adotest::ErrorOf(
            [&] { connection->Open(QStringLiteral("Driver={PostgreSQL Unicode};") + c.odbcTail); });
        // Exactly one prompt: a cancel is not followed by a second one, and neither is a password
        // that works.
        EXPECT_EQ(answerer.Requests().size(), c.expectPrompt ? 1u : 0u);
        // The count above is only an EXPECT and does not stop the test, so an empty list has to be
        // ruled out before element 0 is read.
        if (c.expectPrompt && !answerer.Requests().empty())
        {
            EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("OdbcLogin"));
            EXPECT_EQ(shownUser, role);
        }
        EXPECT_EQ(connection->State() == ADODB::adStateOpen, c.expectOpen) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.expectedError))) << error.toStdString();
        if (c.expectOpen)
        {
            // Running a query shows that the session works and belongs to the role, which the
            // reported state alone would not.
            EXPECT_EQ(ADODB::ValueToText(adotest::ReadAll(connection->Execute(QStringLiteral(
                                                              "SELECT current_user")))
                                             .at(0)
                                             .at(0)),
                      role);
        }
    }
}

} // namespace

// While a connect waits its first moments (before any progress window), the
// event loop goes on for everything but input: a window opened with others
// one after another does not hold it for the sum of their connects.
TEST_F(OdbcPromptTest, ConnectWaitKeepsTheEventLoopGoingBeforeItShowsProgress)
{
    bool bFinished = false;
    bool bProgressShownFirst = false;
    // A zero timer is only queued here. It fires once an event loop runs, and the first loop to
    // run is the one inside WaitForConnectWithProgress.
    QTimer::singleShot(0,
                       [&]
                       {
                           // Looks for a visible progress window at the moment the timer fires.
                           // Had the loop stood still until that window came up, the timer would
                           // find it on show and set the flag.
                           for (QWidget* window : QApplication::topLevelWidgets())
                               if (qobject_cast<ADODB::OdbcConnectProgressDialog*>(window) &&
                                   window->isVisible())
                                   bProgressShownFirst = true;
                           bFinished = true;
                       });
    // The wait ends when the callback gives true, and only the timer sets bFinished. The result 1
    // therefore means that the timer ran during the wait.
    EXPECT_EQ(ADODB::WaitForConnectWithProgress([&] { return bFinished; }), 1);
    EXPECT_TRUE(bFinished);
    EXPECT_FALSE(bProgressShownFirst) << "the loop ran only once the progress window showed";
}
