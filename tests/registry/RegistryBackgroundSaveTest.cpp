// Changes made on the event loop's thread while the store saves at the end
// of the turn are written by the store's saver thread. These tests hold that
// thread inside its write (through the file-step seam, on the saver thread)
// and look at the store from the loop's thread meanwhile: it must neither
// wait for the write nor see a half-made state, the file must end with the
// newest values, a failed write must be told and drop what was not saved,
// and Flush (what the program's exit calls) must answer only once the last
// change is on disk.
#include "platform/registry/detail/FileIO.h"
#include "tests/registry/RegistryTestSupport.h"
#include "tests/registry/SaverGate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using reg::detail::FileStep;
using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;
using regtest::ThreadState;
using regtest::WriteGate;

namespace
{
// Lets the loop run the calls queued for the end of the turn.
void EndTurn()
{
    QCoreApplication::sendPostedEvents();
}

bool LockIsFree(const QString& storeFile)
{
    const int fd = ::open(QFile::encodeName(storeFile + ".lock").constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

QByteArray ValueOnDisk(const QString& file, const char* name)
{
    CRegistryStore reader(file);
    return GetValue(reader.CurrentUser(), "A", name).data;
}

TEST(RegistryBackgroundSaveTest, TheLoopGoesOnWhileATurnIsWrittenAndReadsSeeItWhole)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "second", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);
    store.SetSaveAtEndOfTurn(true);

    WriteGate gate(FileStep::Replace);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "second", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    EndTurn();
    ASSERT_TRUE(gate.WaitForArrivals(1)) << "the turn's changes were never written";

    // The write is held: this thread reads the turn's state whole, and its
    // next change neither waits for the write nor reaches the file yet.
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "first").data, Dword(2));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "second").data, Dword(2));
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "third", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    EXPECT_TRUE(gate.Held()) << "a change on the loop's thread waited for the write";
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "third").data, Dword(3));
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EndTurn();

    gate.Open();
    EXPECT_EQ(store.Flush(), ERROR_SUCCESS);
    EXPECT_EQ(gate.Arrivals(), 2);
    EXPECT_EQ(ValueOnDisk(file, "first"), Dword(2));
    EXPECT_EQ(ValueOnDisk(file, "second"), Dword(2));
    EXPECT_EQ(ValueOnDisk(file, "third"), Dword(3));
    EXPECT_TRUE(LockIsFree(file));
}

