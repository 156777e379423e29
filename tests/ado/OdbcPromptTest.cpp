#include "platform/ado/OdbcPrompt.h"
#include "platform/ado/OdbcPromptDialogs.h"

#include "tests/ado/DataLinkTestSupport.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTreeWidget>

namespace
{

using testsupport::ScopedDialogAnswerer;

class OdbcPromptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_fixture.IsReady()) << m_fixture.ErrorText().toStdString();
        QString error;
        ASSERT_TRUE(m_fixture.AddSqliteDsn(QStringLiteral("OvPromptSecond"), {}, error))
            << error.toStdString();
    }

    testsupport::OdbcFixture m_fixture{QStringLiteral("OvPromptFirst")};
};

TEST_F(OdbcPromptTest, DataSourceListShowsEachSourceWithItsDriverAndGivesTheChosenOne)
{
    QStringList listed;
    ScopedDialogAnswerer answerer(
        [&](const ui::ModalRequest& request)
        {
            auto* dialog = qobject_cast<ADODB::OdbcSelectDataSourceDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
            {
                const QTreeWidgetItem* item = dialog->List()->topLevelItem(i);
                listed << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
            }
            return dialog->SelectDataSource(QStringLiteral("ovpromptsecond")) ? IDOK : IDCANCEL;
        });
    QString dsn;
    EXPECT_TRUE(ADODB::PromptForDataSource(nullptr, dsn));
    EXPECT_EQ(dsn, QStringLiteral("OvPromptSecond"));
    EXPECT_TRUE(listed.contains(QStringLiteral("OvPromptFirst|User|SQLite3")))
        << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("OvPromptSecond|User|SQLite3")))
        << listed.join(u',').toStdString();
    ASSERT_EQ(answerer.Requests().size(), 1u);
    EXPECT_EQ(answerer.Requests()[0].kind, QStringLiteral("SelectDataSource"));
}

TEST_F(OdbcPromptTest, DataSourcePromptAnswersFalseOnCancelOrWithNothingChosen)
{
    struct Case
    {
        const char* name;
        QString initial;
        int answer;
        bool expected;
        QString expectedDsn;
    };
    const Case cases[] = {
        {"cancel keeps the given name", QStringLiteral("OvPromptFirst"), IDCANCEL, false,
         QStringLiteral("OvPromptFirst")},
        {"OK without a choice", QString(), IDOK, false, QString()},
        {"OK with an unknown given name", QStringLiteral("NoSuchSource"), IDOK, false,
         QStringLiteral("NoSuchSource")},
        {"OK keeps the given name selected, in the listed spelling",
         QStringLiteral("ovpromptfirst"), IDOK, true, QStringLiteral("OvPromptFirst")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::ScopedModalScript script({c.answer});
        QString dsn = c.initial;
        EXPECT_EQ(ADODB::PromptForDataSource(nullptr, dsn), c.expected);
        EXPECT_EQ(dsn, c.expectedDsn);
    }
}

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
    EXPECT_TRUE(answerer.Requests()[0].text.contains(QStringLiteral("OvPromptFirst")));
}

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

} // namespace
