// Any bytes given as a data link file are read or refused with a message,
// never a crash.
#include "platform/ado/Udl.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.path() + "/fuzz.udl";
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QString connectionString;
    QString error;
    ADODB::ReadUdlFile(path, connectionString, error);
    return 0;
}
