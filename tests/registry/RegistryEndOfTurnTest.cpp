// Saving at the end of the event loop's turn: everything a turn changes goes
// to the file in one write, by the store's saver thread, once control returns
// to the loop, other instances
// lose nothing, and nothing waits past the store's end or a failed save.
#include "platform/registry/detail/FileIO.h"
#include "tests/registry/RegistryTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using reg::detail::FileStep;
using reg::detail::ScopedFileFault;
using regtest::Dword;
using regtest::GetValue;
using regtest::SetValue;

namespace
{
// Counts the temporary files written, one per save, through the file-step seam.
class WriteCounter
{
public:
    WriteCounter()
        : m_fault(
              [this](FileStep step)
              {
                  if (step == FileStep::CreateTemporary)
                      ++m_writes;
                  return 0;
              })
    {
    }
    int Writes() const { return m_writes; }

private:
    std::atomic<int> m_writes{0};
    ScopedFileFault m_fault;
};

// Whether another instance could take the store's file lock now.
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

// Lets the loop run the calls queued for the end of the turn.
void EndTurn()
{
    QCoreApplication::sendPostedEvents();
}

// Waits until the store's saver has written what the turn handed it and
// given up the file lock; false when that has not happened within a bound
// no loaded machine reaches.
bool WaitForSave(const QString& storeFile)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!LockIsFree(storeFile))
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// How long a test waits for another instance that waits for the lock. A
// save that never comes must fail the test, not hang the suite.
constexpr std::chrono::seconds kOtherInstanceBound{10};

// Another instance of the program, with its own store on the file, making a
// change on a thread of its own. The thread shares the store and its answer,
// so one still waiting for the lock when the test has given up owns all it
// uses and is left to end on its own.
class OtherInstance
{
public:
    explicit OtherInstance(const QString& file) : m_state(std::make_shared<State>(file)) {}
    ~OtherInstance()
    {
        if (m_thread.joinable() && EndsWithin(std::chrono::seconds(0)))
            m_thread.join();
        else if (m_thread.joinable())
            m_thread.detach();
    }
    OtherInstance(const OtherInstance&) = delete;
    OtherInstance& operator=(const OtherInstance&) = delete;

    CRegistryStore& Store() { return m_state->store; }

    void Start(std::function<LONG(CRegistryStore&)> change)
    {
        m_thread = std::thread(
            [state = m_state, change = std::move(change)]
            {
                const LONG result = change(state->store);
                std::lock_guard lock(state->mutex);
                state->result = result;
                state->bEnded = true;
                state->ended.notify_all();
            });
    }

    // Whether the change has ended within bound.
    bool EndsWithin(std::chrono::seconds bound)
    {
        std::unique_lock lock(m_state->mutex);
        return m_state->ended.wait_for(lock, bound, [this] { return m_state->bEnded; });
    }

    // The change's answer; once it has ended.
    LONG Result()
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->result;
    }

private:
    struct State
    {
        explicit State(const QString& file) : store(file) {}
        CRegistryStore store;
        std::mutex mutex;
        std::condition_variable ended;
        bool bEnded = false;
        LONG result = ERROR_SUCCESS;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

LONG SetMany(HKEY root, const QString& path, int count, DWORD offset = 0)
{
    CRegKey key;
    if (const LONG result = key.Create(root, path); result != ERROR_SUCCESS)
        return result;
    for (int i = 0; i < count; ++i)
        if (const LONG result = key.SetDWORDValue(QStringLiteral("v%1").arg(i), DWORD(i) + offset);
            result != ERROR_SUCCESS)
            return result;
    return ERROR_SUCCESS;
}

TEST(RegistryEndOfTurnTest, TwoHundredValuesSetInOneTurnAreSavedInOneWrite)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    WriteCounter counter;

    ASSERT_EQ(SetMany(store.CurrentUser(), "Many", 200), ERROR_SUCCESS);
    // This store reads its own values at once; nothing is written yet, and
    // another instance reads the file as it was.
    EXPECT_EQ(GetValue(store.CurrentUser(), "Many", "v199").data, Dword(199));
    EXPECT_EQ(counter.Writes(), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(LockIsFree(file));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "Many", "v0").result,
              ERROR_FILE_NOT_FOUND);

    EndTurn();
    ASSERT_TRUE(WaitForSave(file));
    EXPECT_EQ(counter.Writes(), 1);
    CRegistryStore reader(file);
    for (int i : {0, 100, 199})
        EXPECT_EQ(GetValue(reader.CurrentUser(), "Many", QStringLiteral("v%1").arg(i)).data,
                  Dword(DWORD(i)))
            << i;

    // The next turn's change is the next write; a turn that changes nothing writes nothing.
    ASSERT_EQ(SetValue(store.CurrentUser(), "Many", "v0", REG_DWORD, Dword(7)), ERROR_SUCCESS);
    ASSERT_EQ(SetValue(store.CurrentUser(), "Many", "v1", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    EndTurn();
    ASSERT_TRUE(WaitForSave(file));
    EndTurn();
    EXPECT_EQ(counter.Writes(), 2);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "Many", "v0").data, Dword(7));
}

