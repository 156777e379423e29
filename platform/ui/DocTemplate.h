// Document templates: what makes a new document window. A template knows
// three factories — the document class, the frame class and the view class
// of its kind of window — and makes them in the class library's order:
//
//     document = CreateNewDocument();
//     frame = CreateNewFrame(std::move(document), nullptr);  // frame, its bars and views
//     InitialUpdateFrame(frame, document, TRUE);             // caption, active view, shown
//
// OpenDocumentFile runs the whole sequence for a file or for a new document.
// Frames are MDI child windows placed in the main window's MDI client area
// (the QMdiArea of the application's main window).
//
// Ownership: the frame owns its document and deletes it when the frame is
// destroyed; the template only lists the documents it made. A factory may
// throw (a frame whose construction fails): CreateNewFrame contains the
// exception and answers null. UI thread only.
#pragma once

#include "platform/ui/CmdTarget.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CDocTemplate;
class CDocument;
class CFrameWnd;
class CMDIChildWnd;
class QMdiArea;
class QWidget;

// What a frame needs to build its views: the view factory, the document the
// views show, the template and the frame being built.
struct CCreateContext
{
    // Makes a view widget inside parent (the frame or a splitter); the view
    // is told its document through the context. Null on failure.
    std::function<QWidget*(QWidget* parent, CCreateContext* pContext)> m_pNewViewClass;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CDocTemplate : public CCmdTarget
{
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    // Constructs a frame object; its window is made by LoadFrame.
    using FrameFactory = std::function<CMDIChildWnd*()>;
    using ViewFactory = std::function<QWidget*(QWidget* parent, CCreateContext* pContext)>;

    CDocTemplate(UINT nIDResource, DocumentFactory documentFactory, FrameFactory frameFactory,
                 ViewFactory viewFactory);
    ~CDocTemplate() override;

    UINT GetResourceID() const { return m_nIDResource; }

    // A new document of the template's class, listed by the template; null
    // when the factory fails.
    std::unique_ptr<CDocument> CreateNewDocument();
    // Makes a frame for the document in the MDI client area and hands it the
    // document. Null when the frame cannot be made (its constructor threw,
    // or its creation failed); the document is then deleted.
    CMDIChildWnd* CreateNewFrame(std::unique_ptr<CDocument> pDoc, CFrameWnd* pOther);
    // The frame's caption, its first view made active when none is, and the
    // frame shown and activated when bMakeVisible.
    virtual void InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible = TRUE);

    // A new document window: with a path the document opens that file, else
    // it starts as a new document. Null when any step fails (whatever was
    // made is destroyed again).
    virtual CDocument* OpenDocumentFile(const QString& lpszPathName, BOOL bMakeVisible = TRUE);

    // The documents made by this template and not yet deleted.
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }

    // Where frames go; by default the MDI client area of the application's
    // main window.
    void SetMDIClient(QMdiArea* pMDIClient) { m_pMDIClientOverride = pMDIClient; }
    QMdiArea* GetMDIClient() const;

private:
    friend class CDocument;
    void RemoveDocument(CDocument* pDoc);

    UINT m_nIDResource;
    DocumentFactory m_documentFactory;
    FrameFactory m_frameFactory;
    ViewFactory m_viewFactory;
    std::vector<CDocument*> m_docList;
    QMdiArea* m_pMDIClientOverride = nullptr;
};

// The template of an MDI application's document windows: any number of
// documents, each in its own child frame.
class CMultiDocTemplate : public CDocTemplate
{
public:
    using CDocTemplate::CDocTemplate;
};
