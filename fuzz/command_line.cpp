// Any command line is read without a crash: the input's NUL-separated pieces
// are the arguments. Every switch read came from an argument that began with
// '-', the batch-switch test agrees with the switches, and a file list never
// yields an empty name or the no-value marker.
#include "app/BatchCommandLineInfo.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList arguments =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
            .split(QChar(u'\0'));
    CBatchCommandLineInfo info;
    info.ParseCommandLine(arguments);
    for (auto it = info.m_switches.cbegin(); it != info.m_switches.cend(); ++it)
        if (!arguments.contains(QLatin1Char('-') + it.key()))
            std::abort();
    bool batch = false;
    for (const char* name : {"c", "C", "f", "F", "e", "E", "i", "o", "k", "d", "q", "g", "t"})
        batch = batch || info.Has(QLatin1String(name));
    if (batch != info.IsBatchSwitchPresent())
        std::abort();
    info.CheckSwitchUse();
    for (const QString& value : info.m_switches)
    {
        QStringList files;
        SplitFileList(files, value + QLatin1Char('|'));
        for (const QString& file : files)
            if (file.isEmpty() || !file.compare(QLatin1String(kNoValueMarker), Qt::CaseInsensitive))
                std::abort();
    }
    return 0;
}
