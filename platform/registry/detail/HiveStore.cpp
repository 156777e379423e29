#include "platform/registry/detail/HiveStore.h"

#include "platform/registry/detail/RegFileFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <malloc.h>
#include <new>
#include <utility>

namespace reg::detail
{

namespace
{
// Starts the window thread's idle time from the saver thread: an event of
// the user's range posted to the application. A plain event, which Qt
// destroys, rather than a queued call of a functor, whose slot object code
// inlined here would destroy. The event is made on this thread and handed
// over under Qt's event queue lock, which ThreadSanitizer does not see; the
// application's event filters then read its type on the window's thread.
// tests/tsan.supp names this function for that hand-over alone.
[[gnu::noinline]] void WakeIdleTimeFromSaver(QCoreApplication* app)
{
    QCoreApplication::postEvent(app, new QEvent(QEvent::User));
}

const QString kCurrentUser = QStringLiteral("HKEY_CURRENT_USER");
const QString kLocalMachine = QStringLiteral("HKEY_LOCAL_MACHINE");

std::vector<HiveMapping> UserMappings()
{
    return {{kCurrentUser, {}},
            {QStringLiteral("HKEY_CLASSES_ROOT"),
             {QStringLiteral("Software"), QStringLiteral("Classes")}}};
}

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString LockFile(const QString& userFile)
{
    return userFile + QStringLiteral(".lock");
}

// An identity no file has, so the hive is read again at its next use.
FileIdentity OutOfStep()
{
    FileIdentity identity;
    identity.exists = true;
    identity.size = -1;
    return identity;
}

QString DamagedName(const QString& userFile, int attempt)
{
    QString name = userFile + QStringLiteral(".damaged-") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (attempt > 1)
        name += QStringLiteral("-%1").arg(attempt);
    return name;
}
} // namespace

LONG ResultFromErrno(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    default:
        return ERROR_CANTWRITE;
    }
}

HiveStore::HiveStore(const QString& userFile, const QString& machineFile)
    : m_userFile(userFile), m_machineFile(machineFile)
{
    std::lock_guard guard(m_mutex);
    RemoveStaleTemporaryFiles();
    LoadMachineHive();
    RefreshUserHive(false);
}

HiveStore::~HiveStore()
{
    std::unique_lock guard(m_mutex);
    DrainQueue(guard);
    SaveKeptChanges(guard);
    m_bStopSaver = true;
    m_saverWake.notify_all();
    guard.unlock();
    if (m_saver.joinable())
        m_saver.join();
}

void HiveStore::RemoveStaleTemporaryFiles()
{
    // A crash between writing a new file and renaming it over the old one
    // leaves the new file behind. Nothing else sweeps them, so the start of
    // the store does, under the lock that every writer holds; a start that
    // finds none touches nothing.
    if (TemporaryFiles(m_userFile).isEmpty())
        return;
    FileLock lock;
    int error = 0;
    if (!lock.Lock(LockFile(m_userFile), error))
        return;
    for (const QString& file : TemporaryFiles(m_userFile))
        QFile::remove(file);
}

QString HiveStore::LastLoadProblem() const
{
    std::lock_guard guard(m_mutex);
    return m_problem;
}

QString HiveStore::TakeSaveProblem()
{
    std::lock_guard guard(m_mutex);
    if (m_bSaveProblemTaken || m_saveProblem.isEmpty())
        return {};
    m_bSaveProblemTaken = true;
    return m_saveProblem;
}

LONG HiveStore::SaveFailed(int error)
{
    if (m_saveProblem.isEmpty())
        m_saveProblem = QStringLiteral("The settings could not be saved to '%1' (%2); changed "
                                       "settings are not kept.")
                            .arg(m_userFile, ErrorText(error));
    return ResultFromErrno(error);
}

void HiveStore::SaveSucceeded()
{
    if (!m_bSaveProblemTaken)
        return;
    m_saveProblem.clear();
    m_bSaveProblemTaken = false;
}

