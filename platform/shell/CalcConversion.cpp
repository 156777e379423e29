#include "platform/shell/CalcConversion.h"

#include "platform/shell/detail/ChildProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <mutex>

#include <csignal>
#include <unistd.h>

namespace shell
{
namespace
{
// How often a waiting conversion looks at its stop request.
constexpr int kStopPollMs = 100;
// How long a killed Calc gets to go away.
constexpr int kKillWaitMs = 5000;

std::mutex& LocatorLock()
{
    static std::mutex lock;
    return lock;
}

CalcLocator& CurrentLocator()
{
    static CalcLocator locator;
    return locator;
}

QString LocateCalc()
{
    CalcLocator locator;
    {
        std::lock_guard lock(LocatorLock());
        locator = CurrentLocator();
    }
    return locator ? locator() : FindCalcProgram();
}

// Calc's complaints, without the start-up warnings it prints on every run
// of a machine without Java.
QString CalcMessages(const detail::ChildProcess& process)
{
    QStringList lines;
    const QString text = QString::fromLocal8Bit(process.StandardError()) +
                         QString::fromLocal8Bit(process.StandardOutput());
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts))
    {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.contains(QLatin1String("javaldx")) ||
            trimmed.startsWith(QLatin1String("convert ")))
            continue;
        lines << trimmed;
    }
    return lines.join('\n');
}

QString WithMessages(const QString& text, const QString& messages)
{
    return messages.isEmpty() ? text : text + '\n' + messages;
}

// Calc's launcher runs the converter as a child of its own, so killing the
// launcher alone would leave the converter working in a profile folder
// about to be removed. Calc runs in a process group of its own, led by the
// launcher, and the whole group is killed. Linux gives no new process the
// number of a group that still has a member, so after the launcher was
// collected the kill still reaches only what it left behind.
void KillCalcGroup(pid_t leader)
{
    if (leader > 0)
        ::kill(-leader, SIGKILL);
}
} // namespace

QString FindCalcProgram()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!onPath.isEmpty())
        return onPath;
    const QString installed = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return QFileInfo(installed).isExecutable() ? installed : QString();
}

CalcLocator SetCalcLocator(CalcLocator locator)
{
    std::lock_guard lock(LocatorLock());
    CalcLocator previous = std::move(CurrentLocator());
    CurrentLocator() = std::move(locator);
    return previous;
}

QString CalcNotFoundText()
{
    return QStringLiteral("LibreOffice Calc was not found. Publishing a workbook needs LibreOffice "
                          "Calc (its program soffice); install it and try again.");
}

bool ConvertWithCalc(const CalcConversion& conversion, QString& output, QString& error)
{
    output.clear();
    error.clear();
    const QString program = LocateCalc();
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
    {
        error = CalcNotFoundText();
        return false;
    }
    const QFileInfo input(conversion.input);
    const QString extension = conversion.outputFormat.section(':', 0, 0);
    if (!input.isFile() || extension.isEmpty() || !QFileInfo(conversion.outputFolder).isDir())
    {
        error = QStringLiteral("'%1' cannot be converted: the file or the folder for the result "
                               "does not exist.")
                    .arg(conversion.input);
        return false;
    }
    QTemporaryDir profile(QDir::tempPath() + QStringLiteral("/ovcalc-XXXXXX"));
    if (!profile.isValid())
    {
        error = QStringLiteral("No temporary folder could be made for LibreOffice Calc: ") +
                profile.errorString();
        return false;
    }

    QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                              QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--nolockcheck")};
    if (!conversion.inputFilter.isEmpty())
        arguments << QStringLiteral("--infilter=") + conversion.inputFilter;
    arguments << QStringLiteral("--convert-to") << conversion.outputFormat
              << QStringLiteral("--outdir") << QFileInfo(conversion.outputFolder).absoluteFilePath()
              << input.absoluteFilePath();

    detail::ChildProcess process;
    QString startError;
    if (!process.Start({program, arguments, profile.path(), true, true}, startError))
    {
        error = QStringLiteral("LibreOffice Calc could not be started: ") + startError;
        return false;
    }
    const pid_t leader = process.ProcessId();
    const QDeadlineTimer deadline(conversion.timeoutMs);
    while (!process.WaitForFinished(kStopPollMs))
    {
        if (conversion.stopRequested && conversion.stopRequested())
        {
            process.Kill(kKillWaitMs);
            error = QStringLiteral("The conversion of '%1' was stopped.").arg(conversion.input);
            return false;
        }
        if (deadline.hasExpired())
        {
            process.Kill(kKillWaitMs);
            error = QStringLiteral("LibreOffice Calc did not finish converting '%1' within %2 "
                                   "seconds.")
                        .arg(conversion.input, QString::number(conversion.timeoutMs / 1000.0));
            return false;
        }
    }
    // A converter the launcher left behind goes with it.
    KillCalcGroup(leader);
    const QString messages = CalcMessages(process);
    if (!process.NormalExit() || process.ExitCode() != 0)
    {
        error = WithMessages(QStringLiteral("LibreOffice Calc could not convert '%1' (exit code "
                                            "%2).")
                                 .arg(conversion.input, QString::number(process.ExitCode())),
                             messages);
        return false;
    }
    const QString written = QDir(QFileInfo(conversion.outputFolder).absoluteFilePath())
                                .filePath(input.completeBaseName() + '.' + extension);
    if (!QFileInfo(written).isFile())
    {
        error = WithMessages(
            QStringLiteral("LibreOffice Calc did not convert '%1'.").arg(conversion.input),
            messages);
        return false;
    }
    output = written;
    return true;
}

} // namespace shell
