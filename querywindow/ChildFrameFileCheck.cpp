// When a query window comes to the front, the SQL file it shows may have
// been changed by another program: the user is asked once per change
// whether to reload it. UI thread only.
#include "querywindow/ChildFrame.h"

#include "editor/OrvaneDoc.h"
#include "editor/QryView.h"
#include "editor/SqlFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"

#include <QTextCursor>

void CChildFrame::CheckFileChangedOutside()
{
    // The question itself moves the activation; it is not asked twice.
    if (m_bCheckingFile || m_bDestroying || !m_pQryView)
        return;
    COrvaneDoc* pDoc = m_pQryView->GetDocument();
    if (!pDoc || pDoc->GetPathName().isEmpty() || pDoc->IsLoading())
        return;
    const QString path = pDoc->GetPathName();
    SqlFileStatus current;
    if (!GetSqlFileStatus(path, current) || !HasSqlFileChanged(pDoc->m_fileStatus, current))
        return;
    m_bCheckingFile = 1;
    setEnabled(false);
    try
    {
        const QString text =
            (pDoc->IsModified()
                 ? QStringLiteral("'%1'\nThis file has been modified outside of this window. Do "
                                  "you want to reload it and lose the changes made in this window?")
                 : QStringLiteral("'%1'\nThis file has been modified outside of this window. Do "
                                  "you want to reload it?"))
                .arg(path);
        bool bRemember = true;
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES && m_pQryView)
        {
            const QTextCursor before = m_pQryView->textCursor();
            const int nAnchor = before.anchor();
            const int nPos = before.position();
            bRemember = COrvaneDoc::LoadFile(path, pDoc, TRUE) != FALSE;
            if (bRemember && m_pQryView)
            {
                // The caret goes back where it was, as far as the new text
                // reaches.
                QTextCursor cursor = m_pQryView->textCursor();
                const int nEnd = m_pQryView->document()->characterCount() - 1;
                cursor.setPosition(std::min(nAnchor, nEnd));
                cursor.setPosition(std::min(nPos, nEnd), QTextCursor::KeepAnchor);
                m_pQryView->setTextCursor(cursor);
            }
        }
        // A failed reload remembers nothing: the question comes again.
        if (bRemember && GetSqlFileStatus(path, current))
            pDoc->m_fileStatus = current;
    }
    catch (...)
    {
        // The question comes again at the next activation.
    }
    setEnabled(true);
    m_bCheckingFile = 0;
    RestoreFocus();
}