void HiveStore::LoadMachineHive()
{
    if (m_machineFile.isEmpty() || !QFileInfo::exists(m_machineFile))
        return;
    QByteArray bytes;
    int error = 0;
    QString parseError;
    if (!ReadWholeFile(m_machineFile, bytes, error))
        m_problem = QStringLiteral("The settings file '%1' could not be read (%2); it is ignored.")
                        .arg(m_machineFile, ErrorText(error));
    else if (!ParseRegFile(bytes, {{kLocalMachine, {}}}, m_machine, parseError))
    {
        m_machine = KeyNode{};
        m_problem =
            QStringLiteral("The settings file '%1' is damaged and is ignored.").arg(m_machineFile);
    }
}

LONG HiveStore::RefreshUserHive(bool fileLocked)
{
    // An open batch holds the file lock: its unsaved changes are the truth.
    // So does a save being written: the file changes under it, to what is
    // held here. And so do changes queued for the saver.
    if (m_beforeBatch || m_savesInProgress > 0 || QueueActive())
        return ERROR_SUCCESS;
    const FileIdentity identity = StatFile(m_userFile);
    if (identity == m_userIdentity)
        return ERROR_SUCCESS;
    if (!identity.exists)
    {
        // Someone removed the file: its values are gone for every instance.
        m_user = KeyNode{};
        m_userIdentity = identity;
        KeepUnsavedKeys();
        return ERROR_SUCCESS;
    }
    if (identity == m_refusedIdentity && !fileLocked)
        return ERROR_SUCCESS;

    QByteArray bytes;
    int error = 0;
    if (!ReadWholeFile(m_userFile, bytes, error))
    {
        m_refusedIdentity = identity;
        m_problem =
            QStringLiteral("The settings file '%1' could not be read (%2); default settings "
                           "are used and changes are not saved.")
                .arg(m_userFile, ErrorText(error));
        return ResultFromErrno(error);
    }
    KeyNode parsed;
    QString parseError;
    if (ParseRegFile(bytes, UserMappings(), parsed, parseError))
    {
        m_user = std::move(parsed);
        m_userIdentity = identity;
        KeepUnsavedKeys();
        return ERROR_SUCCESS;
    }
    if (fileLocked)
        return KeepDamagedFileAside(identity);

    // Moving the file aside must not race another instance that is replacing
    // it, so it happens under the file lock, after looking again.
    FileLock lock;
    if (!lock.Lock(LockFile(m_userFile), error))
    {
        m_refusedIdentity = identity;
        m_problem = QStringLiteral("The settings file '%1' is damaged and could not be kept aside "
                                   "(%2); default settings are used and changes are not saved.")
                        .arg(m_userFile, ErrorText(error));
        return ResultFromErrno(error);
    }
    return RefreshUserHive(true);
}

LONG HiveStore::KeepDamagedFileAside(const FileIdentity& identity)
{
    int error = 0;
    for (int attempt = 1;; ++attempt)
    {
        const QString keptAs = DamagedName(m_userFile, attempt);
        if (RenameNoReplace(m_userFile, keptAs, error))
        {
            // What we hold in memory (nothing, at start-up) stands; the next
            // save writes it to a new file.
            m_userIdentity = FileIdentity{};
            m_problem = QStringLiteral("The settings file '%1' was damaged and has been kept as "
                                       "'%2'; default settings are used.")
                            .arg(m_userFile, keptAs);
            return ERROR_SUCCESS;
        }
        if (error != EEXIST)
            break;
    }
    m_refusedIdentity = identity;
    m_problem = QStringLiteral("The settings file '%1' is damaged and could not be kept aside "
                               "(%2); default settings are used and changes are not saved.")
                    .arg(m_userFile, ErrorText(error));
    return ResultFromErrno(error);
}

LONG HiveStore::Read(Hive hive, const QStringList& path, bool emptyWhenMissing, const ReadFn& read)
{
    static const KeyNode emptyKey;
    std::lock_guard guard(m_mutex);
    if (hive == Hive::CurrentUser)
        RefreshUserHive(false);
    const KeyNode* node = (hive == Hive::CurrentUser ? m_user : m_machine).Find(path);
    if (!node)
    {
        if (!emptyWhenMissing)
            return ERROR_KEY_DELETED;
        node = &emptyKey;
    }
    return read(*node);
}

