#include "platform/registry/detail/HiveStore.h"

#include "platform/registry/detail/RegFileFormat.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>

namespace reg::detail
{
namespace
{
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
    SaveKeptChanges(guard);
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
    // held here.
    if (m_beforeBatch || m_savesInProgress > 0)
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

LONG HiveStore::Change(Hive hive, const QStringList& path, bool create, const ChangeFn& change)
{
    return ChangeKey(hive, path, create, change, nullptr);
}

LONG HiveStore::CreateKey(Hive hive, const QStringList& path, bool create, const QStringList& names,
                          bool& created)
{
    return ChangeKey(
        hive, path, create,
        [&](KeyNode& node, bool& changed)
        {
            node.Ensure(names, changed);
            created = changed;
            return ERROR_SUCCESS;
        },
        &names);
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
                          const QStringList* creates)
{
    if (hive == Hive::LocalMachine)
        return ERROR_ACCESS_DENIED;
    std::unique_lock guard(m_mutex);
    // A change made while a save is written would be lost if that save
    // failed, and its own save must come after it.
    m_saveEnded.wait(guard, [this] { return m_savesInProgress == 0; });
    // A change joins those already kept, so that they are saved in order.
    const bool keep = m_batchDepth > 0 || m_beforeBatch || SavesAtEndOfTurnHere();
    std::unique_ptr<FileLock> ownLock; // for a change saved at once
    if (!m_batchLock)
    {
        int error = 0;
        auto lock = std::make_unique<FileLock>();
        if (!EnsurePrivateFolder(QFileInfo(m_userFile).path(), error) ||
            !lock->Lock(LockFile(m_userFile), error))
            return SaveFailed(error);
        if (const LONG result = RefreshUserHive(true); result != ERROR_SUCCESS)
            return result;
        (keep ? m_batchLock : ownLock) = std::move(lock);
    }

    // Changes are made in place (a change that fails has altered nothing).
    // What a failed save must put back is copied first: the hive as saved at
    // the first kept change, or only the changed key for a change saved at
    // once.
    std::optional<KeyNode> saved;
    if (keep && !m_beforeBatch)
        saved = m_user;
    bool changed = false;
    KeyNode* node = create ? &m_user.Ensure(path, changed) : m_user.Find(path);
    // A creation is undone by removing the first key it adds.
    qsizetype firstNew = 0;
    if (node && !keep && creates)
    {
        for (const KeyNode* at = node; firstNew < creates->size(); ++firstNew)
            if (!(at = at->FindSubkey(creates->at(firstNew))))
                break;
    }
    else if (node && !keep)
        saved = *node;
    LONG result = node ? change(*node, changed) : ERROR_KEY_DELETED;
    if (result != ERROR_SUCCESS || !changed)
    {
        // Outside a batch, a lock taken for nothing must not wait for a save.
        if (m_batchDepth == 0 && !m_beforeBatch)
            m_batchLock.reset();
        return result;
    }
    if (keep)
    {
        if (!m_beforeBatch)
            m_beforeBatch = std::move(saved);
        if (m_batchDepth == 0)
            QueueFlush();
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

void HiveStore::BeginBatch()
{
    std::lock_guard guard(m_mutex);
    ++m_batchDepth;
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
    m_batchLock.reset();
}

void HiveStore::SetSaveAtEndOfTurn(bool on)
{
    std::unique_lock guard(m_mutex);
    m_bSaveAtEndOfTurn = on;
    if (!on && m_batchDepth == 0)
        SaveKeptChanges(guard);
}

LONG HiveStore::Flush()
{
    std::unique_lock guard(m_mutex);
    m_bFlushQueued = false;
    return m_batchDepth > 0 ? ERROR_SUCCESS : SaveKeptChanges(guard);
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
                store->Flush();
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
    return Save(guard, std::move(m_batchLock), [&] { m_user = std::move(before); });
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
