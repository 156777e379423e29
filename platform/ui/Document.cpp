/*
 * Holds a document's title, path and modified flag and passes title changes on to the frames that
 * show it. Those frames are not stored; they are found through the views that still exist.
 */
#include "platform/ui/Document.h"

#include "platform/ui/DocTemplate.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/View.h"

#include <QFileInfo>

#include <algorithm>

CDocument::~CDocument()
{
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
}

BOOL CDocument::OnNewDocument()
{
    m_strPathName.clear();
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& /*lpszPathName*/)
{
    m_strPathName.clear();
    m_bModified = FALSE;
    return TRUE;
}

void CDocument::SetTitle(const QString& lpszTitle)
{
    m_strTitle = lpszTitle;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const QString& lpszPathName, BOOL /*bAddToMRU*/)
{
    m_strPathName = lpszPathName;
    // Only an untitled document takes its name from the path: "/docs/a.txt" gives "a.txt", and a
    // later path leaves that title alone.
    if (m_strTitle.isEmpty())
        SetTitle(QFileInfo(lpszPathName).fileName());
}

std::vector<CView*> CDocument::GetViews() const
{
    std::vector<CView*> views;
    for (const ViewEntry& entry : m_views)
        if (entry.hWnd.IsWindow())
            views.push_back(entry.pView);
    return views;
}

void CDocument::AddView(CView* pView)
{
    if (pView)
        m_views.push_back({pView, pView->GetSafeHandle()});
}

void CDocument::RemoveView(CView* pView)
{
    std::erase_if(m_views, [pView](const ViewEntry& entry) { return entry.pView == pView; });
}

void CDocument::UpdateFrameCounts()
{
    std::vector<CMDIChildWnd*> frames;
    for (CView* pView : GetViews())
    {
        auto* frame = dynamic_cast<CMDIChildWnd*>(pView->GetParentFrame());
        // Several views can share one frame, which is then updated once.
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CMDIChildWnd* frame : frames)
        frame->OnUpdateFrameTitle(TRUE);
}
