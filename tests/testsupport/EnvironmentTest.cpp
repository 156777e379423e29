/*
 * Checks what the test environment promises other tests: folders below a temporary home, scripted
 * answers for modal dialogs, and Qt texts printed readably when a comparison fails.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

TEST(TestEnvironment, HomeAndXdgFoldersAreTemporary)
{
    const QString home = testsupport::TestHome();
    // Every path starts with an empty text, so an empty home would let the checks below pass
    // without proving anything.
    ASSERT_FALSE(home.isEmpty());
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home));
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(home));
}

TEST(TestEnvironment, ScriptedModalAnswersInOrder)
{
    testsupport::ScopedModalScript script({6, 7});
    // The callback would answer -1, so 6 and then 7 show that the script answered in its place.
    EXPECT_EQ(ui::RunModal({"MessageBox", "first?", "", 4, nullptr}, [] { return -1; }), 6);
    EXPECT_EQ(ui::RunModal({"MessageBox", "second?", "", 4, nullptr}, [] { return -1; }), 7);
    ASSERT_EQ(script.Requests().size(), 2u);
    EXPECT_EQ(script.Requests()[1].text, "second?");
}

TEST(TestEnvironment, FailingComparisonsShowQtTextsAsText)
{
    struct Case
    {
        std::string printed;
        std::string expected;
    } cases[] = {
        {::testing::PrintToString(QStringLiteral("Sort 'c' Ascending")), "\"Sort 'c' Ascending\""},
        {::testing::PrintToString(QByteArrayLiteral("a\r\nb")), "\"a\\r\\nb\""},
        {::testing::PrintToString(QStringList{QStringLiteral("x"), QStringLiteral("y")}),
         "{ \"x\", \"y\" }"},
        {::testing::PrintToString(QChar(u'S')), "\"S\""},
    };
    // Line ends must appear escaped, so a stray carriage return is visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(c.printed, c.expected);
}
