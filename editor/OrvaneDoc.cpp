#include "editor/OrvaneDoc.h"

#include "common/ConnectionCaption.h"
#include "common/DocumentText.h"
#include "common/FileHelpers.h"
#include "editor/EditorHost.h"
#include "editor/LongRunKeys.h"
#include "editor/QryView.h"
#include "editor/QueryTitle.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace
{
void SetMainStatusText(CEditorHost* host, const QString& text)
{
    if (host)
        host->ShowStatusText(text);
}

// The connection's part of the title: the short caption, with the DBMS
// name and version when the window's option asks for them.
QString TitleCaption(const CEditorHost& host)
{
    return FormatConnectionCaption(host.GetCaptionFacts(), FALSE, host.TitleShowsDbms());
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Watches a load: Esc in the editor's window asks it to stop, and a timer
// tells it to show how far it is. Asks are queued, so the load may end and
// drop this watch from inside them.
class CLoadWatch : public QObject
{
public:
    CLoadWatch(QWidget* window, std::function<void()> onEsc, std::function<void()> onTick)
        : m_window(window), m_onEsc(std::move(onEsc))
    {
        qApp->installEventFilter(this);
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, this, std::move(onTick));
        m_timer.start();
    }
    ~CLoadWatch() override { qApp->removeEventFilter(this); }
    CLoadWatch(const CLoadWatch&) = delete;
    CLoadWatch& operator=(const CLoadWatch&) = delete;

    // Stops watching; the object goes once the event loop comes round.
    void Drop()
    {
        qApp->removeEventFilter(this);
        m_timer.stop();
        m_bDropped = true;
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const LongRunKey key = ClassifyLongRunKey(watched, event, m_window, false);
        if (key == LongRunKey::Other)
            return false;
        if (key == LongRunKey::EscDown)
            QMetaObject::invokeMethod(
                this,
                [this]
                {
                    if (!m_bDropped)
                        m_onEsc();
                },
                Qt::QueuedConnection);
        event->accept();
        return true;
    }

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_onEsc;
    QTimer m_timer;
    bool m_bDropped = false;
};
} // namespace

COrvaneDoc::COrvaneDoc()
{
    ON_COMMAND(ID_FILE_SAVE, &COrvaneDoc::OnFileSave);
    ON_COMMAND(ID_FILE_SAVE_AS, &COrvaneDoc::OnFileSaveAs);
    ON_COMMAND(ID_SAVE_ALL_QUERIES, &COrvaneDoc::OnSaveAllQueries);
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &COrvaneDoc::OnUpdateFileSave);
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &COrvaneDoc::OnUpdateFileSave);
    ON_UPDATE_COMMAND_UI(ID_SAVE_ALL_QUERIES, &COrvaneDoc::OnUpdateSaveAllQueries);
}

COrvaneDoc::~COrvaneDoc()
{
    // The window goes: its reading thread ends before it, as the program
    // may end next.
    if (m_pLoader)
        m_pLoader->StopAndWait();
    CancelLoad(false);
}

CQryView* COrvaneDoc::GetQryView() const
{
    if (CQryView* view = m_pHost ? m_pHost->GetEditorView() : nullptr)
        return view;
    for (CView* view : GetViews())
        if (auto* editor = dynamic_cast<CQryView*>(view))
            return editor;
    return nullptr;
}

void COrvaneDoc::SetTitle(const QString& lpszTitle)
{
    if (!m_pHost)
    {
        m_strTitleName = lpszTitle;
        QString title = lpszTitle;
        title.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        CDocument::SetTitle(title.trimmed());
        return;
    }
    QString excerpt;
    if (lpszTitle.isEmpty())
        excerpt = m_pHost->GetQueryText();
    else if (lpszTitle.contains(QStringLiteral(" - (New Query)")))
    {
        m_strTitleName = QueryTitleNameOf(lpszTitle);
        excerpt = QStringLiteral("New Query");
    }
    else
    {
        m_strTitleName = lpszTitle;
        excerpt = EditorExcerptText();
    }
    CDocument::SetTitle(
        ComposeQueryTitle(TitleCaption(*m_pHost), m_strTitleName, QueryTitleExcerpt(excerpt)));
}

