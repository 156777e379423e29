// The command line of a start: the dispatch between batch mode, the shell's
// open of a lone file and the usage text; the usage text itself; the
// shell's open command handed over by a later start; and the answers an
// unattended run gives in place of the dialogs nobody can see, and the
// failed windows' records it writes to standard error.
#include "app/MainApp.h"
#include "app/SingleInstance.h"

#include "app/BatchCommandLineInfo.h"
#include "app/MainFrame.h"
#include "common/ErrorText.h"
#include "common/RegularFiles.h"
#include "dialogs/OVTaskDialog.h"
#include "platform/ui/WaitCursor.h"

#include <QApplication>
#include <QFileInfo>

QString HandledExceptionText()
{
    QString text;
    try
    {
        throw;
    }
    catch (const _com_error& error)
    {
        text = GetComErrorText(error);
    }
    catch (const std::exception& error)
    {
        text = QString::fromUtf8(error.what()).trimmed();
    }
    catch (...)
    {
        text = GetLastErrorText();
    }
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

namespace
{
// The main window as a shell open shows it, when it is not shown yet.
void ShowMainWindow(CMainFrame* frame)
{
    if (frame && !frame->isVisible())
        frame->RestoreWindowPlacement(SW_SHOWNORMAL);
}
} // namespace

BOOL CMainApp::ProcessCommandLine(const QStringList& arguments)
{
    CWaitCursor wait;
    try
    {
        CBatchCommandLineInfo info;
        info.ParseCommandLine(arguments);
        const QString misuse = info.CheckSwitchUse();
        if (!misuse.isEmpty())
        {
            RefuseCommandLine(misuse);
            return FALSE;
        }
        if (info.IsBatchSwitchPresent())
            return RunBatchMode(info);
        if (info.m_nShellCommand == CBatchCommandLineInfo::FileOpen)
        {
            ShowMainWindow(GetMainFrame());
            OpenDocumentFile(QFileInfo(info.m_strFileName).absoluteFilePath());
            return TRUE;
        }
        RefuseCommandLine(QString());
        return FALSE;
    }
    catch (...)
    {
        const QString text = HandledExceptionText();
        try
        {
            ShowMainWindow(GetMainFrame());
        }
        catch (...)
        {
        }
        if (m_bBatchLogOpen)
            NoteBatchFailure(text);
        else
            AfxMessageBox(text, MB_ICONERROR);
        return TRUE;
    }
}

void CMainApp::RefuseCommandLine(const QString& prefix)
{
    m_nExitStatus = 2;
    // Unattended, the dialog's answer writes the text there itself.
    if (!m_bUnattended)
        WriteToStandardError(prefix + CommandLineUsageText());
    ShowCommandLineUsage(prefix);
}

void CMainApp::RefuseBatchSwitch(const QString& text, UINT icon)
{
    m_nExitStatus = 2;
    if (!m_bUnattended)
        WriteToStandardError(text);
    AfxMessageBox(text, icon);
}

void CMainApp::NoteBatchFailure(const QString& text)
{
    // 3 (work rolled back) is outranked by a failure, 2 (refused) is not.
    if (m_nExitStatus == 0 || m_nExitStatus == 3)
        m_nExitStatus = 1;
    if (text.isEmpty())
        return;
    // Whoever started the run reads why it failed there, with or without a log.
    WriteToStandardError(text);
    WriteBatchLog(QStringLiteral("[Exception(s)]\n") + text + QStringLiteral("\n\n"));
}

void CMainApp::NoteBatchRunFailure(const QString& file, const QString& status,
                                   const QString& output)
{
    NoteBatchFailure();
    // Whoever started the run reads the record there: always when nobody
    // watches, and beside the log when one is written.
    if (!m_bUnattended && !m_bBatchLogOpen)
        return;
    QString text = QLatin1Char('[') + file + QStringLiteral("]\n") + status;
    if (!output.isEmpty())
        text += QStringLiteral("\n\n") + output;
    // Error batches hold their line ends as CR; standard error gets LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    WriteToStandardError(text);
}

int CMainApp::AnswerUnattended(const QString& text, UINT type)
{
    if ((type & MB_ICONMASK) == MB_ICONERROR)
        NoteBatchFailure(text);
    else
    {
        WriteToStandardError(text);
        WriteBatchLog(QStringLiteral("[Exception(s)]\n") + text + QStringLiteral("\n\n"));
    }
    // The Cancel of a question nobody saw counts as No: pending work nobody
    // confirmed is neither committed nor kept, and the close that asked goes
    // on, so the run still ends.
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

BOOL CMainApp::OnDDECommand(const QString& command)
{
    try
    {
        if (!CSingleInstance::IsOpenCommand(command))
        {
            ShowCommandLineUsage(QStringLiteral("An unsupported DDE command received.\n\n"));
            return FALSE;
        }
        QString file;
        if (!CSingleInstance::ParseOpenCommand(command, file))
            return FALSE;
        if (CMainFrame* frame = GetMainFrame())
        {
            if (frame->isMinimized())
                frame->showNormal();
            else
                frame->show();
            frame->raise();
            frame->activateWindow();
        }
        // Opening a named pipe or device would wait for its writer, and
        // "not found" would be untrue: say what it is.
        if (const QString kind = NotRegularFileKind(file); !kind.isEmpty())
        {
            AfxMessageBox(QStringLiteral("'%1'\nCannot open file. The file is %2, not a regular "
                                         "file.")
                              .arg(file, kind),
                          MB_ICONERROR);
            return FALSE;
        }
        OpenFileFromShell(file);
        return TRUE;
    }
    catch (const std::exception& error)
    {
        const QString text = QString::fromUtf8(error.what());
        AfxMessageBox(text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text, MB_ICONERROR);
        return TRUE;
    }
    catch (...)
    {
        AfxMessageBox(QString::fromLatin1(kUnknownErrorText), MB_ICONERROR);
        return TRUE;
    }
}

QString CommandLineUsageText()
{
    QString usage = QStringLiteral(
        "Usage: OVADO61\n\t[-c <data link file name or ADO connection string>]\n\t[-f <file list "
        "to load separated by pipe (|)>]\n\t[-e <file list to load and execute separated by pipe "
        "(|)>]\n\t[-i <input file>]\n\t[-o <output file>]\n\t[-k <qualifier>]\n\t[-d "
        "<delimiter>]\n\t[-nf <no field names flag>\n\t[-q <auto-publish flag>]\n\t[-g <log "
        "file>]\n\t[-t <batch start date and time flag>]\n\nSupported combinations:\n\t-c "
        "-f\n\t-c -e -g [optional] -t [optional]*\n\t-c -i -o -k [optional] -d [optional] -nf "
        "[optional] -q [optional] -g [optional] -t [optional]*\n\n*Application runs in minimized "
        "state and exits after the query execution, if: 1. The autocommit transaction mode is on; "
        "2. There are no errors or if -g <log file> is present; 3. The contents of the loaded "
        "file(s) is/are not modified; and 4. The application maintains the minimized "
        "state.\n\nNote: 1. When -nf <no field names flag> is present, field names will not be "
        "exported (CSV and text data only); 2. When -q <auto-publish flag> is present, the "
        "resulting CSV or HTML/XML data will be published in Excel or in a browser, respectively, "
        "if there are no errors; 3. When -t <batch start date and time flag> is present, batch "
        "start date and time values will be appended to the output and log file names.");
    usage.replace('\t', QStringLiteral("            "));
    return usage;
}

void ShowCommandLineUsage(const QString& prefix)
{
    const QString text = prefix + CommandLineUsageText();
    CMainApp* app = GetMainApp();
    if (!app || !app->IsTaskDialogAvailable())
    {
        AfxMessageBox(text + QStringLiteral("\n\nMore information can be found in the Readme.htm."),
                      MB_ICONINFORMATION);
        return;
    }
    const QString link = QStringLiteral("<a href=\"file://%1/readme.htm#CmdLineOptsUsage\">"
                                        "Command Line Options and Usage</a>")
                             .arg(app->GetProgramFolder());
    COVTaskDialog dialog(text + QStringLiteral("\n\nSee also ") + link + QStringLiteral("."),
                         QString(), QString::fromLatin1(kProductTitle), TDCBF_OK_BUTTON, QString());
    dialog.SetMainIcon(TD_INFORMATION_ICON);
    dialog.SetDialogWidth(322);
    dialog.DoModal(QApplication::activeWindow());
}
