// Any bytes given as the state file are read without a crash, within the
// limits, and what was read is written back and read again unchanged.
#include "app/StateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/aoefs.dat";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    statefile::StateFileData first;
    QString error;
    QString damage;
    if (!statefile::ReadStateFile(path, first, error, damage))
        return 0;
    if (first.folderLocations.size() > statefile::kMaxFolderLocations ||
        first.filesWithConnections.size() > statefile::kMaxFilesWithConnections)
        std::abort();
    if (!statefile::WriteStateFile(path, first, true, true, error))
        return 0;
    statefile::StateFileData second;
    if (!statefile::ReadStateFile(path, second, error, damage) ||
        second.stateValues != first.stateValues)
        std::abort();
    return 0;
}