QString COrvaneDoc::EditorExcerptText() const
{
    if (m_bHoldsText)
        return m_heldText.left(16);
    CQryView* view = GetQryView();
    if (!view)
        return QString();
    CRichEditCtrl edit = view->GetRichEditCtrl();
    // The excerpt keeps 15 characters; the 16th tells it was longer. Only
    // those are read: the title is made again on every change, also while a
    // long selection is being cut away.
    long nStart = 0;
    long nEnd = 0;
    edit.GetSel(nStart, nEnd);
    if (nEnd > nStart)
        return edit.GetTextRange(nStart, std::min(nEnd, nStart + 16));
    return edit.GetTextRange(0, std::min(16L, edit.GetTextLength()));
}

void COrvaneDoc::RefreshTitleExcerpt()
{
    // The bare name of a save or close under way stays as it is.
    if (!m_pHost || !GetTitle().endsWith(QLatin1Char(')')))
        return;
    const QString title = ComposeQueryTitle(TitleCaption(*m_pHost), m_strTitleName,
                                            QueryTitleExcerpt(EditorExcerptText()));
    if (title != GetTitle())
        CDocument::SetTitle(title);
}

void COrvaneDoc::SetModifiedFlag(BOOL bModified)
{
    CDocument::SetModifiedFlag(bModified);
    if (bModified && !m_bTitleMarked)
    {
        // The name is taken as it stands (bare while a save runs), so the
        // marker never doubles.
        QString name = GetTitle();
        if (m_pHost)
        {
            SetBareTitle(name);
            name = GetTitle();
        }
        SetTitle(name + QLatin1Char('*'));
        m_bTitleMarked = 1;
    }
    else if (!bModified && m_bTitleMarked)
    {
        m_bTitleMarked = 0;
        QString name = m_strTitleName;
        if (name.endsWith(QLatin1Char('*')))
            name.chop(1);
        // A save or close under way shows the bare name; it stays bare.
        if (m_pHost && !GetTitle().endsWith(QLatin1Char(')')))
        {
            m_strTitleName = name;
            CDocument::SetTitle(name);
        }
        else
            SetTitle(name);
    }
}

void COrvaneDoc::SetBareTitle(const QString& /*lpszTitle*/)
{
    QString bare = m_strTitleName;
    if (m_bTitleMarked && bare.contains(QLatin1Char('*')))
        bare.truncate(bare.lastIndexOf(QLatin1Char('*')));
    while (bare.endsWith(QLatin1Char(' ')))
        bare.chop(1);
    m_strTitle = bare;
}

void COrvaneDoc::SetPathName(const QString& lpszPathName, BOOL bAddToMRU)
{
    CDocument::SetPathName(lpszPathName, bAddToMRU);
    if (m_pHost && bAddToMRU && !lpszPathName.isEmpty())
        m_pHost->AddToRecentFiles(lpszPathName);
}

BOOL COrvaneDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    DropHeldText();
    if (CQryView* view = GetQryView())
        view->SetTextFromProgram(QString(), false);
    m_bTitleMarked = 0;
    m_encoding = SqlFileEncoding::Utf8;
    return TRUE;
}

BOOL COrvaneDoc::OnOpenDocument(const QString& lpszPathName)
{
    return LoadFile(lpszPathName, this, FALSE);
}