LONG HiveStore::Change(Hive hive, const QStringList& path, bool create, const ChangeFn& change,
                       const ChangeReach& reach)
{
    return ChangeKey(hive, path, create, change, nullptr, reach);
}

LONG HiveStore::CreateKey(Hive hive, const QStringList& path, bool create, const QStringList& names,
                          bool& created)
{
    return ChangeKey(hive, path, create,
                     [&](KeyNode& node, bool& changed)
                     {
                         node.Ensure(names, changed);
                         created = changed;
                         return ERROR_SUCCESS;
                     },
                     &names, {});
}

LONG HiveStore::CreateKeyUnsaved(Hive hive, const QStringList& path, bool create,
                                 const QStringList& names, bool& created)
{
    created = false;
    if (hive == Hive::LocalMachine)
        return ERROR_ACCESS_DENIED;
    std::unique_lock guard(m_mutex);
    // A save being written holds the hive as it is; the key joins after it.
    m_saveEnded.wait(guard, [this] { return m_savesInProgress == 0; });
    RefreshUserHive(false);
    bool changed = false;
    KeyNode* node = create ? &m_user.Ensure(path, changed) : m_user.Find(path);
    if (!node)
        return ERROR_KEY_DELETED;
    node->Ensure(names, created);
    if (created || changed)
        m_unsavedKeys.push_back(path + names);
    return ERROR_SUCCESS;
}

void HiveStore::KeepUnsavedKeys()
{
    for (const QStringList& path : m_unsavedKeys)
    {
        bool created = false;
        m_user.Ensure(path, created);
    }
}

LONG HiveStore::ChangeKey(Hive hive, const QStringList& path, bool create, const ChangeFn& change,
                          const QStringList* creates, const ChangeReach& reach)
{
    if (hive == Hive::LocalMachine)
        return ERROR_ACCESS_DENIED;
    std::unique_lock guard(m_mutex);
    // A change made while a save is written would be lost if that save
    // failed, and its own save must come after it. A batch's change also
    // waits for what the saver was handed, and takes over what is kept for
    // the end of the turn, so that the batch's save holds it too.
    bool keep = false;
    m_saveEnded.wait(guard,
                     [&]
                     {
                         keep = m_batchDepth > 0 || m_beforeBatch;
                         return m_savesInProgress == 0 &&
                                !(keep && (m_bSaverWriting || !m_handedOver.empty()));
                     });
    if (keep && QueueActive())
        TakeOverQueue();
    // Outside a batch, a change joins those queued for the saver, so that
    // they are saved in order.
    const bool queue = !keep && (QueueActive() || SavesAtEndOfTurnHere());
    std::unique_ptr<FileLock> ownLock; // for a change saved at once
    if (!m_batchLock && !QueueActive())
    {
        int error = 0;
        auto lock = std::make_unique<FileLock>();
        if (!EnsurePrivateFolder(QFileInfo(m_userFile).path(), error) ||
            !lock->Lock(LockFile(m_userFile), error))
            return SaveFailed(error);
        if (const LONG result = RefreshUserHive(true); result != ERROR_SUCCESS)
            return result;
        (keep ? m_batchLock : queue ? m_queueLock : ownLock) = std::move(lock);
    }

    // Changes are made in place (a change that fails has altered nothing).
    // What a failed save must put back is copied first: the hive as saved at
    // the first change of a batch, or only the changed key for a change saved
    // at once. A queued change needs none: the saver holds what the file does.
    std::optional<KeyNode> saved;
    if (keep && !m_beforeBatch)
        saved = m_user;
    bool changed = false;
    KeyNode* node = create ? &m_user.Ensure(path, changed) : m_user.Find(path);
    // A creation is undone by removing the first key it adds.
    qsizetype firstNew = 0;
    if (node && creates)
    {
        for (const KeyNode* at = node; firstNew < creates->size(); ++firstNew)
            if (!(at = at->FindSubkey(creates->at(firstNew))))
                break;
    }
    else if (node && !keep && !queue)
        saved = *node;
    LONG result = node ? change(*node, changed) : ERROR_KEY_DELETED;
    if (result != ERROR_SUCCESS || !changed)
    {
        // Outside a batch, a lock taken for nothing must not wait for a save.
        if (m_batchDepth == 0 && !m_beforeBatch)
            m_batchLock.reset();
        if (QueueActive() && m_kept.empty() && m_handedOver.empty() && !m_bSaverWriting)
            m_queueLock.reset();
        return result;
    }
    if (keep)
    {
        if (!m_beforeBatch)
            m_beforeBatch = std::move(saved);
        return ERROR_SUCCESS;
    }
    if (queue)
    {
        // Only what the change can have altered is copied.
        QueuedChange queued;
        if (creates)
            queued.path = path + creates->mid(0, firstNew + 1);
        else
            queued.path = reach.valuesOnly ? path : path + reach.below;
        queued.valuesOnly = reach.valuesOnly && !creates;
        if (const KeyNode* now = m_user.Find(queued.path))
            queued.key = queued.valuesOnly ? now->ValuesOnly() : *now;
        // What waits for the end of the turn goes first.
        const bool toKeep = !m_kept.empty() || SavesAtEndOfTurnHere();
        std::vector<QueuedChange>& into = toKeep ? m_kept : m_handedOver;
        // Values set one after another in one key are copied once.
        if (queued.valuesOnly && !into.empty() && into.back().valuesOnly &&
            into.back().path == queued.path)
            into.back() = std::move(queued);
        else
            into.push_back(std::move(queued));
        if (toKeep)
            QueueFlush();
        else
            HandOver();
        return ERROR_SUCCESS;
    }
    return Save(guard, std::move(ownLock),
                [&]
                {
                    if (creates)
                    {
                        if (KeyNode* parent = m_user.Find(path + creates->mid(0, firstNew)))
                            parent->RemoveSubkey(creates->at(firstNew));
                    }
                    else if (KeyNode* restored = m_user.Find(path))
                        *restored = std::move(*saved);
                });
}

