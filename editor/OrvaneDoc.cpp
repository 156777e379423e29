#include "editor/OrvaneDoc.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "common/FileHelpers.h"
#include "editor/QryView.h"
#include "editor/QueryTitle.h"
#include "explorer/ConnectionCaption.h"
#include "platform/registry/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace
{
CMainFrame* MainFrame()
{
    CMainApp* app = GetMainApp();
    return app ? app->GetMainFrame() : nullptr;
}

void SetMainStatusText(const QString& text)
{
    if (CMainFrame* frame = MainFrame())
        frame->SetStatusText(text);
}

// The connection's part of the title: the short caption, with the DBMS
// name and version when the window's option asks for them.
QString TitleCaption(const CChildFrame* window)
{
    return FormatConnectionCaption(window, FALSE, window->m_bDisplayDbmsNameVersion);
}

// The name the state file keeps a connection's folder and files under.
QString StateFileCaption(const CChildFrame* window)
{
    return FormatConnectionCaption(window, TRUE, FALSE);
}

QString FileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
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

COrvaneDoc::~COrvaneDoc() = default;

CQryView* COrvaneDoc::GetQryView() const
{
    if (m_pChildFrame && m_pChildFrame->m_pQryView)
        return m_pChildFrame->m_pQryView;
    for (CView* view : GetViews())
        if (auto* editor = dynamic_cast<CQryView*>(view))
            return editor;
    return nullptr;
}

void COrvaneDoc::SetTitle(const QString& lpszTitle)
{
    if (!m_pChildFrame)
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
        excerpt = m_pChildFrame->m_strQueryText;
    else if (lpszTitle.contains(QStringLiteral(" - (New Query)")))
    {
        m_strTitleName = QueryTitleNameOf(lpszTitle);
        excerpt = QStringLiteral("New Query");
    }
    else
    {
        m_strTitleName = lpszTitle;
        if (CQryView* view = GetQryView())
        {
            CRichEditCtrl edit = view->GetRichEditCtrl();
            excerpt = edit.GetSelText();
            if (excerpt.isEmpty())
                excerpt = edit.GetWindowText();
        }
    }
    CDocument::SetTitle(
        ComposeQueryTitle(TitleCaption(m_pChildFrame), m_strTitleName, QueryTitleExcerpt(excerpt)));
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
}

BOOL COrvaneDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    if (CQryView* view = GetQryView())
        view->SetTextFromProgram(QString(), false);
    m_bTitleMarked = 0;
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
    SqlFileStatus current;
    if (lpszPathName == pDocument->GetPathName() && !bForce &&
        GetSqlFileStatus(lpszPathName, current) &&
        !HasSqlFileChanged(pDocument->m_fileStatus, current))
    {
        if (pDocument->m_pChildFrame && pDocument->GetQryView())
            pDocument->m_pChildFrame->SetActiveView(pDocument->GetQryView());
        return TRUE;
    }

    SetMainStatusText(QStringLiteral("Opening ") + lpszPathName + QStringLiteral("..."));
    QString text;
    QString error;
    bool bCrLf = false;
    const bool bRead = ReadSqlFile(lpszPathName, text, bCrLf, error);
    CQryView* view = pDocument->GetQryView();
    if (bRead && view)
    {
        view->SetTextFromProgram(text, false);
        pDocument->SetModifiedFlag(FALSE);
        pDocument->m_bCrLfFile = bCrLf;
        pDocument->RecordFile(lpszPathName);
    }
    SetMainStatusText(QString());
    if (!bRead)
        pDocument->ReportLoadFailure(error);
    return bRead && view ? TRUE : FALSE;
}

BOOL COrvaneDoc::OnSaveDocument(const QString& lpszPathName)
{
    CWaitCursor wait;
    CQryView* view = GetQryView();
    if (!view)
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
    QString error;
    if (!WriteSqlFile(lpszPathName, edit.GetWindowText(), m_bCrLfFile, error))
    {
        AfxMessageBox(error, MB_ICONERROR);
        return FALSE;
    }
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
    CChildFrame* window = m_pChildFrame;
    CMainApp* app = GetMainApp();
    if (!window || !app)
        return;
    const QString caption = StateFileCaption(window);
    if (window->m_pConnection && window->m_nConnectionState == 1 && !window->m_bDisconnected &&
        !window->IsDb2DsnWithoutAlias(window->m_strConnectionString))
        statefile::MakeFileConnectionEntry(app->m_state, path, caption,
                                           window->m_strConnStringNoPassword);
    statefile::RememberFileFolder(app->m_state, path, caption);
}

void COrvaneDoc::ReportLoadFailure(const QString& message)
{
    CMainApp* app = GetMainApp();
    if (app && app->m_bBatchLogOpen)
    {
        if (app->m_fileBatchLog.isOpen())
        {
            app->m_fileBatchLog.write(
                (QStringLiteral("[Exception(s)]\n") + message + QStringLiteral("\n\n")).toUtf8());
            app->m_fileBatchLog.flush();
        }
        CMainFrame* frame = MainFrame();
        if (frame && IsWindowAliveAndEnabled(frame))
            PostCloseOnce(frame);
        return;
    }
    AfxMessageBox(message, MB_ICONERROR);
}

BOOL COrvaneDoc::PromptSaveChanges()
{
    if (!IsModified())
        return TRUE;
    QString name = GetPathName();
    if (!name.isEmpty())
    {
        CMainApp* app = GetMainApp();
        const QString fileName = FileNameOf(name);
        if (app && name == app->GetProgramFolder() + QLatin1Char('/') + fileName)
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
    CMainApp* app = GetMainApp();
    if (m_pChildFrame && app)
    {
        const QString caption = StateFileCaption(m_pChildFrame);
        const QString folder = app->FindFolderLocation(MakeSafeFileName(caption), caption);
        if (!folder.isEmpty())
            return folder;
    }
    const QString initial = GetProfileString(QStringLiteral("General"),
                                             QStringLiteral("File Open Initial Dir"), QString());
    if (!initial.isEmpty() && QFileInfo(initial).isDir())
        return initial;
    return app ? app->GetDocumentsFolder() : QString();
}

QString COrvaneDoc::AskSaveAsPath(const QString& proposed) const
{
    const QString title = QStringLiteral("Save As");
    QFileDialog dialog(AfxGetSafeOwner(MainFrame()), title, proposed,
                       QStringLiteral("SQL Files (*.sql);;All Files (*)"));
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
    if (m_pChildFrame && m_pChildFrame->IsIconic())
        m_pChildFrame->MDIRestore();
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
    if (m_pChildFrame && m_pChildFrame->IsIconic())
        m_pChildFrame->MDIRestore();
    const QString title = GetTitle();
    SetBareTitle(title);
    if (!DoSave(QString(), TRUE))
        CDocument::SetTitle(title);
}

void COrvaneDoc::OnSaveAllQueries()
{
    CMainFrame* frame = MainFrame();
    if (!frame)
        return;
    try
    {
        const std::list<CChildFrame*> windows = frame->m_queryWindows;
        for (CChildFrame* window : windows)
        {
            auto* pDoc = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
            if (!pDoc)
                continue;
            if (!QFileInfo(pDoc->GetPathName()).isFile())
            {
                window->MDIActivate();
                window->show();
            }
            if (!pDoc->SaveToCurrentPath())
                return;
        }
    }
    catch (...)
    {
    }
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