BOOL COrvaneDoc::LoadFile(const QString& lpszPathName, COrvaneDoc* pDocument, BOOL bForce)
{
    if (!pDocument || lpszPathName.isEmpty())
        return FALSE;
    CWaitCursor wait;
    if (!bForce && pDocument->IsLoading() && pDocument->m_strLoadingPath == lpszPathName)
        return TRUE;
    SqlFileStatus current;
    if (lpszPathName == pDocument->GetPathName() && !bForce && !pDocument->IsLoading() &&
        GetSqlFileStatus(lpszPathName, current) &&
        !HasSqlFileChanged(pDocument->m_fileStatus, current))
    {
        if (pDocument->m_pHost && pDocument->GetQryView())
            pDocument->m_pHost->SetActivePane(pDocument->GetQryView());
        return TRUE;
    }

    SetMainStatusText(pDocument->m_pHost,
                      QStringLiteral("Opening ") + lpszPathName + QStringLiteral("..."));
    CQryView* view = pDocument->GetQryView();
    const bool bExists = GetSqlFileStatus(lpszPathName, current);
    if (view && bExists && current.m_size >= kSlicedLoadBytes && current.m_size < kMaxSqlFileSize)
    {
        // The status text stays until the whole text is in.
        pDocument->StartSlicedLoad(lpszPathName, view);
        return TRUE;
    }
    pDocument->CancelLoad();
    QString text;
    QString error;
    bool bCrLf = false;
    int nMixedLine = 0;
    bool bUtf16 = false;
    SqlFileEncoding encoding = SqlFileEncoding::Utf8;
    bool bRead = ReadSqlFile(lpszPathName, text, bCrLf, error, &nMixedLine, &bUtf16, &encoding);
    if (bRead && nMixedLine > 0 &&
        !pDocument->AcceptMixedEncoding(lpszPathName, nMixedLine, bUtf16))
    {
        SetMainStatusText(pDocument->m_pHost, QString());
        return FALSE;
    }
    if (bRead && view)
    {
        if (CQryView::NobodySees())
            pDocument->HoldText(std::move(text));
        else
        {
            pDocument->DropHeldText();
            view->SetTextFromProgram(text, false);
        }
        pDocument->SetModifiedFlag(FALSE);
        pDocument->m_bCrLfFile = bCrLf;
        pDocument->m_encoding = encoding;
        pDocument->RecordFile(lpszPathName);
    }
    SetMainStatusText(pDocument->m_pHost, QString());
    if (!bRead)
        pDocument->ReportLoadFailure(error);
    return bRead && view ? TRUE : FALSE;
}

void COrvaneDoc::HoldText(QString text)
{
    // The editor keeps nothing of an earlier text.
    if (CQryView* view = GetQryView(); view && !view->document()->isEmpty())
        view->SetTextFromProgram(QString(), false);
    MakeDocumentPlainText(text);
    // Past the excerpt a title shows (15 characters and one that tells
    // there are more), the text's end is never seen whole.
    constexpr qsizetype kExcerptChars = 16;
    qsizetype nEnd = text.size();
    while (nEnd > 0 && text.at(nEnd - 1).isSpace())
        --nEnd;
    if (nEnd >= kExcerptChars)
        text.truncate(nEnd);
    m_heldText = std::move(text);
    m_bHoldsText = true;
}

void COrvaneDoc::DropHeldText()
{
    m_heldText = QString();
    m_bHoldsText = false;
}

void COrvaneDoc::StartSlicedLoad(const QString& path, CQryView* view)
{
    CancelLoad();
    m_strLoadingPath = path;
    m_strPathBeforeLoad = GetPathName();
    m_pLoadingView = view;
    m_bLoadFailed = false;
    m_bCrLfBeforeLoad = m_bCrLfFile;
    m_encodingBeforeLoad = m_encoding;
    // The editor keeps its text, untouchable, until the file has been read.
    view->BeginTextLoad();
    WatchLoad(view);
    m_pLoader = std::make_unique<CSqlFileLoader>();
    m_pLoader->Start(path,
                     [this](CSqlFileLoader::Result result) { OnFileRead(std::move(result)); });
}

void COrvaneDoc::OnFileRead(CSqlFileLoader::Result result)
{
    CQryView* view = m_pLoadingView;
    if (result.bRead && view && result.nMixedLine > 0 &&
        !AcceptMixedEncoding(m_strLoadingPath, result.nMixedLine, result.bUtf16))
    {
        // Refused: handled as a failed load, already reported.
        result.bRead = false;
        result.error.clear();
    }
    if (!result.bRead || !view)
    {
        EndLoadWatch();
        m_bLoadFailed = true;
        if (view)
            view->EndTextLoad(false);
        // The caller may have taken the path already; a later save must not
        // write the old text over the file that failed to load.
        if (GetPathName() == m_strLoadingPath)
            m_strPathName = m_strPathBeforeLoad;
        m_strLoadingPath.clear();
        SetMainStatusText(m_pHost, QString());
        if (!result.error.isEmpty())
            ReportLoadFailure(result.error);
        return;
    }
    m_bCrLfFile = result.bCrLf;
    m_encoding = result.encoding;
    if (CQryView::NobodySees())
    {
        HoldText(std::move(result.text));
        EndSlicedLoad(true);
        return;
    }
    DropHeldText();
    view->EmptyTextForLoad();
    CRichEditCtrl edit = view->GetRichEditCtrl();
    edit.SetAppendDoneHandler([this](bool bComplete) { EndSlicedLoad(bComplete); });
    edit.AppendTextInSlices(result.text, false, 0, result.nPositions, result.nLineEnds);
}

