#include "platform/registry/RegistryStore.h"

#include "platform/registry/detail/Handles.h"
#include "platform/registry/detail/HiveStore.h"

#include <QStandardPaths>

#include <cstdlib>

using reg::detail::Hive;
using reg::detail::KeyHandle;

namespace
{
KeyHandle HiveRoot(const std::shared_ptr<reg::detail::HiveStore>& store, Hive hive,
                   QStringList path = {})
{
    return KeyHandle{store, hive, std::move(path), KEY_ALL_ACCESS, true};
}

QStringList ClassesPath()
{
    return {QStringLiteral("Software"), QStringLiteral("Classes")};
}
} // namespace

CRegistryStore::CRegistryStore(const QString& userFile, const QString& machineFile)
    : m_store(std::make_shared<reg::detail::HiveStore>(userFile, machineFile))
{
    m_currentUser = reg::detail::AddHandle(HiveRoot(m_store, Hive::CurrentUser));
    m_localMachine = reg::detail::AddHandle(HiveRoot(m_store, Hive::LocalMachine));
    m_classesRoot = reg::detail::AddHandle(HiveRoot(m_store, Hive::CurrentUser, ClassesPath()));
}

CRegistryStore::CRegistryStore(DefaultTag, const QString& userFile, const QString& machineFile)
    : m_store(std::make_shared<reg::detail::HiveStore>(userFile, machineFile)),
      m_currentUser(HKEY_CURRENT_USER), m_localMachine(HKEY_LOCAL_MACHINE),
      m_classesRoot(HKEY_CLASSES_ROOT)
{
    reg::detail::AddHiveHandle(m_currentUser, HiveRoot(m_store, Hive::CurrentUser));
    reg::detail::AddHiveHandle(m_localMachine, HiveRoot(m_store, Hive::LocalMachine));
    reg::detail::AddHiveHandle(m_classesRoot, HiveRoot(m_store, Hive::CurrentUser, ClassesPath()));
}

CRegistryStore::~CRegistryStore()
{
    for (HKEY hKey : {m_currentUser, m_localMachine, m_classesRoot})
        reg::detail::RemoveHandle(hKey);
}

CRegistryStore& CRegistryStore::Default()
{
    static CRegistryStore store(DefaultTag{}, DefaultUserFile(), DefaultMachineFile());
    return store;
}

QString CRegistryStore::DefaultUserFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velkora/registry.reg");
}

QString CRegistryStore::DefaultMachineFile()
{
    const QString overridden = QString::fromLocal8Bit(std::getenv("OV_HKLM_REGISTRY"));
    return overridden.isEmpty() ? QStringLiteral("/etc/xdg/Velkora/registry.reg") : overridden;
}

QString CRegistryStore::UserFile() const
{
    return m_store->UserFile();
}

QString CRegistryStore::LastLoadProblem() const
{
    return m_store->LastLoadProblem();
}

QString CRegistryStore::TakeSaveProblem()
{
    return m_store->TakeSaveProblem();
}

void CRegistryStore::SetSaveAtEndOfTurn(bool on)
{
    m_store->SetSaveAtEndOfTurn(on);
}

LONG CRegistryStore::Flush()
{
    return m_store->Flush();
}

CRegistryBatch::CRegistryBatch(CRegistryStore& store, Saving saving) : m_store(store.m_store)
{
    if (saving == Saving::WaitForTheSave)
        m_store->BeginBatch();
    else if (!m_store->BeginBatchUnlessTurnKeeps())
        m_store.reset(); // nothing begun: the turn's end saves the changes
}

CRegistryBatch::~CRegistryBatch()
{
    Commit();
}

void CRegistryBatch::Abandon()
{
    if (!m_store)
        return;
    m_store->AbandonBatch();
    m_store.reset();
}

LONG CRegistryBatch::Commit()
{
    if (!m_store)
        return ERROR_SUCCESS;
    const LONG result = m_store->EndBatch();
    m_store.reset();
    return result;
}
