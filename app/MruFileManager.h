// CMruFileManager: the owner of one recently used list and the command
// target of its 16 command ids. The application offers every command to its
// five managers before its own routing; a manager answers only the ids of
// the list it holds (none when it holds no list, as the two ODBC managers
// without the ODBC provider).
//
// Choosing an entry opens it through the application object (a file, a data
// link file, or a new query window connected through the entry); when the
// entry could not be opened, and the file is gone or the user retried the
// connection in vain, the user is asked whether to remove it.
//
// UI thread only.
#pragma once

#include "app/ConnRecentList.h"
#include "platform/ui/CmdTarget.h"

#include <QString>

#include <memory>

class CCmdUI;

class CMruFileManager : public CCmdTarget
{
public:
    enum ListKind
    {
        ConnectionStrings = 0,
        FilePaths = 1,
    };

    CMruFileManager();
    ~CMruFileManager() override;

    // Drops the list held (unwritten) and makes a new one read from the
    // registry; answers it.
    CConnRecentList* CreateList(UINT nBaseId, const QString& section, const QString& entryFormat,
                                int nSize, int nKind);
    // The list whose id range holds nID, or null.
    CConnRecentList* FindList(UINT nID) const;
    CConnRecentList* GetList() const { return m_pList.get(); }
    // Puts text at the top of the list; FALSE without a list or text.
    BOOL AddEntry(const QString& text);
    // Writes the list unless saving is blocked (settings suppressed or a
    // batch run).
    void WriteLists();

private:
    BOOL OnOpenRecentFile(UINT nID);
    BOOL OnOpenRecentDataLink(UINT nID);
    BOOL OnOpenRecentDataLinkFile(UINT nID);
    BOOL OnOpenRecentOdbcDataSource(UINT nID);
    BOOL OnOpenRecentDsnLessLogin(UINT nID);
    void OnUpdateRecentList(CCmdUI* pCmdUI);
    // Yes/No question; Yes removes entry index.
    void OfferRemoval(int index, const QString& question);

    std::unique_ptr<CConnRecentList> m_pList;
};