void COrvaneDoc::EndSlicedLoad(bool bComplete)
{
    EndLoadWatch();
    const QString path = m_strLoadingPath;
    m_strLoadingPath.clear();
    if (CQryView* view = m_pLoadingView)
        view->EndTextLoad(bComplete);
    SetMainStatusText(m_pHost, QString());
    if (bComplete)
    {
        SetModifiedFlag(FALSE);
        RecordFile(path);
        return;
    }
    // Something else replaced the text halfway: it is no longer the file's.
    m_bLoadFailed = true;
    if (GetPathName() == path)
        m_strPathName = m_strPathBeforeLoad;
    SetModifiedFlag(TRUE);
}

BOOL COrvaneDoc::FinishLoading()
{
    if (!IsLoading())
        return TRUE;
    CWaitCursor wait;
    if (m_pLoader)
        m_pLoader->Wait();
    if (IsLoading() && m_pLoadingView)
        m_pLoadingView->GetRichEditCtrl().FinishAppend();
    return !IsLoading() && !m_bLoadFailed ? TRUE : FALSE;
}

void COrvaneDoc::CancelLoad(bool bRestore)
{
    // The thread stops and its result is dropped with the loader.
    m_pLoader.reset();
    EndLoadWatch();
    if (!IsLoading())
        return;
    m_strLoadingPath.clear();
    if (CQryView* view = m_pLoadingView)
    {
        CRichEditCtrl edit = view->GetRichEditCtrl();
        edit.SetAppendDoneHandler(nullptr);
        if (bRestore)
            view->RestoreTextBeforeLoad();
        view->EndTextLoad(false);
    }
}

void COrvaneDoc::StopLoadOnEsc()
{
    if (!IsLoading())
        return;
    const QString path = m_strLoadingPath;
    CancelLoad(true);
    // The document is the one from before: its file, line ends and state.
    m_bCrLfFile = m_bCrLfBeforeLoad;
    m_encoding = m_encodingBeforeLoad;
    if (GetPathName() == path)
        m_strPathName = m_strPathBeforeLoad;
    if (CQryView* view = m_pLoadingView)
        SetModifiedFlag(view->document()->isModified() ? TRUE : FALSE);
    SetMainStatusText(m_pHost, QString());
}

void COrvaneDoc::WatchLoad(CQryView* view)
{
    EndLoadWatch();
    const QPointer<CQryView> watched(view);
    m_pLoadWatch = new CLoadWatch(
        view->window(), [this] { StopLoadOnEsc(); },
        [this, watched]
        {
            if (!watched || !IsLoading())
                return;
            CRichEditCtrl edit = watched->GetRichEditCtrl();
            const long nFinal = edit.GetFinalTextLength();
            if (!edit.IsAppendPending() || nFinal <= 0)
                return;
            const long nPercent = std::min(99L, 100L * edit.GetTextLength() / nFinal);
            SetMainStatusText(m_pHost, QStringLiteral("Opening %1... %2% (Esc stops)")
                                           .arg(m_strLoadingPath, QString::number(nPercent)));
        });
}

void COrvaneDoc::EndLoadWatch()
{
    if (auto* watch = static_cast<CLoadWatch*>(std::exchange(m_pLoadWatch, nullptr)))
        watch->Drop();
}

