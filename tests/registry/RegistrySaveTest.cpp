// A save writes and flushes a whole file; meanwhile other threads read the
// store (the window's idle updates, profile reads) and must not wait for the
// disk. These tests hold a save between flushing its new file and renaming it
// into place, through the file-fault seam, and look at the store from other
// threads at that moment.
#include "platform/registry/detail/FileIO.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
#include <string>
#include <thread>

using reg::detail::FileStep;
using reg::detail::ScopedFileFault;
using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
// Long enough for any loaded machine; a read that has not ended by then is
// waiting for the save.
constexpr std::chrono::seconds kGenerousWait(30);

// Runs `save` on a thread; when its write reaches the rename, runs
// `whileHeld` on this thread's behalf (on the saving thread, which is the
// one held), then lets the save answer `fault` (0: go on). Answers the save's
// result.
LONG SaveHeldAtRename(const std::function<LONG()>& save, const std::function<void()>& whileHeld,
                      int fault = 0)
{
    std::atomic<bool> held{false};
    const ScopedFileFault seam(
        [&](FileStep step)
        {
            if (step != FileStep::Replace || held.exchange(true))
                return 0;
            whileHeld();
            return fault;
        });
    LONG result = ERROR_SUCCESS;
    std::thread saver([&] { result = save(); });
    saver.join();
    EXPECT_TRUE(held.load()) << "the save never reached its rename";
    return result;
}

struct ReadDuringSave
{
    bool ended = false;
    regtest::StoredValue first;
    regtest::StoredValue second;
};

// Reads two values on another thread, waiting for it with a generous bound.
ReadDuringSave ReadBoth(HKEY root)
{
    auto reading = std::async(std::launch::async,
                              [root]
                              {
                                  ReadDuringSave read;
                                  read.first = GetValue(root, "A", "first");
                                  read.second = GetValue(root, "A", "second");
                                  return read;
                              });
    if (reading.wait_for(kGenerousWait) != std::future_status::ready)
    {
        // Let the save go on so the read can end; the test fails on `ended`.
        std::thread([r = std::move(reading)]() mutable { r.wait(); }).detach();
        return {};
    }
    ReadDuringSave read = reading.get();
    read.ended = true;
    return read;
}

struct SaveCase
{
    const char* name;
    // Changes "first" (and in a batch "second") to 2 and saves; answers the
    // save's result.
    std::function<LONG(CRegistryStore&)> save;
};

const SaveCase kSaves[] = {
    {"batch",
     [](CRegistryStore& store)
     {
         CRegistryBatch batch(store);
         SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(2));
         SetValue(store.CurrentUser(), "A", "second", REG_DWORD, Dword(2));
         return batch.Commit();
     }},
    {"one change saved at once",
     [](CRegistryStore& store)
     {
         CRegKey key;
         if (const LONG opened = key.Open(store.CurrentUser(), "A"); opened != ERROR_SUCCESS)
             return opened;
         // Saved at once, alone: "second" stays as it was.
         return key.SetDWORDValue("first", 2);
     }},
};

void PrintTo(const SaveCase& saveCase, std::ostream* out)
{
    *out << saveCase.name;
}

class RegistrySaveTest : public ::testing::TestWithParam<SaveCase>
{
};

TEST_P(RegistrySaveTest, ReadsGoOnWhileASaveIsWrittenAndSeeOneWholeState)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "second", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);

    ReadDuringSave read;
    QByteArray onDiskWhileHeld;
    const LONG saved = SaveHeldAtRename([&] { return GetParam().save(store); },
                                        [&]
                                        {
                                            onDiskWhileHeld = regtest::ReadFileBytes(file);
                                            read = ReadBoth(store.CurrentUser());
                                        });

    ASSERT_EQ(saved, ERROR_SUCCESS);
    EXPECT_EQ(onDiskWhileHeld, before);
    ASSERT_TRUE(read.ended) << "a read waited for the save to be written";
    ASSERT_EQ(read.first.result, ERROR_SUCCESS);
    ASSERT_EQ(read.second.result, ERROR_SUCCESS);
    // The state being saved, as a whole: "first" is 2 in both cases.
    EXPECT_EQ(read.first.data, Dword(2));
    EXPECT_EQ(read.second.data, GetValue(store.CurrentUser(), "A", "second").data);
    // And it is on disk once the save ended.
    CRegistryStore reader(file);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "first").data, Dword(2));
}