TEST(RegistryEndOfTurnTest, KeptValuesAreSavedWhenTheStoreEndsOrStopsKeeping)
{
    const QString file = regtest::FreshStoreFile();
    {
        // The program ends before its loop turns again: the store's end saves.
        CRegistryStore store(file);
        store.SetSaveAtEndOfTurn(true);
        ASSERT_EQ(SetMany(store.CurrentUser(), "Exit", 10), ERROR_SUCCESS);
        EXPECT_FALSE(QFile::exists(file));
    }
    EndTurn(); // the queued save finds its store gone
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "Exit", "v9").data, Dword(9));

    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    ASSERT_EQ(SetValue(store.CurrentUser(), "Exit", "flushed", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    EXPECT_EQ(store.Flush(), ERROR_SUCCESS);
    EXPECT_TRUE(LockIsFree(file));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "Exit", "flushed").data, Dword(1));

    ASSERT_EQ(SetValue(store.CurrentUser(), "Exit", "off", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    store.SetSaveAtEndOfTurn(false);
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "Exit", "off").data, Dword(2));
    // Off again, each change is saved before its call returns.
    ASSERT_EQ(SetValue(store.CurrentUser(), "Exit", "now", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    EXPECT_TRUE(LockIsFree(file));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "Exit", "now").data, Dword(3));
}

TEST(RegistryEndOfTurnTest, AnotherInstanceWaitsForTheSaveAndNoValueIsLost)
{
    const QString file = regtest::FreshStoreFile();
    auto first = std::make_unique<CRegistryStore>(file);
    OtherInstance other(file);
    first->SetSaveAtEndOfTurn(true);
    ASSERT_EQ(SetValue(first->CurrentUser(), "A", "first", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    EXPECT_EQ(GetValue(other.Store().CurrentUser(), "A", "first").result, ERROR_FILE_NOT_FOUND);

    // The other instance's change waits for the lock the kept change holds,
    // then reads the saved file and adds its own value to it.
    other.Start([](CRegistryStore& second)
                { return SetValue(second.CurrentUser(), "A", "second", REG_DWORD, Dword(2)); });
    EndTurn();
    if (!other.EndsWithin(kOtherInstanceBound))
    {
        ADD_FAILURE() << "the end of the turn did not save and give up the lock";
        first.reset(); // its end saves, which lets the other instance go on
        ASSERT_TRUE(other.EndsWithin(kOtherInstanceBound));
        return;
    }
    EXPECT_EQ(other.Result(), ERROR_SUCCESS);
    EXPECT_EQ(GetValue(other.Store().CurrentUser(), "A", "first").data, Dword(1));

    // The first instance's next turn starts from the file the other saved.
    ASSERT_EQ(SetValue(first->CurrentUser(), "A", "third", REG_DWORD, Dword(3)), ERROR_SUCCESS);
    EXPECT_EQ(GetValue(first->CurrentUser(), "A", "second").data, Dword(2));
    EndTurn();
    ASSERT_TRUE(WaitForSave(file));
    CRegistryStore reader(file);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "first").data, Dword(1));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "second").data, Dword(2));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "third").data, Dword(3));
}