void HiveStore::TakeOverQueue()
{
    // The saver has written all it was handed; what is kept is in the hive
    // and goes into the batch's save.
    m_batchLock = std::move(m_queueLock);
    m_kept.clear();
    m_bBatchTookQueue = true;
}

void HiveStore::BeginBatch()
{
    std::lock_guard guard(m_mutex);
    ++m_batchDepth;
}

bool HiveStore::BeginBatchUnlessTurnKeeps()
{
    std::lock_guard guard(m_mutex);
    if (m_batchDepth == 0 && !m_beforeBatch && SavesAtEndOfTurnHere())
        return false;
    ++m_batchDepth;
    return true;
}

LONG HiveStore::EndBatch()
{
    std::unique_lock guard(m_mutex);
    if (--m_batchDepth > 0)
        return ERROR_SUCCESS;
    return SaveKeptChanges(guard);
}

void HiveStore::AbandonBatch()
{
    std::lock_guard guard(m_mutex);
    if (--m_batchDepth > 0)
        return;
    if (m_beforeBatch)
    {
        m_user = std::move(*m_beforeBatch);
        m_beforeBatch.reset();
    }
    if (std::exchange(m_bBatchTookQueue, false))
        m_userIdentity = OutOfStep();
    m_batchLock.reset();
}

void HiveStore::SetSaveAtEndOfTurn(bool on)
{
    std::unique_lock guard(m_mutex);
    m_bSaveAtEndOfTurn = on;
    if (!on && m_batchDepth == 0)
    {
        DrainQueue(guard);
        SaveKeptChanges(guard);
    }
}

void HiveStore::EndTurn()
{
    std::lock_guard guard(m_mutex);
    m_bFlushQueued = false;
    HandOver();
}

LONG HiveStore::Flush()
{
    std::unique_lock guard(m_mutex);
    m_bFlushQueued = false;
    if (m_batchDepth > 0)
        return ERROR_SUCCESS;
    DrainQueue(guard);
    const LONG queued = std::exchange(m_queueResult, ERROR_SUCCESS);
    const LONG kept = SaveKeptChanges(guard);
    return queued != ERROR_SUCCESS ? queued : kept;
}