TEST(RegistryBackgroundSaveTest, OfTwoQuickChangesTheNewerEndsOnDisk)
{
    // The same value changed again while the older change is written, in
    // several shapes: the newer state is the last one written.
    struct Case
    {
        const char* name;
        std::function<LONG(HKEY)> older;
        std::function<LONG(HKEY)> newer;
        std::function<bool(HKEY)> newerSeen;
    };
    const Case cases[] = {
        {"value set twice", [](HKEY root) { return SetValue(root, "A", "v", REG_DWORD, Dword(1)); },
         [](HKEY root) { return SetValue(root, "A", "v", REG_DWORD, Dword(2)); },
         [](HKEY root) { return GetValue(root, "A", "v").data == Dword(2); }},
        {"value set, then its key deleted",
         [](HKEY root) { return SetValue(root, "A\\Sub", "v", REG_DWORD, Dword(1)); },
         [](HKEY root) { return RegDeleteTree(root, "A\\Sub"); },
         [](HKEY root)
         {
             CRegKey key;
             return key.Open(root, "A\\Sub", KEY_READ) == ERROR_FILE_NOT_FOUND &&
                    GetValue(root, "A", "kept").data == Dword(7);
         }},
        {"key deleted, then made again with a value",
         [](HKEY root) { return RegDeleteTree(root, "A"); },
         [](HKEY root) { return SetValue(root, "A\\New", "v", REG_DWORD, Dword(2)); },
         [](HKEY root)
         {
             return GetValue(root, "A\\New", "v").data == Dword(2) &&
                    GetValue(root, "A", "kept").result == ERROR_FILE_NOT_FOUND;
         }},
        {"value deleted, then set again",
         [](HKEY root)
         {
             CRegKey key;
             const LONG opened = key.Open(root, "A");
             return opened != ERROR_SUCCESS ? opened : key.DeleteValue("kept");
         },
         [](HKEY root) { return SetValue(root, "A", "kept", REG_DWORD, Dword(8)); },
         [](HKEY root) { return GetValue(root, "A", "kept").data == Dword(8); }},
    };
    for (const Case& c : cases)
    {
        const QString file = regtest::FreshStoreFile();
        CRegistryStore store(file);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "kept", REG_DWORD, Dword(7)), ERROR_SUCCESS)
            << c.name;
        ASSERT_EQ(SetValue(store.CurrentUser(), "A\\Sub", "old", REG_DWORD, Dword(7)),
                  ERROR_SUCCESS)
            << c.name;
        store.SetSaveAtEndOfTurn(true);
        {
            WriteGate gate(FileStep::Replace);
            ASSERT_EQ(c.older(store.CurrentUser()), ERROR_SUCCESS) << c.name;
            EndTurn();
            ASSERT_TRUE(gate.WaitForArrivals(1)) << c.name;
            ASSERT_EQ(c.newer(store.CurrentUser()), ERROR_SUCCESS) << c.name;
            EXPECT_TRUE(gate.Held()) << c.name << ": the newer change waited for the write";
            EndTurn();
            gate.Open();
            EXPECT_EQ(store.Flush(), ERROR_SUCCESS) << c.name;
            EXPECT_EQ(gate.Arrivals(), 2) << c.name;
        }
        EXPECT_TRUE(c.newerSeen(store.CurrentUser())) << c.name;
        CRegistryStore reader(file);
        EXPECT_TRUE(c.newerSeen(reader.CurrentUser())) << c.name;
        // Nothing else of the file was lost on the way.
        EXPECT_EQ(GetValue(reader.CurrentUser(), "A\\Sub", "old").result,
                  GetValue(store.CurrentUser(), "A\\Sub", "old").result)
            << c.name;
    }
}

TEST(RegistryBackgroundSaveTest, AFailedWriteIsToldAndDropsWhatWasNotSaved)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A\\Old", "v", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);
    store.SetSaveAtEndOfTurn(true);
    {
        WriteGate gate(FileStep::Replace, ENOSPC);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "first", REG_DWORD, Dword(2)), ERROR_SUCCESS);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A\\New", "v", REG_DWORD, Dword(2)), ERROR_SUCCESS);
        EndTurn();
        ASSERT_TRUE(gate.WaitForArrivals(1));
        // Made while the failing write is held: dropped with it, as the hive
        // goes back to what the file holds.
        ASSERT_EQ(RegDeleteTree(store.CurrentUser(), "A\\Old"), ERROR_SUCCESS);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "meanwhile", REG_DWORD, Dword(3)),
                  ERROR_SUCCESS);
        EXPECT_EQ(store.TakeSaveProblem(), QString()); // nothing failed yet
        gate.Open();
        EXPECT_EQ(store.Flush(), ERROR_DISK_FULL);
    }
    const QString problem = store.TakeSaveProblem();
    EXPECT_TRUE(problem.startsWith("The settings could not be saved to '" + file + "' ("))
        << problem.toStdString();
    EXPECT_EQ(store.TakeSaveProblem(), QString());
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "first").data, Dword(1));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A\\Old", "v").data, Dword(1));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A\\New", "v").result, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "meanwhile").result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(LockIsFree(file));
    EXPECT_EQ(store.Flush(), ERROR_SUCCESS); // told once

    // The next turn is saved again.
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "next", REG_DWORD, Dword(4)), ERROR_SUCCESS);
    EndTurn();
    EXPECT_EQ(store.Flush(), ERROR_SUCCESS);
    EXPECT_EQ(ValueOnDisk(file, "next"), Dword(4));
    EXPECT_EQ(ValueOnDisk(file, "first"), Dword(1));
}