namespace
{
// A text this long (characters) is read a slice each turn of the event loop
// and encoded and written on a thread of its own, while the window goes on
// painting; input waits until the file is written, so nothing changes the
// text or closes the window meanwhile.
constexpr long kSaveInSlicesChars = 256 * 1024;
constexpr long kSaveReadSlice = 1L << 20;
// How often the window looks whether the writer has ended.
constexpr int kWriterPollMs = 5;

bool SaveEditorText(CRichEditCtrl& edit, const QString& path, bool bCrLf, SqlFileEncoding encoding,
                    QString& error)
{
    const long nLength = edit.GetTextLength();
    if (nLength <= kSaveInSlicesChars)
        return WriteSqlFile(path, edit.GetWindowText(), bCrLf, error, encoding);
    QString text;
    text.reserve(nLength);
    long nRead = 0;
    bool bWritten = false;
    QString threadError;
    // The writer is a standard thread and tells its end through an atomic
    // flag the timer looks at: hand-overs the thread checker can see, where
    // Qt's own queue and QThread's wait are not.
    std::thread writer;
    std::atomic<bool> bWriterDone{false};
    QEventLoop loop;
    QTimer reader;
    reader.setInterval(0);
    QObject::connect(&reader, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (writer.joinable())
                         {
                             if (bWriterDone.load())
                                 loop.quit();
                             return;
                         }
                         // Positions: the cuts of long lines take some that
                         // the text read back does not hold.
                         const long nFrom = nRead;
                         const long nTo = std::min(nFrom + kSaveReadSlice, nLength);
                         nRead = nTo;
                         text += edit.GetTextRange(nFrom, nTo);
                         if (nTo < nLength)
                             return;
                         reader.setInterval(kWriterPollMs);
                         writer = std::thread(
                             [&]
                             {
                                 bWritten = WriteSqlFile(path, text, bCrLf, threadError, encoding);
                                 bWriterDone.store(true);
                             });
                     });
    reader.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (writer.joinable())
        writer.join();
    error = threadError;
    return bWritten;
}
} // namespace

