/*
 * Builds document windows from three factories and unwinds them when a step fails. Ownership moves
 * one way: CreateNewDocument returns a unique_ptr, CreateNewFrame passes it to the frame, and from
 * then on the code here holds only raw pointers. A failed open therefore cleans up by destroying
 * the frame.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/ui/Document.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QMainWindow>
#include <QMdiArea>

#include <algorithm>

CDocTemplate::CDocTemplate(UINT nIDResource, DocumentFactory documentFactory,
                           FrameFactory frameFactory, ViewFactory viewFactory)
    : m_nIDResource(nIDResource), m_documentFactory(std::move(documentFactory)),
      m_frameFactory(std::move(frameFactory)), m_viewFactory(std::move(viewFactory))
{
}

CDocTemplate::~CDocTemplate()
{
    // Documents may outlive the template; the null pointer stops ~CDocument from calling back into
    // it.
    for (CDocument* pDoc : m_docList)
        pDoc->m_pDocTemplate = nullptr;
}

// Tries the override, then the main window's central widget, then the first QMdiArea found
// anywhere below the main widget.
QMdiArea* CDocTemplate::GetMDIClient() const
{
    if (m_pMDIClientOverride)
        return m_pMDIClientOverride;
    CWinApp* app = AfxGetApp();
    QWidget* mainWidget = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeWidget() : nullptr;
    if (!mainWidget)
        return nullptr;
    if (auto* mainWindow = qobject_cast<QMainWindow*>(mainWidget))
        if (auto* area = qobject_cast<QMdiArea*>(mainWindow->centralWidget()))
            return area;
    return mainWidget->findChild<QMdiArea*>();
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument()
{
    std::unique_ptr<CDocument> pDoc;
    try
    {
        pDoc = m_documentFactory ? m_documentFactory() : nullptr;
    }
    catch (...)
    {
        return nullptr;
    }
    if (pDoc)
    {
        // Set together with the list entry, because ~CDocument uses this pointer to take itself
        // off the list.
        pDoc->m_pDocTemplate = this;
        m_docList.push_back(pDoc.get());
    }
    return pDoc;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc)
{
    std::erase(m_docList, pDoc);
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(std::unique_ptr<CDocument> pDoc, CFrameWnd* pOther)
{
    CMDIChildWnd* pFrame = nullptr;
    try
    {
        pFrame = m_frameFactory ? m_frameFactory() : nullptr;
    }
    catch (...)
    {
        // The parameter still holds the document here, so returning deletes it.
        return nullptr;
    }
    if (!pFrame)
        return nullptr;

    CCreateContext context;
    context.m_pNewViewClass = m_viewFactory;
    // Must be read before AdoptDocument below: the move empties pDoc, and get() would then give
    // null.
    context.m_pCurrentDoc = pDoc.get();
    context.m_pNewDocTemplate = this;
    context.m_pCurrentFrame = pOther;
    pFrame->AdoptDocument(std::move(pDoc));

    BOOL bLoaded = FALSE;
    try
    {
        bLoaded = pFrame->LoadFrame(m_nIDResource, GetMDIClient(), &context);
    }
    catch (...)
    {
        bLoaded = FALSE;
    }
    if (!bLoaded)
    {
        // Nothing of a half-made frame stays: its sub-window, views and
        // document go with it now.
        QWidget* top = pFrame->GetMDISubWindow() ? static_cast<QWidget*>(pFrame->GetMDISubWindow())
                                                 : static_cast<QWidget*>(pFrame);
        delete top;
        return nullptr;
    }
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible)
{
    if (auto* pChild = dynamic_cast<CMDIChildWnd*>(pFrame))
        pChild->InitialUpdateFrame(pDoc, bMakeVisible);
}

CDocument* CDocTemplate::OpenDocumentFile(const QString& lpszPathName, BOOL bMakeVisible)
{
    std::unique_ptr<CDocument> pNewDoc = CreateNewDocument();
    if (!pNewDoc)
        return nullptr;
    CDocument* pDoc = pNewDoc.get();
    CMDIChildWnd* pFrame = CreateNewFrame(std::move(pNewDoc), nullptr);
    if (!pFrame)
        return nullptr;
    // isNull, not isEmpty, picks the branch: QString() starts a new document, while QString("")
    // goes to OnOpenDocument as a path.
    const BOOL bReady =
        lpszPathName.isNull() ? pDoc->OnNewDocument() : pDoc->OnOpenDocument(lpszPathName);
    if (!bReady)
    {
        // The document goes with its frame, so pDoc must not be used after this.
        pFrame->DestroyWindow();
        return nullptr;
    }
    // Comes after the load because the base OnOpenDocument clears the path.
    if (!lpszPathName.isNull())
        pDoc->SetPathName(lpszPathName);
    InitialUpdateFrame(pFrame, pDoc, bMakeVisible);
    return pDoc;
}
