// Save As of a table, view or selected columns: the SELECT of all their rows
// goes through the window's execute-and-save, which asks for the file under
// "Save <name> As" and, on OK, appends the statement to the editor and runs
// it into that file. The File menu's Save and Save As mean the same while the
// explorer has the focus, since the editor's document is not what the user
// is looking at.
#include "explorer/SchemaView.h"

#include "common/FileHelpers.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/CommandIds.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "results/ExportOptions.h"

void CSchemaView::RegisterSaveCommands()
{
    for (UINT nID : {ID_FILE_SAVE, ID_FILE_SAVE_AS})
    {
        ON_COMMAND(nID, [this] { SaveObjectAs(ExportFormatDelimitedText); });
        ON_UPDATE_COMMAND_UI(nID, [this](CCmdUI* pCmdUI) { pCmdUI->Enable(CanSaveSelection()); });
    }
}

BOOL CSchemaView::CanSaveSelection() const
{
    if (!m_pHost || !m_pHost->IsExplorerVisible() || !m_pHost->IsWindowConnected() ||
        m_pHost->IsRunning())
        return FALSE;
    const int nKind = GetItemKind(GetSelectedItem());
    if (IsTableColumnKind(nKind))
        return GetSelectedCount() > 0;
    return IsTableLikeKind(nKind) || IsViewKind(nKind);
}

void CSchemaView::SaveObjectAs(int nFormat)
{
    if (!m_pHost)
        return;
    QString name;
    QString sql;
    {
        CWaitCursor wait;
        m_pHost->RestoreWindow();
        QString refusal;
        if (!m_pHost->CheckResources(refusal))
        {
            AfxMessageBox(refusal, MB_ICONERROR);
            return;
        }
        sql = BuildSelectSql(-1, &name);
        if (sql.isEmpty())
            return;
        // The quotes the statement used go.
        const auto [open, close] = GeneratedQuotes(GetGeneratedSqlFacts());
        name.remove(open);
        name.remove(close);
        name = MakeSafeFileName(name);
    }
    m_pHost->ExecuteAndSave(name, QStringLiteral("Save ") + name + QStringLiteral(" As"), nFormat,
                            sql);
    // A file dialog cancelled runs nothing: a separator the statement
    // borrowed goes back at once.
    if (m_bTempSeparator && !m_pHost->IsRunning())
    {
        m_pHost->SetBatchSeparator(QString());
        m_bTempSeparator = 0;
    }
}
