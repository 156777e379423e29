#include "platform/shell/DesktopOpen.h"

#include "platform/com/LastError.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <mutex>

namespace shell
{
namespace
{
std::mutex& OpenerLock()
{
    static std::mutex lock;
    return lock;
}

DesktopOpener& CurrentOpener()
{
    static DesktopOpener opener;
    return opener;
}

bool OpenWithDesktopServices(const QUrl& url)
{
    // The desktop services belong to the GUI application; a console
    // process has none to ask.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    return QDesktopServices::openUrl(url);
}
} // namespace

bool OpenFileWithDesktop(const QString& path, unsigned& error)
{
    error = ERROR_SUCCESS;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
    {
        error = !path.isEmpty() && info.absoluteDir().exists() ? ERROR_FILE_NOT_FOUND
                                                               : ERROR_PATH_NOT_FOUND;
        return false;
    }
    DesktopOpener opener;
    {
        std::lock_guard lock(OpenerLock());
        opener = CurrentOpener();
    }
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    const bool bOpened = opener ? opener(url) : OpenWithDesktopServices(url);
    if (!bOpened)
        error = ERROR_NO_ASSOCIATION;
    return bOpened;
}

DesktopOpener SetDesktopOpener(DesktopOpener opener)
{
    std::lock_guard lock(OpenerLock());
    DesktopOpener previous = std::move(CurrentOpener());
    CurrentOpener() = std::move(opener);
    return previous;
}

} // namespace shell
