// Printing of the SQL text: the whole text with the file's path (or the
// window's title) as heading and, where the editor's face is "Consolas",
// a footer of date, time and page number; or only the selection, bare.
#include "editor/QryView.h"

#include "common/PrinterCheck.h"
#include "editor/EditorHost.h"
#include "editor/OrvaneDoc.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Print.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QTextCursor>

namespace
{
const QString kPleaseWait = QStringLiteral("Please wait...");
} // namespace

void CQryView::RegisterPrintCommands()
{
    ON_COMMAND(ID_FILE_PRINT, &CQryView::OnFilePrint);
    ON_COMMAND(ID_FILE_PRINT_DIRECT, &CQryView::OnFilePrintDirect);
    ON_COMMAND(ID_FILE_PRINT_PREVIEW, &CQryView::OnFilePrintPreview);
    ON_UPDATE_COMMAND_UI(ID_FILE_PRINT_PREVIEW, &CQryView::OnUpdateFilePrintPreview);
}

void CQryView::OnUpdateFilePrintPreview(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    // The flag is 1 only while PrintOrPreview runs a preview job, so the command shows a check
    // mark for that time.
    pCmdUI->SetCheck(m_bPreviewing);
}

void CQryView::RunPrintJob(bool bPreview)
{
    CRichEditPrintJob job(*document());
    const QTextCursor selection = textCursor();
    // With nothing selected, both ends are the caret's position.
    job.m_nSelStart = selection.selectionStart();
    job.m_nSelEnd = selection.selectionEnd();
    if (m_pOrvaneDoc && !m_pOrvaneDoc->GetPathName().isEmpty())
    {
        // A long path is cut in the middle, so its start and the file name at its end stay
        // readable; a title is cut at its end.
        job.m_strHeader = m_pOrvaneDoc->GetPathName();
        job.m_headerElide = Qt::ElideMiddle;
    }
    else
    {
        job.m_strHeader = m_pOrvaneDoc ? m_pOrvaneDoc->GetTitle() : QString();
        job.m_headerElide = Qt::ElideRight;
    }
    // The face's case does not matter; without a host there is no footer.
    job.m_bFooter = m_pHost && m_pHost->GetFixedFontFace().compare(QStringLiteral("Consolas"),
                                                                   Qt::CaseInsensitive) == 0;
    CPrintInfo info;
    info.m_bDirect = m_bPrintDirect != 0;
    if (m_pHost)
        info.m_showStatus = [this](const QString& text) { m_pHost->ShowStatusText(text); };
    // The text is trimmed first, so a selection of nothing but blanks and line breaks is not
    // offered.
    info.m_bOfferSelection =
        selection.hasSelection() && !selection.selectedText().trimmed().isEmpty();
    // The result of a preview is not looked at. A print that returns false brings up a message
    // only if it left an error text.
    if (bPreview)
        ui::DoPrintPreview(job, info, this);
    else if (!ui::DoPrint(job, info, this) && !info.m_strError.isEmpty())
        AfxMessageBox(info.m_strError, MB_ICONERROR);
}

bool CQryView::CanStartPrinting()
{
    if (m_pHost)
    {
        CWaitCursor wait;
        m_pHost->RestoreIfMinimized();
    }
    return CheckPrinterInstalled();
}

// Shared path of all three commands. If CanStartPrinting refuses, it returns before the status
// text, the preview mode or the flag has been touched.
void CQryView::PrintOrPreview(bool bPreview)
{
    if (!CanStartPrinting())
        return;
    CWaitCursor wait;
    if (m_pHost)
    {
        m_pHost->ShowStatusText(kPleaseWait);
        if (bPreview)
            m_pHost->SetPreviewMode(true);
    }
    m_bPreviewing = bPreview ? 1 : 0;
    try
    {
        RunPrintJob(bPreview);
    }
    catch (...) // a print that failed has printed nothing more; the text is untouched
    {
    }
    // An exception ends in the handler above, so the flag, the preview mode and the status text
    // are reset after a failed job too.
    m_bPreviewing = 0;
    if (m_pHost)
    {
        if (bPreview)
            m_pHost->SetPreviewMode(false);
        m_pHost->ShowStatusText(QString());
    }
}

void CQryView::OnFilePrint()
{
    PrintOrPreview(false);
}

void CQryView::OnFilePrintDirect()
{
    // RunPrintJob reads this flag while OnFilePrint is still running, so it has to be set before
    // the call and cleared after it; otherwise the next ordinary print would go direct as well.
    m_bPrintDirect = 1;
    OnFilePrint();
    m_bPrintDirect = 0;
}

void CQryView::OnFilePrintPreview()
{
    PrintOrPreview(true);
}