BOOL COrvaneDoc::OnSaveDocument(const QString& lpszPathName)
{
    CWaitCursor wait;
    CQryView* view = GetQryView();
    if (!view || !FinishLoading())
        return FALSE;
    CRichEditCtrl edit = view->GetRichEditCtrl();
    if (GetProfileInt(QStringLiteral("Options\\Editor"), QStringLiteral("Save Tabs As Spaces"),
                      0) != 0)
    {
        const QString text = edit.GetWindowText();
        if (text.contains(QLatin1Char('\t')))
        {
            long nStart = 0;
            long nEnd = 0;
            edit.GetSel(nStart, nEnd);
            edit.HideSelection(true);
            view->SetTextFromProgram(TabsToSpaces(text, view->m_nTabSize), true);
            edit.SetSel(nStart, nStart);
            edit.HideSelection(false);
        }
    }
    // A file read as Latin-1 is written so again, unless its text now holds
    // a character Latin-1 cannot hold: then it is said before the file
    // changes its encoding.
    SqlFileEncoding encoding = m_encoding;
    if (encoding == SqlFileEncoding::Latin1 && !CanEncodeSqlText(edit.GetWindowText(), encoding))
    {
        if (AfxMessageBox(SqlFileLatin1ToUtf8Text(lpszPathName),
                          MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
            return FALSE;
        encoding = SqlFileEncoding::Utf8;
    }
    QString error;
    if (!SaveEditorText(edit, lpszPathName, m_bCrLfFile, encoding, error))
    {
        AfxMessageBox(error, MB_ICONERROR);
        return FALSE;
    }
    m_encoding = encoding;
    edit.SetModify(false);
    SetModifiedFlag(FALSE);
    RecordFile(lpszPathName);
    return TRUE;
}

void COrvaneDoc::RecordFile(const QString& path)
{
    GetSqlFileStatus(path, m_fileStatus);
    SetTitle(FileNameOf(path));
    m_bTitleMarked = 0;
    if (m_pHost)
        m_pHost->RememberFile(path);
}

void COrvaneDoc::ReportLoadFailure(const QString& message)
{
    if (m_pHost && m_pHost->ReportToBatchLog(message))
        return;
    AfxMessageBox(message, MB_ICONERROR);
}

bool COrvaneDoc::AcceptMixedEncoding(const QString& path, int nLine, bool bUtf16)
{
    // A run nobody reads along with must not send characters guessed from
    // bytes: it fails before anything of the file is sent.
    if (m_pHost && m_pHost->IsCommandLineRun())
    {
        ReportLoadFailure(MixedEncodingRefusalText(path, nLine, bUtf16));
        return false;
    }
    AfxMessageBox(MixedEncodingWarningText(path, nLine, bUtf16), MB_ICONWARNING);
    return true;
}

BOOL COrvaneDoc::PromptSaveChanges()
{
    // The question comes exactly when the title shows "*".
    if (!IsModified() && !m_bTitleMarked)
        return TRUE;
    QString name = GetPathName();
    if (!name.isEmpty())
    {
        const QString fileName = FileNameOf(name);
        const QString programFolder = m_pHost ? m_pHost->GetProgramFolder() : QString();
        if (!programFolder.isEmpty() && name == programFolder + QLatin1Char('/') + fileName)
            name = fileName;
        else if (name.size() > 115)
        {
            QString shortName;
            if (GetShortFolderPath(name, shortName, true))
                name = shortName;
        }
    }
    else
        name = GetTitle().isEmpty() ? QStringLiteral("Untitled") : GetTitle();
    const int answer = AfxMessageBox(QStringLiteral("Save changes to:\n'%1'?").arg(name),
                                     MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return FALSE;
    if (answer == IDYES)
        return DoSave(GetPathName(), TRUE);
    return TRUE;
}

BOOL COrvaneDoc::SaveModified()
{
    const QString title = GetTitle();
    SetBareTitle(title);
    if (PromptSaveChanges())
        return TRUE;
    CDocument::SetTitle(title);
    return FALSE;
}

BOOL COrvaneDoc::CanCloseFrame(CFrameWnd* /*pFrame*/)
{
    return SaveModified();
}

QString COrvaneDoc::GetFileDialogFolder() const
{
    if (m_pHost)
    {
        const QString folder = m_pHost->GetConnectionFileFolder();
        if (!folder.isEmpty())
            return folder;
    }
    const QString initial = GetProfileString(QStringLiteral("General"),
                                             QStringLiteral("File Open Initial Dir"), QString());
    if (!initial.isEmpty() && QFileInfo(initial).isDir())
        return initial;
    return m_pHost ? m_pHost->GetDocumentsFolder() : QString();
}

QString COrvaneDoc::AskSaveAsPath(const QString& proposed) const
{
    const QString title = QStringLiteral("Save As");
    QFileDialog dialog(AfxGetSafeOwner(m_pHost ? m_pHost->GetDialogOwner() : nullptr), title,
                       proposed, QStringLiteral("SQL Files (*.sql);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposed);
    const int answer = ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title);
    return answer == IDOK ? dialog.selectedFiles().value(0) : QString();
}

BOOL COrvaneDoc::DoSave(const QString& lpszPathName, BOOL bReplace)
{
    QString name = lpszPathName;
    if (name.isEmpty())
    {
        name = GetPathName();
        if (name.isEmpty())
        {
            QString base = GetTitle();
            const qsizetype cut =
                base.indexOf(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")));
            if (cut >= 0)
                base.truncate(cut);
            name = base + QStringLiteral(".sql");
        }
        if (!name.contains(QLatin1Char('/')))
            name = GetFileDialogFolder() + QLatin1Char('/') + name;
        name = AskSaveAsPath(name);
        if (name.isEmpty())
            return FALSE;
    }
    CWaitCursor wait;
    // The file is replaced only once the new text is written whole, so a
    // failure leaves nothing to clean up.
    if (!OnSaveDocument(name))
        return FALSE;
    if (bReplace)
        SetPathName(name, TRUE);
    return TRUE;
}

BOOL COrvaneDoc::SaveToCurrentPath()
{
    CWaitCursor wait;
    if (m_pHost)
        m_pHost->RestoreIfMinimized();
    const QString title = GetTitle();
    SetBareTitle(title);
    if (DoSave(GetPathName(), TRUE))
        return TRUE;
    CDocument::SetTitle(title);
    return FALSE;
}

void COrvaneDoc::OnFileSave()
{
    SaveToCurrentPath();
}

void COrvaneDoc::OnFileSaveAs()
{
    CWaitCursor wait;
    if (m_pHost)
        m_pHost->RestoreIfMinimized();
    const QString title = GetTitle();
    SetBareTitle(title);
    if (!DoSave(QString(), TRUE))
        CDocument::SetTitle(title);
}

void COrvaneDoc::OnSaveAllQueries()
{
    if (m_pHost)
        m_pHost->SaveAllQueries();
}

void COrvaneDoc::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void COrvaneDoc::OnUpdateSaveAllQueries(CCmdUI* pCmdUI)
{
    CQryView* view = GetQryView();
    pCmdUI->Enable(view && view->hasFocus());
}