TEST_P(RegistrySaveTest, AFailedSaveLeavesTheOldFileAndTheOldValues)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "second", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);

    ReadDuringSave read;
    const LONG saved = SaveHeldAtRename([&] { return GetParam().save(store); },
                                        [&] { read = ReadBoth(store.CurrentUser()); }, ENOSPC);

    EXPECT_EQ(saved, ERROR_DISK_FULL);
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_FALSE(store.TakeSaveProblem().isEmpty());
    ASSERT_TRUE(read.ended) << "a read waited for the save to be written";
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "first").data, Dword(1));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "second").data, Dword(1));
}

INSTANTIATE_TEST_SUITE_P(Saves, RegistrySaveTest, ::testing::ValuesIn(kSaves),
                         [](const auto& info)
                         {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST(RegistrySaveOrderTest, AChangeMadeDuringASaveEndsOnDiskAfterIt)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);

    std::thread later;
    std::atomic<bool> laterStarted{false};
    LONG laterResult = ERROR_SUCCESS;
    const LONG saved = SaveHeldAtRename(
        [&] { return SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(2)); },
        [&]
        {
            later = std::thread(
                [&]
                {
                    laterStarted = true;
                    laterResult = SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(3));
                });
            while (!laterStarted)
                std::this_thread::yield();
        });
    later.join();

    EXPECT_EQ(saved, ERROR_SUCCESS);
    EXPECT_EQ(laterResult, ERROR_SUCCESS);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "first").data, Dword(3));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "first").data, Dword(3));
}

struct FailedChange
{
    const char* name;
    std::function<LONG(HKEY)> change;
    std::function<bool(HKEY)> changeSeen;
};

TEST(RegistrySaveFailureTest, AChangeSavedAtOnceThatCannotBeSavedIsUndone)
{
    const FailedChange cases[] = {
        {"new key under the root",
         [](HKEY root)
         {
             CRegKey key;
             return key.Create(root, "New\\Deeper");
         },
         [](HKEY root)
         {
             CRegKey key;
             return key.Open(root, "New", KEY_READ) == ERROR_SUCCESS;
         }},
        {"new key under a key",
         [](HKEY root)
         {
             CRegKey key;
             return key.Create(root, "A\\Sub");
         },
         [](HKEY root)
         {
             CRegKey key;
             return key.Open(root, "A\\Sub", KEY_READ) == ERROR_SUCCESS;
         }},
        {"value changed",
         [](HKEY root) { return SetValue(root, "A", "kept", REG_DWORD, Dword(9)); },
         [](HKEY root) { return GetValue(root, "A", "kept").data == Dword(9); }},
        {"key deleted", [](HKEY root) { return RegDeleteTree(root, "B"); },
         [](HKEY root)
         {
             CRegKey key;
             return key.Open(root, "B\\C", KEY_READ) != ERROR_SUCCESS;
         }},
    };
    for (const FailedChange& failed : cases)
    {
        const QString file = regtest::FreshStoreFile();
        CRegistryStore store(file);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "kept", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        ASSERT_EQ(SetValue(store.CurrentUser(), "B\\C", "kept", REG_DWORD, Dword(1)),
                  ERROR_SUCCESS);
        const QByteArray before = regtest::ReadFileBytes(file);

        LONG result = ERROR_SUCCESS;
        {
            const ScopedFileFault diskFull([](FileStep step)
                                           { return step == FileStep::Replace ? ENOSPC : 0; });
            result = failed.change(store.CurrentUser());
        }
        EXPECT_EQ(result, ERROR_DISK_FULL) << failed.name;
        EXPECT_EQ(regtest::ReadFileBytes(file), before) << failed.name;
        EXPECT_FALSE(failed.changeSeen(store.CurrentUser())) << failed.name;
        EXPECT_EQ(GetValue(store.CurrentUser(), "A", "kept").data, Dword(1)) << failed.name;
        EXPECT_EQ(GetValue(store.CurrentUser(), "B\\C", "kept").data, Dword(1)) << failed.name;

        // Once the disk has room again, the same change is saved.
        ASSERT_EQ(failed.change(store.CurrentUser()), ERROR_SUCCESS) << failed.name;
        EXPECT_TRUE(failed.changeSeen(CRegistryStore(file).CurrentUser())) << failed.name;
    }
}
} // namespace
