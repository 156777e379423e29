// The files behind the registry hives. The process-wide store, which the
// predefined handles HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT use, keeps the user's hive in
// $XDG_CONFIG_HOME/Velkora/registry.reg (~/.config/... by default) and reads
// the machine's hive from /etc/xdg/Velkora/registry.reg, or from the file the
// environment variable OV_HKLM_REGISTRY names. A store made on other files
// hands out its own hive handles, usable with every function of Registry.h;
// tests use it to run two "instances" on one file.
//
// How the user's file is kept:
// - Reads are served from memory; every call first compares the file's
//   identity (inode, size, modification time) with the version it holds and
//   reloads when another instance saved since, so a value another instance
//   wrote is seen at once.
// - Every change takes an exclusive lock on "<file>.lock" (flock), reloads the
//   file when another instance changed it, applies the change on top and
//   writes the file whole (temporary file with mode 0600, fsync, rename), so
//   instances writing at the same time all keep their values. The folder is
//   created with mode 0700 on the first change.
// - Changes made while a CRegistryBatch lives (writing a list of recent
//   files, an import) are saved once, when it ends, in the same way; other
//   instances see them all at once, and their own changes wait for the end.
// - With SetSaveAtEndOfTurn on (the program's own store), a change made
//   outside a batch on the thread of the application's event loop is kept
//   until control returns to that loop, and everything changed in that turn
//   is saved in one write by the store's saver thread, so the loop never
//   waits for the file to be formatted and written: the changing thread
//   copies only the key (or the values) it changed, and the saver applies
//   those copies in order to its own copy of what the file holds, writes
//   that whole, and gives up the lock once nothing more waits. Changes made
//   meanwhile, from any thread, join the next write, so the file always ends
//   with the newest state. Until then the lock is held: other instances read
//   the file as it was and their changes wait, so nothing of theirs is lost.
//   This store reads its kept changes at once. A write that fails drops
//   every change not yet on disk (the hive goes back to what the file holds)
//   and is told by TakeSaveProblem and the next Flush. Flush, and the end
//   of the store, wait until the last change is on disk; a process killed
//   outright loses what was changed since the last write began.
// - A file that cannot be parsed, or that holds a key nested deeper than
//   512 levels (reg::detail::kMaxKeyDepth), is renamed aside to
//   "<file>.damaged-YYYYMMDD-HHMMSS" under the lock and the store starts
//   empty; LastLoadProblem() says so. A damaged file that cannot be moved
//   aside, or a file that cannot be read, is never overwritten: changes fail.
// - The machine's file is read once, when the store is made; a damaged one is
//   ignored (and reported), never touched.
//
// Thread safety: one mutex per store guards its hives; any thread may use it.
// A save formats and writes its file with that mutex released (the file lock
// held): reads on other threads go on meanwhile and see the values being
// saved; changes saved at once or in a batch wait for the save's end, so
// saves reach the file in order (a batch's first change also waits for what
// the saver thread is writing).
// Handles keep their store alive; a store's own hive handles stop working
// when it is destroyed.
#pragma once

#include "platform/registry/Registry.h"

#include <QString>

#include <memory>

namespace reg::detail
{
class HiveStore;
}

class CRegistryStore
{
public:
    // machineFile may be empty: HKEY_LOCAL_MACHINE is then empty.
    explicit CRegistryStore(const QString& userFile, const QString& machineFile = QString());
    ~CRegistryStore();
    CRegistryStore(const CRegistryStore&) = delete;
    CRegistryStore& operator=(const CRegistryStore&) = delete;

    // The process-wide store, made on first use from the environment.
    static CRegistryStore& Default();
    static QString DefaultUserFile();
    static QString DefaultMachineFile();

    // This store's hives; never closed by RegCloseKey. For the process-wide
    // store these are the predefined handles.
    HKEY CurrentUser() const { return m_currentUser; }
    HKEY LocalMachine() const { return m_localMachine; }
    HKEY ClassesRoot() const { return m_classesRoot; }

    QString UserFile() const;

    // The latest problem met with the files, as a sentence for the user
    // ("The settings file '...' was damaged and has been kept as '...';
    // default settings are used."); empty when there was none.
    QString LastLoadProblem() const;
    // The first failure to save settings, as a sentence for the user ("The
    // settings could not be saved to '...' (...); changed settings are not
    // kept."), answered once; empty when there was none or it was taken. Once
    // a later save reaches the file, the next failure is told in its turn.
    QString TakeSaveProblem();

    // Turns saving at the end of the event loop's turn on or off (off at
    // first); turning it off saves what is kept and waits for it. A kept
    // change's call answers ERROR_SUCCESS, so a save that fails later is told
    // by TakeSaveProblem.
    void SetSaveAtEndOfTurn(bool on);
    // Saves the changes kept for the end of the turn now and waits until
    // every change handed to the saver thread is on disk (before the program
    // ends or starts another instance); inside an open batch nothing happens,
    // its end saves them. Answers ERROR_SUCCESS or the first failure of a
    // save since the last call.
    LONG Flush();

private:
    friend class CRegistryBatch;
    struct DefaultTag
    {
    };
    CRegistryStore(DefaultTag, const QString& userFile, const QString& machineFile);

    std::shared_ptr<reg::detail::HiveStore> m_store;
    HKEY m_currentUser = nullptr;
    HKEY m_localMachine = nullptr;
    HKEY m_classesRoot = nullptr;
};

// Saves the changes made to a store while it lives (from any thread) in one
// write, when it ends or at Commit(), together with changes kept for the end
// of the turn before it began. Batches nest; the outermost one saves.
// A save that fails drops the batch's changes, leaves the file as it was and
// is answered by Commit() (the destructor cannot report it). Do not make
// changes through another store on the same file while one lives: they wait
// for its end.
class CRegistryBatch
{
public:
    // How a batch made on the thread of the application's event loop, while
    // the store saves at the end of the turn, is saved. WithTheTurn: its
    // changes are kept for the end of the turn and written by the saver
    // thread with the turn's others, so the loop does not wait for the file;
    // Commit() then answers ERROR_SUCCESS and a failure is told by
    // TakeSaveProblem, as for any change kept for the turn. For changes whose
    // caller needs the save's own result and never abandons them (history
    // lists, fonts). Anywhere else both kinds save as WaitForTheSave does.
    enum class Saving
    {
        WaitForTheSave,
        WithTheTurn
    };

    explicit CRegistryBatch(CRegistryStore& store = CRegistryStore::Default(),
                            Saving saving = Saving::WaitForTheSave);
    explicit CRegistryBatch(Saving saving) : CRegistryBatch(CRegistryStore::Default(), saving) {}
    ~CRegistryBatch();
    CRegistryBatch(const CRegistryBatch&) = delete;
    CRegistryBatch& operator=(const CRegistryBatch&) = delete;

    // Ends the batch now; answers ERROR_SUCCESS or the save's failure.
    LONG Commit();
    // Ends the batch without saving anything it changed (for a cancelled
    // import); the file and what is read stay as they were before it. Not
    // for a batch that goes with the turn.
    void Abandon();

private:
    std::shared_ptr<reg::detail::HiveStore> m_store; // null once committed
};
