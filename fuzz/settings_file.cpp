// Any bytes given as a settings file are tested for its two forms and
// imported (as text, and as a registry hive when they start like one)
// without a crash; a text import of the same bytes twice leaves the same
// settings both times, and a failed import changes none of them.
#include "app/StateFile.h"
#include "common/ProductInfo.h"
#include "dialogs/SettingsFile.h"
#include "platform/registry/Profile.h"
#include "platform/registry/RegistryStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
QByteArray StoreText()
{
    CRegistryStore::Default().Flush();
    QFile file(CRegistryStore::Default().UserFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CheckState(const QByteArray& text, QByteArray& checked, QString& error)
{
    statefile::StateFileData data;
    if (!statefile::ParseStateText(text, data))
    {
        error = QStringLiteral("damaged");
        return false;
    }
    checked = statefile::FormatStateFile(data);
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    static const bool environment = []
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path()));
        SetRegistryKey(QString::fromLatin1(kCompanyKey));
        SetProfileName(QString::fromLatin1(kProductTitle));
        return true;
    }();
    (void)environment;
    const QString path = folder.path() + "/input.ovado61s";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    SettingsFileHost host;
    host.stateFilePath = folder.path() + "/aoefs.dat";
    host.checkStateText = CheckState;

    bool hive = false;
    IsSettingsFile(path, hive);
    QString error;
    if (size >= 4 && std::memcmp(data, "regf", 4) == 0)
    {
        const QByteArray before = StoreText();
        if (!RestoreSettingsHive(error, path, QString(), false, host) && StoreText() != before)
            std::abort();
        return 0;
    }
    const QByteArray before = StoreText();
    if (!ReadSettingsFile(path, error, host))
    {
        if (StoreText() != before)
            std::abort();
        return 0;
    }
    const QByteArray first = StoreText();
    if (!ReadSettingsFile(path, error, host) || StoreText() != first)
        std::abort();
    return 0;
}
