#include "platform/ado/OdbcPrompt.h"

#include "platform/ado/ConnectPrompts.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QThread>
#include <QTimer>

namespace ADODB
{

bool PromptForDataSource(QWidget* owner, QString& dsn)
{
    OdbcSelectDataSourceDialog dialog(AfxGetSafeOwner(owner));
    dialog.SelectDataSource(dsn);
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("SelectDataSource"),
                                          QStringLiteral("Select the data source to connect to."));
    const QString chosen = dialog.SelectedDataSource();
    // OK with nothing chosen gives nothing to connect to: the same as Cancel.
    if (answer != IDOK || chosen.isEmpty())
        return false;
    dsn = chosen;
    return true;
}

bool PromptForCredentials(QWidget* owner, const QString& dsnOrDriver, QString& user,
                          QString& password)
{
    OdbcLoginDialog dialog(dsnOrDriver, user, AfxGetSafeOwner(owner));
    const int answer = ui::RunDialogModal(
        dialog, QStringLiteral("OdbcLogin"),
        QStringLiteral("Enter the login ID and password for %1.").arg(dsnOrDriver));
    if (answer != IDOK)
        return false;
    user = dialog.UserEdit()->text();
    password = dialog.PasswordEdit()->text();
    return true;
}

bool PromptForDriverConnect(QWidget* owner, const QString& dataSource, const QString& driver,
                            QString& odbcConnectString)
{
    OdbcDriverConnectDialog dialog(dataSource, driver, odbcConnectString, AfxGetSafeOwner(owner));
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("OdbcDriverConnect"),
                                          QStringLiteral("Enter the connection attributes for %1.")
                                              .arg(dataSource.isEmpty() ? driver : dataSource));
    QString composed;
    QString error;
    if (answer != IDOK || !dialog.ConnectString(composed, error))
        return false;
    odbcConnectString = composed;
    return true;
}

int WaitForConnectWithProgress(const std::function<bool()>& finished)
{
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application || QThread::currentThread() != application->thread())
        return -1;
    QElapsedTimer waited;
    waited.start();
    // A connect that answers at once shows nothing and takes no input
    // before it is done; the rest of the event loop goes on meanwhile
    // (timers, paints, other windows' messages), since windows opened one
    // after another would otherwise hold it for the sum of their connects.
    while (waited.elapsed() < 100)
    {
        if (finished())
            return 1;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (finished())
            return 1;
        QThread::msleep(2);
    }
    // The windows stay live while the driver waits for its server. The
    // progress window is no child of the main window, which the connect
    // keeps disabled, and is modal itself, so that it takes input also over
    // a modal dialog that opened the connection.
    OdbcConnectProgressDialog progress;
    progress.setWindowModality(Qt::ApplicationModal);
    if (const QWidget* active = QApplication::activeWindow())
        progress.move(active->geometry().center() - progress.rect().center());
    bool canceled = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (finished())
                             loop.quit();
                         else
                             progress.SetSecondsWaited(waited.elapsed() / 1000);
                     });
    QObject::connect(&progress, &QDialog::rejected, &loop,
                     [&]
                     {
                         canceled = true;
                         loop.quit();
                     });
    poll.start();
    progress.show();
    // The wait cursor of the connect would hide that Cancel can be pressed.
    const bool waitCursor = QApplication::overrideCursor() != nullptr;
    if (waitCursor)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    loop.exec();
    if (waitCursor)
        QApplication::restoreOverrideCursor();
    return canceled && !finished() ? 0 : 1;
}

namespace
{

// Connections open in the ADO layer, which shows no windows of its own: it
// gets these prompts as this library loads.
[[maybe_unused]] const bool g_promptsHandedOver = []
{
    SetConnectPrompts({&PromptForDataSource, &PromptForCredentials, &PromptForDriverConnect,
                       &WaitForConnectWithProgress});
    return true;
}();

} // namespace

} // namespace ADODB
