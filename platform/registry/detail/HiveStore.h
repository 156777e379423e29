// The two hives of one store in memory, kept in step with their files as
// RegistryStore.h describes. All members lock the store's one mutex, so any
// thread may call them; callbacks run under that lock and must not call back
// into the store. A save formats, writes and flushes the file with the mutex released
// (the file lock still held), so reads go on meanwhile and see the saved
// values; changes saved at once or in a batch wait for the save to end, so
// saves stay in order. Changes saved at the end of the event loop's turn are
// written by a saver thread of the store's own: the changing thread copies
// only the keys it changed into a queue, and the saver applies them, in
// order, to its own copy of what the file holds, then formats and writes
// that copy. Made only by std::make_shared: a save queued for the end of the
// event loop's turn holds a weak reference.
#pragma once

#include "platform/registry/Registry.h"
#include "platform/registry/detail/FileIO.h"
#include "platform/registry/detail/KeyTree.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace reg::detail
{

enum class Hive
{
    CurrentUser,
    LocalMachine
};

// What a change may alter below the key it is given, so that a save in the
// background copies that alone: the key at `below` (relative to the given
// key) with everything under it, or only the given key's values.
struct ChangeReach
{
    bool valuesOnly = false;
    QStringList below;
};

class HiveStore : public std::enable_shared_from_this<HiveStore>
{
public:
    HiveStore(const QString& userFile, const QString& machineFile);
    // Saves the changes still waiting (its result cannot be told any more).
    ~HiveStore();
    HiveStore(const HiveStore&) = delete;
    HiveStore& operator=(const HiveStore&) = delete;

    const QString& UserFile() const { return m_userFile; }
    QString LastLoadProblem() const;
    // The first failure to save, as a sentence for the user, once: later
    // calls and later failures answer empty.
    QString TakeSaveProblem();

    using ReadFn = std::function<LONG(const KeyNode&)>;
    // A change that answers an error must have altered nothing: kept changes
    // are made in place.
    using ChangeFn = std::function<LONG(KeyNode&, bool& changed)>;
    using ChangeReach = reg::detail::ChangeReach;

    // Runs `read` on the key at `path`. A missing key answers
    // ERROR_KEY_DELETED, or reads as an empty key when `emptyWhenMissing`.
    LONG Read(Hive hive, const QStringList& path, bool emptyWhenMissing, const ReadFn& read);

    // Runs `change` on the key at `path` (created first when `create`) and
    // saves the hive when the change reports it altered anything. A change
    // that fails, or that cannot be saved, leaves the hive as it was.
    LONG Change(Hive hive, const QStringList& path, bool create, const ChangeFn& change,
                const ChangeReach& reach = {});
    // Creates the keys `names` below the key at `path`, as Change would; a
    // failed save removes what was created, so nothing is copied for it.
    LONG CreateKey(Hive hive, const QStringList& path, bool create, const QStringList& names,
                   bool& created);
    // Creates the keys `names` below the key at `path` in memory only, for
    // a key opened to read from: they are saved with the next change that is
    // saved, so a run that only reads leaves the file as it was. They are
    // made again when the hive is read anew from a file another instance
    // saved meanwhile, so handles opened on them stay usable.
    LONG CreateKeyUnsaved(Hive hive, const QStringList& path, bool create, const QStringList& names,
                          bool& created);

    // Between these, changes are kept in memory and saved together when the
    // outermost batch ends (nesting counts), with any kept for the end of the
    // turn before it began. The first kept change takes the file lock and
    // holds it to the save, so the hive stays in step with the file and other
    // instances' changes wait. EndBatch answers the save's result; a failed
    // save drops the kept changes and leaves the file as it was.
    void BeginBatch();
    // A batch that may go with the turn: when none is open and this thread
    // keeps its changes for the end of the turn anyway, nothing is begun
    // (answers false) and the changes are saved with the turn's, by the
    // saver thread; otherwise as BeginBatch (answers true).
    bool BeginBatchUnlessTurnKeeps();
    LONG EndBatch();
    // Ends the outermost batch without saving: the hive goes back to what
    // the file holds (changes kept before the batch began go too).
    void AbandonBatch();

    // While on, a change made outside a batch on the thread of the
    // application's event loop is kept, and a queued call hands it to the
    // saver thread with every change kept after it when control returns to
    // that loop; the saver writes them in one save, while the loop goes on.
    // From the first kept change until the saver has written the last one
    // the file lock is held, and a change outside a batch from any thread
    // joins them. Turning it off saves what is kept and waits for it.
    void SetSaveAtEndOfTurn(bool on);
    // Hands what the turn kept to the saver; the call queued for the end of
    // the turn.
    void EndTurn();
    // Saves the kept changes now and waits until the saver has written
    // everything handed to it, unless a batch is open (its end saves them);
    // answers ERROR_SUCCESS or the first failure of a save since the last
    // call.
    LONG Flush();

private:
    void RemoveStaleTemporaryFiles();
    // Makes the keys of m_unsavedKeys again in a hive just read from the file.
    void KeepUnsavedKeys();
    // Keeps the first save failure for TakeSaveProblem; answers its result.
    LONG SaveFailed(int error);
    // Under m_mutex: a save reached the file. A failure told before is over;
    // the next one is told in its turn.
    void SaveSucceeded();

    // Brings the user's hive in step with its file. With the file lock held,
    // anything that would make a save unsafe is an error.
    LONG RefreshUserHive(bool fileLocked);
    LONG KeepDamagedFileAside(const FileIdentity& identity);
    void LoadMachineHive();

    // Change; `creates`, when given, are the only keys `change` adds below
    // the key (and it alters nothing else).
    LONG ChangeKey(Hive hive, const QStringList& path, bool create, const ChangeFn& change,
                   const QStringList* creates, const ChangeReach& reach);

    // Whether a change made now on this thread outside a batch waits for the
    // end of the event loop's turn.
    bool SavesAtEndOfTurnHere() const;
    void QueueFlush();

    // A change waiting for the saver: the key at `path` as the change left it
    // (absent: removed), or only its values.
    struct QueuedChange
    {
        QStringList path;
        bool valuesOnly = false;
        std::optional<KeyNode> key;
    };
    // Whether changes are queued for the saver or being written by it.
    bool QueueActive() const { return m_queueLock != nullptr; }
    // Gives the kept changes to the saver (started on first use).
    void HandOver();
    // Hands over what is kept and waits until the saver has written it all;
    // with `guard` held.
    void DrainQueue(std::unique_lock<std::mutex>& guard);
    // Takes the queue's lock and changes for a batch's first change, once
    // the saver has written what it was handed.
    void TakeOverQueue();
    void RunSaver();
    // Makes m_shadow what the file at `identity` holds; on the saver thread,
    // with the mutex released and the file lock held by the queue.
    bool EnsureShadow(const FileIdentity& identity, int& error);
    // Puts the key (or values) at `path` of the user's hive back as the
    // shadow holds it; with the mutex held, on the saver thread.
    void RestoreFromShadow(const QueuedChange& change);
    // Applies a queued change to m_shadow; on the saver thread.
    void ApplyToShadow(QueuedChange& change);
    // Writes the kept changes (if any) and gives up the file lock; a failure
    // drops them. Called with the mutex held and no batch open.
    LONG SaveKeptChanges(std::unique_lock<std::mutex>& guard);
    // Writes the user's hive as it is now, holding `fileLock`; the mutex is
    // released while it is formatted, written and flushed. On failure `undo` puts
    // the hive back (nothing else changed it meanwhile).
    LONG Save(std::unique_lock<std::mutex>& guard, std::unique_ptr<FileLock> fileLock,
              const std::function<void()>& undo);

    const QString m_userFile;
    const QString m_machineFile;
    mutable std::mutex m_mutex;
    std::condition_variable m_saveEnded;
    int m_savesInProgress = 0; // writing the file with the mutex released
    KeyNode m_user;
    KeyNode m_machine;
    FileIdentity m_userIdentity;    // the file version m_user came from or was saved as
    FileIdentity m_refusedIdentity; // a damaged or unreadable version left in place
    QString m_problem;
    QString m_saveProblem;
    bool m_bSaveProblemTaken = false;
    int m_batchDepth = 0;
    bool m_bSaveAtEndOfTurn = false;
    bool m_bFlushQueued = false;
    std::unique_ptr<FileLock> m_batchLock; // held from the first kept change to their save
    std::optional<KeyNode> m_beforeBatch;  // the saved hive, while changes are kept unsaved
    // A batch took over changes queued for the saver; a failed save of the
    // batch brings the hive back in step with the file.
    bool m_bBatchTookQueue = false;

    // Saving in the background.
    std::unique_ptr<FileLock> m_queueLock;  // held while a queued change is not on disk
    std::vector<QueuedChange> m_kept;       // kept for the end of the turn
    std::vector<QueuedChange> m_handedOver; // waiting for the saver
    bool m_bSaverWriting = false;           // the saver is writing changes it took
    bool m_bStopSaver = false;
    LONG m_queueResult = ERROR_SUCCESS;  // the first failure since the last Flush
    std::condition_variable m_saverWake; // changes handed over, or the store ends
    std::thread m_saver;
    // The saver thread's own: what the file holds, as of m_shadowIdentity.
    KeyNode m_shadow;
    bool m_bShadowValid = false;
    FileIdentity m_shadowIdentity;
    // Keys CreateKeyUnsaved made that no save has written yet; a reload from
    // the file makes them again, so a handle opened on one stays usable.
    std::vector<QStringList> m_unsavedKeys;
};

// The registry's result for a failed file operation.
LONG ResultFromErrno(int error);

} // namespace reg::detail
