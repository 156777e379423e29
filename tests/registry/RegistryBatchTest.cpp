// Many changes saved in one write: a batch's changes reach the file together
// when it ends, with the values other instances saved before it.
#include "platform/registry/detail/FileIO.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cerrno>

using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
TEST(RegistryBatchTest, ChangesInABatchAreSavedTogetherWhenItEnds)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "before", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    {
        // Another instance saves after our store last read the file.
        CRegistryStore other(file);
        ASSERT_EQ(SetValue(other.CurrentUser(), "A", "theirs", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    }
    const QByteArray savedBefore = regtest::ReadFileBytes(file);
    {
        CRegistryBatch batch(store);
        CRegKey key;
        ASSERT_EQ(key.Create(store.CurrentUser(), "A\\Many"), ERROR_SUCCESS);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(key.SetDWORDValue(QStringLiteral("v%1").arg(i), DWORD(i)), ERROR_SUCCESS);
        {
            CRegistryBatch nested(store);
            ASSERT_EQ(SetValue(store.CurrentUser(), "A", "nested", REG_DWORD, Dword(3)),
                      ERROR_SUCCESS);
        }
        // Seen at once here, and nothing written yet, not even by the nested batch.
        EXPECT_EQ(GetValue(store.CurrentUser(), "A\\Many", "v199").data, Dword(199));
        EXPECT_EQ(GetValue(store.CurrentUser(), "A", "theirs").data, Dword(2));
        EXPECT_EQ(regtest::ReadFileBytes(file), savedBefore);
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files).size(), 2);
    }
    CRegistryStore reader(file);
    for (int i : {0, 123, 199})
        EXPECT_EQ(GetValue(reader.CurrentUser(), "A\\Many", QStringLiteral("v%1").arg(i)).data,
                  Dword(DWORD(i)))
            << i;
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "before").data, Dword(1));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "theirs").data, Dword(2));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "nested").data, Dword(3));

    // Once it ended, each change is saved as it is made again.
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "after", REG_DWORD, Dword(4)), ERROR_SUCCESS);
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "after").data, Dword(4));
}

TEST(RegistryBatchTest, BatchThatCannotBeSavedKeepsTheOldFileAndDropsItsChanges)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);

    CRegistryBatch batch(store);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "new", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    LONG result = ERROR_SUCCESS;
    {
        const reg::detail::ScopedFileFault diskFull(
            [](reg::detail::FileStep step)
            { return step == reg::detail::FileStep::CreateTemporary ? ENOSPC : 0; });
        result = batch.Commit();
    }
    EXPECT_EQ(result, ERROR_DISK_FULL);
    EXPECT_EQ(batch.Commit(), ERROR_SUCCESS); // ended already
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "old").data, Dword(1));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "new").result, ERROR_FILE_NOT_FOUND);
    // The lock was given up: another instance saves.
    CRegistryStore other(file);
    EXPECT_EQ(SetValue(other.CurrentUser(), "A", "theirs", REG_DWORD, Dword(5)), ERROR_SUCCESS);
}

} // namespace
