// The names of the files an execute-and-save run writes: unique names with
// the file's number and a fresh key, and time-stamped names, with the
// clock and the key source given by the test.
#include "execution/ResultFileNames.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Keys as CreateGuidText makes them, counting up from 1.
GuidTextSource CountingKeys()
{
    auto next = std::make_shared<int>(0);
    return [next]
    { return QStringLiteral("abcdef01_2345_6789_abcd_%1").arg(++*next, 12, 10, QLatin1Char('0')); };
}

TEST(ResultFileNamesTest, UniqueNamesCarryTheNumberAndAFreshKeyOfThirtyTwoDigits)
{
    struct Case
    {
        int n;
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {1, "/out/r.csv", "/out/r_1_ABCDEF0123456789ABCD000000000001.csv"},
        {12, "/out/r.csv", "/out/r_12_ABCDEF0123456789ABCD000000000001.csv"},
        {-1, "/out/r.csv", "/out/r_ABCDEF0123456789ABCD000000000001.csv"},
        // A name without an extension still gets its dot.
        {2, "/out/r", "/out/r_2_ABCDEF0123456789ABCD000000000001."},
        {1, "/a.b/report.tar.gz", "/a.b/report.tar_1_ABCDEF0123456789ABCD000000000001.gz"},
        {3, "plain.txt", "plain_3_ABCDEF0123456789ABCD000000000001.txt"},
    };
    for (const Case& c : cases)
    {
        QString path = QString::fromUtf8(c.path);
        MakeUniqueResultFileName(c.n, path, CountingKeys());
        EXPECT_EQ(path.toStdString(), c.expected) << c.path;
    }
}

TEST(ResultFileNamesTest, EachUniqueNameGetsItsOwnKeyFromTheSystem)
{
    QString first = QStringLiteral("/out/r.csv");
    QString second = first;
    MakeUniqueResultFileName(1, first);
    MakeUniqueResultFileName(1, second);
    EXPECT_NE(first, second);
    const QRegularExpression shape(QStringLiteral("^/out/r_1_[0-9A-F]{32}\\.csv$"));
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
    EXPECT_TRUE(shape.match(second).hasMatch()) << second.toStdString();
}

TEST(ResultFileNamesTest, KeySourceThatFailsLeavesThePathAsItWas)
{
    QString path = QStringLiteral("/out/r.csv");
    MakeUniqueResultFileName(1, path, []() -> QString { throw std::runtime_error("no key"); });
    EXPECT_EQ(path, QStringLiteral("/out/r.csv"));
}

TEST(ResultFileNamesTest, TimeStampedNameShowsTheStartTimeAndBecomesUniqueWhenTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDateTime start(QDate(2026, 3, 7), QTime(9, 5, 4));
    const QString base = folder.filePath(QStringLiteral("r.csv"));

    QString path = base;
    MakeTimestampedResultFileName(path, start, 42, CountingKeys());
    const QString stamped = folder.filePath(QStringLiteral("r_2026-03-07-09-05-04-042.csv"));
    EXPECT_EQ(path, stamped);

    // A file of the stamped name exists: the stamped name gets a key.
    QFile taken(stamped);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    path = base;
    MakeTimestampedResultFileName(path, start, 42, CountingKeys());
    EXPECT_EQ(path, folder.filePath(QStringLiteral(
                        "r_2026-03-07-09-05-04-042_ABCDEF0123456789ABCD000000000001.csv")));

    // So does a folder of that name.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("d_2026-12-31-23-59-59-999.")));
    path = folder.filePath(QStringLiteral("d"));
    MakeTimestampedResultFileName(path, QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 999,
                                  CountingKeys());
    EXPECT_EQ(path, folder.filePath(QStringLiteral(
                        "d_2026-12-31-23-59-59-999_ABCDEF0123456789ABCD000000000001.")));
}
} // namespace