bool HiveStore::SavesAtEndOfTurnHere() const
{
    const QCoreApplication* app = QCoreApplication::instance();
    return m_bSaveAtEndOfTurn && app && QThread::currentThread() == app->thread();
}

void HiveStore::QueueFlush()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (m_bFlushQueued || !app)
        return;
    m_bFlushQueued = true;
    // Runs when the loop (the main one or a dialog's) next handles posted
    // events, that is once the code that made the change has returned to it.
    QMetaObject::invokeMethod(
        app,
        [weak = weak_from_this()]
        {
            if (const std::shared_ptr<HiveStore> store = weak.lock())
                store->EndTurn();
        },
        Qt::QueuedConnection);
}

LONG HiveStore::SaveKeptChanges(std::unique_lock<std::mutex>& guard)
{
    if (!m_beforeBatch)
    {
        m_batchLock.reset();
        return ERROR_SUCCESS;
    }
    KeyNode before = std::move(*m_beforeBatch);
    m_beforeBatch.reset();
    // Changes the batch took over from the saver's queue are in `before`
    // but not in the file: a failed save reads the file again.
    const bool tookQueue = std::exchange(m_bBatchTookQueue, false);
    return Save(guard, std::move(m_batchLock),
                [&]
                {
                    m_user = std::move(before);
                    if (tookQueue)
                        m_userIdentity = OutOfStep();
                });
}

void HiveStore::HandOver()
{
    if (!m_kept.empty())
    {
        m_handedOver.insert(m_handedOver.end(), std::make_move_iterator(m_kept.begin()),
                            std::make_move_iterator(m_kept.end()));
        m_kept.clear();
    }
    if (m_handedOver.empty())
        return;
    if (!m_saver.joinable())
        m_saver = std::thread([this] { RunSaver(); });
    m_saverWake.notify_all();
}

void HiveStore::DrainQueue(std::unique_lock<std::mutex>& guard)
{
    HandOver();
    m_saveEnded.wait(guard, [this] { return !QueueActive(); });
}

void HiveStore::RunSaver()
{
    std::unique_lock guard(m_mutex);
    for (;;)
    {
        m_saverWake.wait(guard, [this] { return m_bStopSaver || !m_handedOver.empty(); });
        if (m_handedOver.empty())
            return;
        std::vector<QueuedChange> changes = std::move(m_handedOver);
        m_handedOver.clear();
        // The file as the hive was when the queue took the file lock, or as
        // the saver last wrote it; nobody else writes it meanwhile.
        const FileIdentity identity = m_userIdentity;
        m_bSaverWriting = true;
        guard.unlock();

        int error = 0;
        bool written = false;
        try
        {
            written = EnsureShadow(identity, error);
            if (written)
            {
                for (QueuedChange& change : changes)
                    ApplyToShadow(change);
                written =
                    WriteFileAtomically(m_userFile, FormatRegFile(m_shadow, kCurrentUser), error);
            }
        }
        catch (const std::bad_alloc&)
        {
            written = false;
            error = ENOMEM;
        }
        FileIdentity savedAs;
        bool restorable = false;
        if (written)
            savedAs = StatFile(m_userFile);
        else
        {
            // The file is as it was: read it again to put back what the
            // changes altered.
            m_bShadowValid = false;
            int readError = 0;
            try
            {
                restorable = EnsureShadow(identity, readError);
            }
            catch (const std::bad_alloc&)
            {
                m_shadow = KeyNode{};
            }
        }

        guard.lock();
        m_bSaverWriting = false;
        if (written)
        {
            m_userIdentity = savedAs;
            m_shadowIdentity = savedAs;
            SaveSucceeded();
        }
        else
        {
            // Everything not yet on disk is dropped, the changes made while
            // this save was written too: the hive is what the file holds.
            for (auto* list : {&changes, &m_handedOver, &m_kept})
            {
                for (const QueuedChange& change : *list)
                    if (restorable)
                        RestoreFromShadow(change);
                list->clear();
            }
            if (!restorable)
                m_userIdentity = OutOfStep();
            if (m_queueResult == ERROR_SUCCESS)
                m_queueResult = SaveFailed(error);
            else
                SaveFailed(error);
            // The loop's idle time tells the user.
            if (QCoreApplication* app = QCoreApplication::instance())
                WakeIdleTimeFromSaver(app);
        }
        if (m_kept.empty() && m_handedOver.empty())
        {
            // The copy of the file is as large as the hive: it is not kept
            // while nothing waits to be saved, so the memory a change took
            // comes back (the next save reads the file again). Meanwhile the
            // saver still counts as writing, so Flush waits for this too.
            m_bSaverWriting = true;
            guard.unlock();
            m_bShadowValid = false;
            m_shadow = KeyNode{};
            // This thread's allocations come from an arena of its own, which
            // the C library does not give back by itself.
            ::malloc_trim(0);
            guard.lock();
            m_bSaverWriting = false;
        }
        if (m_kept.empty() && m_handedOver.empty())
            m_queueLock.reset(); // only now may another instance replace the file
        m_saveEnded.notify_all();
    }
}