TEST(RegistryBackgroundSaveTest, FlushAnswersOnlyOnceTheLastChangeIsOnDisk)
{
    // The program's exit calls Flush and may end the process at once after
    // it: a change handed to the saver must be on disk when Flush answers.
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    WriteGate gate(FileStep::CreateTemporary);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "last", REG_DWORD, Dword(5)), ERROR_SUCCESS);
    EndTurn();
    ASSERT_TRUE(gate.WaitForArrivals(1));

    std::atomic<pid_t> flusher{0};
    std::atomic<bool> answered{false};
    LONG result = ERROR_INVALID_FUNCTION;
    QByteArray onDiskAtAnswer;
    std::thread exiting(
        [&]
        {
            flusher = ::gettid();
            result = store.Flush();
            onDiskAtAnswer = ValueOnDisk(file, "last");
            answered = true;
        });
    // The write is let go once Flush has answered or sleeps waiting for it.
    while (flusher == 0 || (!answered && ThreadState(flusher) != 'S'))
        std::this_thread::yield();
    gate.Open();
    exiting.join();
    EXPECT_EQ(result, ERROR_SUCCESS);
    EXPECT_EQ(onDiskAtAnswer, Dword(5));
}

TEST(RegistryBackgroundSaveTest, ABatchThatGoesWithTheTurnIsWrittenByTheSaver)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "v0", REG_DWORD, Dword(0)), ERROR_SUCCESS);
    store.SetSaveAtEndOfTurn(true);
    WriteGate gate(FileStep::CreateTemporary);
    {
        CRegistryBatch batch(store, CRegistryBatch::Saving::WithTheTurn);
        for (DWORD i = 0; i < 50; ++i)
            ASSERT_EQ(SetValue(store.CurrentUser(), "A", QStringLiteral("v%1").arg(i), REG_DWORD,
                               Dword(i + 1)),
                      ERROR_SUCCESS);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    // Nothing was written on this thread: the turn's end hands it all over.
    EXPECT_EQ(gate.Arrivals(), 0);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "v49").data, Dword(50));
    EndTurn();
    ASSERT_TRUE(gate.WaitForArrivals(1));
    gate.Open();
    EXPECT_EQ(store.Flush(), ERROR_SUCCESS);
    EXPECT_EQ(gate.Arrivals(), 1);
    EXPECT_EQ(ValueOnDisk(file, "v0"), Dword(1));
    EXPECT_EQ(ValueOnDisk(file, "v49"), Dword(50));

    // Off the loop's thread it is a batch as any other: saved, in one
    // write, when it ends.
    std::thread(
        [&]
        {
            CRegistryBatch batch(store, CRegistryBatch::Saving::WithTheTurn);
            SetValue(store.CurrentUser(), "A", "worker1", REG_DWORD, Dword(1));
            SetValue(store.CurrentUser(), "A", "worker2", REG_DWORD, Dword(2));
            EXPECT_EQ(gate.Arrivals(), 1);
            EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
            EXPECT_EQ(gate.Arrivals(), 2);
        })
        .join();
    EXPECT_EQ(ValueOnDisk(file, "worker2"), Dword(2));
}

TEST(RegistryBackgroundSaveTest, TheStoresEndWritesWhatItsSaverWasHanded)
{
    const QString file = regtest::FreshStoreFile();
    {
        CRegistryStore store(file);
        store.SetSaveAtEndOfTurn(true);
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "handed", REG_DWORD, Dword(1)), ERROR_SUCCESS);
        EndTurn();
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "kept", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    }
    EndTurn(); // the queued hand-over finds its store gone
    EXPECT_EQ(ValueOnDisk(file, "handed"), Dword(1));
    EXPECT_EQ(ValueOnDisk(file, "kept"), Dword(2));
}

} // namespace
