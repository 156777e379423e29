/*
 * Checks the two prompts that show the Data Link dialog to a caller: one starts empty, the other
 * starts from an existing string. Both take the string by reference and answer S_OK, S_FALSE or an
 * error code. The caller's text is replaced on OK and left alone on cancel or error. The password
 * typed is handed over separately through TypedPassword, since the string may leave it out. The
 * prompts are modal, so an answerer or a script is installed before the call.
 */
#include "platform/ado/DataLinks.h"
#include "platform/com/ErrorInfo.h"

#include "tests/ado/DataLinkTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{

using testsupport::ConnectionInput;
using testsupport::Fill;
using testsupport::ScopedDialogAnswerer;

TEST(DataLinksTest, PromptNewGivesTheStringAndTheTypedPasswordOnOk)
{
    ScopedDialogAnswerer answerer(
        [](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
            // A wrong dialog or a password field that shows its text is answered with Cancel, so
            // the S_OK expected below fails and no assertion is needed inside the callback.
            if (!dialog || dialog->PasswordEdit()->echoMode() != QLineEdit::Password)
                return IDCANCEL;
            Fill(*dialog, {.dsn = "OvLink", .user = "u", .password = "secret"});
            return IDOK;
        });
    ADODB::DataLinks links;
    // Starts with text that is no connection string: PromptNew must not read it, and must replace
    // it on OK.
    QString connectionString = QStringLiteral("left over");
    EXPECT_EQ(links.PromptNew(nullptr, connectionString), S_OK);
    EXPECT_EQ(connectionString,
              QStringLiteral(
                  "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=OvLink"));
    // Saving was not allowed, so the string above has no password, and this is how the caller gets
    // it.
    EXPECT_EQ(links.TypedPassword(), QStringLiteral("secret"));
    ASSERT_EQ(answerer.Requests().size(), 1u);
    EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("DataLinkProperties"));
    EXPECT_EQ(answerer.Requests()[0].caption, QStringLiteral("Data Link Properties"));
}

TEST(DataLinksTest, CancelAnswersSFalseAndKeepsTheString)
{
    const QString original =
        QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=OvLink");
    using Prompt = HRESULT (ADODB::DataLinks::*)(QWidget*, QString&);
    // Both prompts have the same signature, so a member pointer runs them through the same checks.
    // PromptNew leaves the string alone on cancel although it does not start from it.
    for (Prompt prompt : {&ADODB::DataLinks::PromptNew, &ADODB::DataLinks::PromptEdit})
    {
        testsupport::ScopedModalScript script({IDCANCEL});
        ADODB::DataLinks links;
        QString connectionString = original;
        EXPECT_EQ((links.*prompt)(nullptr, connectionString), S_FALSE);
        EXPECT_EQ(connectionString, original);
        EXPECT_TRUE(links.TypedPassword().isEmpty());
        EXPECT_EQ(script.Requests().size(), 1u);
    }
}

