// The document base: the data behind one or more views, with a title, the
// path of its file, a modified flag and the class library's m_bEmbedded
// flag. A document belongs to the frame that its template made for it
// (MDIChildWnd.h) and is deleted with that frame; its template keeps a list
// of the documents it made, which each document leaves when it is deleted.
//
// A document sees the commands its views do not handle (View.h routes them
// through GetCommandDocument). UI thread only; nothing here throws.
#pragma once

#include "platform/ui/CmdTarget.h"
#include "platform/ui/WindowMessages.h"

#include <QString>

#include <vector>

class CDocTemplate;
class CView;

class CFrameWnd;

class CDocument : public CCmdTarget
{
public:
    CDocument() = default;
    ~CDocument() override;

    // A new, empty document: no path, not modified. FALSE makes the caller
    // give the document up.
    virtual BOOL OnNewDocument();
    // Reads the file; the base only forgets the old path and answers TRUE.
    virtual BOOL OnOpenDocument(const QString& lpszPathName);

    const QString& GetTitle() const { return m_strTitle; }
    // Stores the title and lets every frame that shows the document
    // update its caption.
    virtual void SetTitle(const QString& lpszTitle);
    const QString& GetPathName() const { return m_strPathName; }
    // Stores the path; without a title so far the file name becomes it.
    // bAddToMRU is for documents that keep a recent list.
    virtual void SetPathName(const QString& lpszPathName, BOOL bAddToMRU = TRUE);

    // Asked before a frame that shows the document closes; FALSE keeps the
    // frame open (a document with unsaved changes asks the user). The base
    // answers TRUE.
    virtual BOOL CanCloseFrame(CFrameWnd* /*pFrame*/) { return TRUE; }

    BOOL IsModified() const { return m_bModified; }
    virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

    CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

    // The views that show the document and still exist, in the order they
    // were added.
    std::vector<CView*> GetViews() const;
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    // Set while the window around a new document is being built.
    BOOL m_bEmbedded = FALSE;

protected:
    // Asks every frame of the document's views to update its caption.
    void UpdateFrameCounts();

    QString m_strTitle;
    QString m_strPathName;
    BOOL m_bModified = FALSE;

private:
    friend class CDocTemplate;

    struct ViewEntry
    {
        CView* pView;
        CWndHandle hWnd; // tells whether the view still exists
    };

    CDocTemplate* m_pDocTemplate = nullptr;
    std::vector<ViewEntry> m_views;
};
