#include "execution/ResultFileNames.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"

#include <QFileInfo>

void MakeUniqueResultFileName(int n, QString& path, const GuidTextSource& makeGuid)
{
    try
    {
        QString folder;
        QString name;
        QString extension;
        SplitPath(path, folder, name, extension);
        if (n != -1)
            name += QLatin1Char('_') + QString::number(n);
        QString key = makeGuid ? makeGuid() : CreateGuidText();
        key.remove(QLatin1Char('_'));
        key = key.toUpper();
        path = folder + name + QLatin1Char('_') + key + QLatin1Char('.') + extension;
    }
    catch (...)
    {
        // The path stays as it was.
    }
}

void MakeTimestampedResultFileName(QString& path, const QDateTime& time, int nMilliseconds,
                                   const GuidTextSource& makeGuid)
{
    try
    {
        const QDate date = time.date();
        const QTime clock = time.time();
        const QString stamp = QString::asprintf("%04d-%02d-%02d-%02d-%02d-%02d-%03d", date.year(),
                                                date.month(), date.day(), clock.hour(),
                                                clock.minute(), clock.second(), nMilliseconds);
        QString folder;
        QString name;
        QString extension;
        SplitPath(path, folder, name, extension);
        path = folder + name + QLatin1Char('_') + stamp + QLatin1Char('.') + extension;
        if (QFileInfo::exists(path))
            MakeUniqueResultFileName(-1, path, makeGuid);
    }
    catch (...)
    {
        // The path stays as far as it was made.
    }
}