TEST(DataLinksTest, PromptEditOpensWithTheStringsValues)
{
    struct Case
    {
        const char* name;
        const char* input;
        ConnectionInput shown;
        const char* output; // after OK without changes
    };
    // Reads as string in, fields shown, string out after OK. The output is put in a standard form:
    // PWD, UID and DSN fill the password, user and source, and MSDASQL becomes MSDASQL.1. DRIVER
    // and Database at the top level move into Extended Properties, while Prompt=2 and Connect
    // Timeout=7 are kept behind them. A source named just inside Extended Properties also gains a
    // Data Source entry.
    const Case cases[] = {
        {"data source with saved password",
         "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=u;Data "
         "Source=OvLink;Initial Catalog=main",
         {.dsn = "OvLink", .user = "u", .password = "pw", .allowSaving = true, .catalog = "main"},
         "Provider=MSDASQL.1;Password=pw;Persist Security Info=True;User ID=u;Data "
         "Source=OvLink;Initial Catalog=main"},
        {"password not to be saved stays out of the result",
         "Provider=MSDASQL;PWD=pw;UID=u;DSN=OvLink",
         {.dsn = "OvLink", .user = "u", .password = "pw"},
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=OvLink"},
        {"blank password",
         "Provider=MSDASQL.1;Password=\"\";Persist Security Info=True;Data Source=OvLink",
         {.dsn = "OvLink", .blankPassword = true, .allowSaving = true},
         "Provider=MSDASQL.1;Password=;Persist Security Info=True;Data Source=OvLink"},
        {"DSN-less through Extended Properties",
         "Provider=MSDASQL.1;Persist Security Info=False;Extended "
         "Properties=\"DRIVER={SQLite3};Database=/x.db\"",
         {.byName = false, .driver = "SQLite3", .database = "/x.db"},
         "Provider=MSDASQL.1;Persist Security Info=False;Extended "
         "Properties=\"DRIVER={SQLite3};Database=/x.db\""},
        {"ODBC keywords at the top level, other entries kept",
         "Provider=MSDASQL;DRIVER={SQLite3};Database=/x.db;Prompt=2;Connect Timeout=7",
         {.byName = false, .driver = "SQLite3", .database = "/x.db"},
         "Provider=MSDASQL.1;Persist Security Info=False;Extended "
         "Properties=\"DRIVER={SQLite3};Database=/x.db\";Prompt=2;Connect Timeout=7"},
        {"a completed string keeps its ODBC settings",
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=OvLink;Extended "
         "Properties=\"DSN=OvLink;UID=u;Timeout=100\"",
         {.dsn = "OvLink", .user = "u"},
         "Provider=MSDASQL.1;Persist Security Info=False;User ID=u;Data Source=OvLink;Extended "
         "Properties=\"DSN=OvLink;UID=u;Timeout=100\""},
        {"data source only in Extended Properties",
         "Provider=MSDASQL.1;Extended Properties=\"DSN=OvLink\"",
         {.dsn = "OvLink"},
         "Provider=MSDASQL.1;Persist Security Info=False;Data Source=OvLink;Extended "
         "Properties=\"DSN=OvLink\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectionInput shown;
        // Copies the fields while the dialog is up and then presses OK without changing them. A
        // request that is not this dialog is cancelled, and the S_OK assertion then ends the test
        // before the empty copy is compared.
        ScopedDialogAnswerer answerer(
            [&shown](const ui::ModalRequest& request)
            {
                auto* dialog = qobject_cast<ADODB::DataLinkDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                shown.byName = dialog->UseDataSourceNameButton()->isChecked();
                shown.dsn = dialog->DataSourceCombo()->currentText();
                shown.driver = dialog->DriverCombo()->currentText();
                shown.database = dialog->DatabaseEdit()->text();
                shown.user = dialog->UserEdit()->text();
                shown.password = dialog->PasswordEdit()->text();
                shown.blankPassword = dialog->BlankPasswordCheck()->isChecked();
                shown.allowSaving = dialog->AllowSavingPasswordCheck()->isChecked();
                shown.catalog = dialog->CatalogCombo()->currentText();
                return IDOK;
            });
        ADODB::DataLinks links;
        QString connectionString = QString::fromUtf8(c.input);
        ASSERT_EQ(links.PromptEdit(nullptr, connectionString), S_OK);
        EXPECT_EQ(shown.byName, c.shown.byName);
        EXPECT_EQ(shown.dsn, c.shown.dsn);
        EXPECT_EQ(shown.driver, c.shown.driver);
        EXPECT_EQ(shown.database, c.shown.database);
        EXPECT_EQ(shown.user, c.shown.user);
        EXPECT_EQ(shown.password, c.shown.password);
        EXPECT_EQ(shown.blankPassword, c.shown.blankPassword);
        EXPECT_EQ(shown.allowSaving, c.shown.allowSaving);
        EXPECT_EQ(shown.catalog, c.shown.catalog);
        EXPECT_EQ(connectionString.toStdString(), c.output);
        // Holds the password even where the output drops it: the second row gives pw here and no
        // Password entry in the string. Rows without a password expect an empty text.
        EXPECT_EQ(links.TypedPassword(), c.shown.password);
    }
}

// The quote is not closed, so the string cannot be split into entries. The prompt must refuse it
// and leave the caller's text as it was.
TEST(DataLinksTest, UnreadableStringIsRefusedWithoutShowingTheDialog)
{
    // Holds no answers, as the refusal has to come before a dialog is shown.
    testsupport::ScopedModalScript noDialog({});
    ADODB::DataLinks links;
    const QString original = QStringLiteral("Provider=MSDASQL.1;Password=\"unterminated");
    QString connectionString = original;
    EXPECT_EQ(links.PromptEdit(nullptr, connectionString), E_INVALIDARG);
    EXPECT_EQ(connectionString, original);
    IErrorInfoPtr info;
    // GetErrorInfo hands over the thread's error object and clears it, so it can be fetched once,
    // and has to be fetched before another call replaces it.
    ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
    EXPECT_TRUE(
        info->GetDescription().startsWith(QStringLiteral("The connection string cannot be edited")))
        << info->GetDescription().toStdString();
    // The unreadable part is the password itself, so the message must not quote the string back.
    EXPECT_FALSE(info->GetDescription().contains(QStringLiteral("unterminated")));
}

} // namespace