bool HiveStore::EnsureShadow(const FileIdentity& identity, int& error)
{
    if (m_bShadowValid && m_shadowIdentity == identity)
        return true;
    m_bShadowValid = false;
    m_shadow = KeyNode{};
    if (identity.exists)
    {
        QByteArray bytes;
        QString parseError;
        if (StatFile(m_userFile) != identity)
        {
            error = ESTALE;
            return false;
        }
        if (!ReadWholeFile(m_userFile, bytes, error))
            return false;
        if (!ParseRegFile(bytes, UserMappings(), m_shadow, parseError))
        {
            m_shadow = KeyNode{};
            error = EIO;
            return false;
        }
    }
    m_shadowIdentity = identity;
    m_bShadowValid = true;
    return true;
}

void HiveStore::ApplyToShadow(QueuedChange& change)
{
    if (!change.key)
    {
        if (change.path.isEmpty())
        {
            m_shadow = KeyNode{};
            return;
        }
        if (KeyNode* parent = m_shadow.Find(change.path.mid(0, change.path.size() - 1)))
            parent->RemoveSubkey(change.path.last());
        return;
    }
    bool created = false;
    KeyNode& slot = m_shadow.Ensure(change.path, created);
    if (change.valuesOnly)
        slot.SwapValues(*change.key);
    else
        std::swap(slot, *change.key);
}

void HiveStore::RestoreFromShadow(const QueuedChange& change)
{
    if (const KeyNode* saved = m_shadow.Find(change.path))
    {
        bool created = false;
        KeyNode& slot = m_user.Ensure(change.path, created);
        if (change.valuesOnly)
        {
            KeyNode values = saved->ValuesOnly();
            slot.SwapValues(values);
        }
        else
            slot = *saved;
        return;
    }
    // The key was new: the first of its path the file lacks goes.
    const KeyNode* onDisk = &m_shadow;
    KeyNode* inHive = &m_user;
    for (const QString& name : change.path)
    {
        onDisk = onDisk->FindSubkey(name);
        if (!onDisk)
        {
            inHive->RemoveSubkey(name);
            return;
        }
        inHive = inHive->FindSubkey(name);
        if (!inHive)
            return;
    }
}

LONG HiveStore::Save(std::unique_lock<std::mutex>& guard, std::unique_ptr<FileLock> fileLock,
                     const std::function<void()>& undo)
{
    // While a save is in progress nothing alters the hive (changes wait for
    // its end, a refresh from the file is skipped), so it is formatted and
    // written with the mutex released and readers read it meanwhile.
    ++m_savesInProgress;
    guard.unlock();
    int error = 0;
    const bool written =
        WriteFileAtomically(m_userFile, FormatRegFile(m_user, kCurrentUser), error);
    guard.lock();
    --m_savesInProgress;
    LONG result = ERROR_SUCCESS;
    if (written)
    {
        m_userIdentity = StatFile(m_userFile);
        m_unsavedKeys.clear(); // the file holds them now
        SaveSucceeded();
    }
    else
    {
        undo();
        result = SaveFailed(error);
    }
    // Only now may another instance replace the file: its version is known.
    fileLock.reset();
    m_saveEnded.notify_all();
    return result;
}

} // namespace reg::detail