TEST(RegistryEndOfTurnTest, ABatchEndSavesTheTurnsChangesWithItsOwnInOneWrite)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    WriteCounter counter;
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "before", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    {
        CRegistryBatch batch(store);
        ASSERT_EQ(SetMany(store.CurrentUser(), "A\\Batch", 50), ERROR_SUCCESS);
        EndTurn(); // a turn ending inside the batch leaves the save to its end
        EXPECT_EQ(counter.Writes(), 0);
        EXPECT_EQ(batch.Commit(), ERROR_SUCCESS);
    }
    EXPECT_EQ(counter.Writes(), 1);
    EXPECT_TRUE(LockIsFree(file));
    CRegistryStore reader(file);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "before").data, Dword(1));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A\\Batch", "v49").data, Dword(49));
    EndTurn();
    EXPECT_EQ(counter.Writes(), 1);
}

TEST(RegistryEndOfTurnTest, ATurnThatCannotBeSavedIsToldOnceAndDropsItsChanges)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(1)), ERROR_SUCCESS);
    const QByteArray before = regtest::ReadFileBytes(file);
    store.SetSaveAtEndOfTurn(true);

    int attempts = 0;
    {
        const ScopedFileFault diskFull(
            [&](FileStep step)
            {
                if (step != FileStep::CreateTemporary)
                    return 0;
                ++attempts;
                return ENOSPC;
            });
        ASSERT_EQ(SetValue(store.CurrentUser(), "A", "old", REG_DWORD, Dword(9)), ERROR_SUCCESS);
        ASSERT_EQ(SetMany(store.CurrentUser(), "A", 200, 10), ERROR_SUCCESS);
        // A change that fails alters nothing of what the turn keeps.
        EXPECT_EQ(RegDeleteTree(store.CurrentUser(), "A\\Missing"), ERROR_FILE_NOT_FOUND);
        EXPECT_EQ(GetValue(store.CurrentUser(), "A", "old").data, Dword(9));
        EXPECT_EQ(store.TakeSaveProblem(), QString()); // nothing failed yet
        EndTurn();
        ASSERT_TRUE(WaitForSave(file));
    }
    EXPECT_EQ(attempts, 1);
    const QString problem = store.TakeSaveProblem();
    EXPECT_TRUE(problem.startsWith("The settings could not be saved to '" + file + "' ("))
        << problem.toStdString();
    EXPECT_EQ(store.TakeSaveProblem(), QString());
    EXPECT_EQ(regtest::ReadFileBytes(file), before);
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "old").data, Dword(1));
    EXPECT_EQ(GetValue(store.CurrentUser(), "A", "v0").result, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(LockIsFree(file));

    // The next turn saves again.
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "new", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    EndTurn();
    ASSERT_TRUE(WaitForSave(file));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "new").data, Dword(2));
}

TEST(RegistryEndOfTurnTest, AChangeOnAnotherThreadIsSavedAtOnceUnlessTheTurnKeepsChanges)
{
    const QString file = regtest::FreshStoreFile();
    CRegistryStore store(file);
    store.SetSaveAtEndOfTurn(true);
    // A worker has no loop of its own to return to.
    std::thread([&] { SetValue(store.CurrentUser(), "A", "worker", REG_DWORD, Dword(1)); }).join();
    EXPECT_TRUE(LockIsFree(file));
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "worker").data, Dword(1));

    // Beside changes this turn keeps, it joins them and is saved with them.
    ASSERT_EQ(SetValue(store.CurrentUser(), "A", "loop", REG_DWORD, Dword(2)), ERROR_SUCCESS);
    std::thread([&] { SetValue(store.CurrentUser(), "A", "worker", REG_DWORD, Dword(3)); }).join();
    EXPECT_EQ(GetValue(CRegistryStore(file).CurrentUser(), "A", "worker").data, Dword(1));
    EndTurn();
    ASSERT_TRUE(WaitForSave(file));
    CRegistryStore reader(file);
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "loop").data, Dword(2));
    EXPECT_EQ(GetValue(reader.CurrentUser(), "A", "worker").data, Dword(3));
}

} // namespace
