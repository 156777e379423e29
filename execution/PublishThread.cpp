#include "execution/PublishThread.h"

#include "common/ErrorText.h"
#include "execution/ExecutionMessages.h"
#include "execution/WorkerHost.h"
#include "execution/WorkerParams.h"
#include "platform/ado/Ado.h"
#include "platform/shell/DesktopOpen.h"
#include "results/ExcelPublish.h"
#include "results/ResultView.h"

#include <atomic>
#include <exception>
#include <new>
#include <set>
#include <system_error>

namespace
{
const QString kUnknownError = QString::fromLatin1(kUnknownErrorText);
// The longest text of an exception that is reported.
constexpr int kMaxExceptionText = 520;

std::atomic<bool> g_bThreadRefused{false};

// A failure of the publication, with the text the user is shown.
struct PublishFailure
{
    QString text;
};

void OpenWithDesktop(const QString& path)
{
    unsigned code = 0;
    if (!shell::OpenFileWithDesktop(path, code))
    {
        const QString text = GetErrorText(static_cast<std::int32_t>(code));
        throw PublishFailure{text.isEmpty() ? kUnknownError : text};
    }
}

void AppendSuccess(CWorkerHost& host, const QString& line)
{
    CWindowLock lock(host);
    COutputText& text = host.TextResults();
    if (!text.isEmpty())
        text += QStringLiteral("\n\n");
    text += line;
}

std::set<int> NumericColumns(CWorkerHost& host)
{
    CWindowLock lock(host);
    CResultView* view = host.GetResultView();
    return view ? view->m_excelNumericColumns : std::set<int>();
}
} // namespace

void PublishSavedResultsThreadProc(SaveWorkerParams* pParams, CWndHandle hWnd)
{
    ADODB::ThreadScope adoThread;
    SaveWorkerParams& params = *pParams;
    CWorkerHost& host = *params.m_pFrame;
    const SavedResultKind kind = ChooseSavedResultToPublish(params);
    WPARAM bError = 0;
    auto report = [&](const QString& text)
    {
        if (host.IsStopped())
            return;
        bError = 1;
        host.AppendBatchError(text.trimmed().isEmpty() ? kUnknownError : text);
    };
    try
    {
        switch (kind)
        {
        case SavedResultKind::XmlTable:
            OpenWithDesktop(params.m_strXmlFile);
            AppendSuccess(host, QStringLiteral("Published '") + params.m_strXmlFile +
                                    QStringLiteral("' successfully."));
            break;
        case SavedResultKind::HtmlPage:
            OpenWithDesktop(params.m_strHtmlFile);
            AppendSuccess(host, QStringLiteral("Published '") + params.m_strHtmlFile +
                                    QStringLiteral("' successfully."));
            break;
        case SavedResultKind::Workbook:
        {
            QString error;
            if (!PublishCsvInExcel(params.m_strExcelFile, params.m_bFieldNames,
                                   params.m_strQualifier, params.m_strDelimiter,
                                   NumericColumns(host), params.m_nFieldCount, error,
                                   [&host] { return host.IsStopped(); }))
                throw PublishFailure{error};
            QString line = QStringLiteral("Published '") + params.m_strExcelFile +
                           QStringLiteral(".xls' successfully.");
            const QString note = WorkbookLimitNote(params.m_strExcelFile, params.m_nLinesWritten,
                                                   params.m_nFieldCount, params.m_nLongTexts);
            if (!note.isEmpty())
                line += '\n' + note;
            AppendSuccess(host, line);
            break;
        }
        case SavedResultKind::None:
            break;
        }
    }
    catch (const PublishFailure& failure)
    {
        report(failure.text);
    }
    catch (const _com_error& e)
    {
        report(GetComErrorText(e));
    }
    catch (const std::bad_alloc&)
    {
        report(QStringLiteral("Memory exception occurred."));
    }
    catch (const std::exception& e)
    {
        report(QString::fromUtf8(e.what()).left(kMaxExceptionText));
    }
    catch (...)
    {
        report(GetErrorText(0));
    }
    host.WaitForCancelEnd();
    // What was published is forgotten, so the run's end does not publish
    // it again.
    switch (kind)
    {
    case SavedResultKind::XmlTable:
        params.m_strXmlFile.clear();
        break;
    case SavedResultKind::HtmlPage:
        params.m_strHtmlFile.clear();
        break;
    case SavedResultKind::Workbook:
    {
        params.m_strExcelFile.clear();
        params.m_nFieldCount = -1;
        CWindowLock lock(host);
        if (CResultView* view = host.GetResultView())
            view->m_excelNumericColumns.clear();
        break;
    }
    case SavedResultKind::None:
        break;
    }
    PostMessage(hWnd, UWM_SAVE_BATCH_DONE, bError, -1);
}

SavedResultKind ChooseSavedResultToPublish(const SaveWorkerParams& params)
{
    if (params.m_bXmlAsHtmlTable && !params.m_strXmlFile.isEmpty())
        return SavedResultKind::XmlTable;
    if (params.m_bOpenHtml && !params.m_strHtmlFile.isEmpty())
        return SavedResultKind::HtmlPage;
    if (params.m_bPublishToExcel && !params.m_strExcelFile.isEmpty())
        return SavedResultKind::Workbook;
    return SavedResultKind::None;
}

std::unique_ptr<std::jthread> StartPublishingThread(SaveWorkerParams* pParams, CWndHandle hWnd)
{
    if (g_bThreadRefused)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::make_unique<std::jthread>(PublishSavedResultsThreadProc, pParams, hWnd);
}

void SetPublishingThreadRefused(bool bRefused)
{
    g_bThreadRefused = bRefused;
}
