// Two names are one file when the system, walking each, reaches the same
// file: a link to a folder is followed where the walk meets it and ".."
// then leads above the link's target, never back beside the link.
#include "common/SameFile.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace
{
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}
} // namespace

TEST(SameFileTest, NamesAreComparedWhereTheSystemsWalkLeads)
{
    const QString root = testsupport::MakeTempFolder(QStringLiteral("samefile"));
    const QString here = root + QStringLiteral("/here");
    const QString elsewhere = root + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(here));
    ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere/sub"), here + QStringLiteral("/link")));
    Touch(here + QStringLiteral("/db"));
    Touch(elsewhere + QStringLiteral("/db"));
    ASSERT_EQ(::link(QFile::encodeName(elsewhere + QStringLiteral("/db")).constData(),
                     QFile::encodeName(root + QStringLiteral("/hard")).constData()),
              0);
    const struct
    {
        QString first;
        QString second;
        bool same;
    } cases[] = {
        {here + "/link/../db", elsewhere + "/db", true},
        {here + "/link/../db", here + "/db", false},
        {here + "/link/../link/../db", elsewhere + "/db", false}, // no "link" in elsewhere
        {here + "/./db", here + "/db", true},
        {root + "/hard", elsewhere + "/sub/../db", true},
        // Files not made yet: their folder as the system resolves it.
        {here + "/link/../new", elsewhere + "/new", true},
        {here + "/link/../new", here + "/new", false},
        {here + "/link/new", elsewhere + "/sub/new", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same)
            << c.first.toStdString() << " / " << c.second.toStdString();
}
