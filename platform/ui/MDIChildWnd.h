// The MDI child frame: the frame window of one document, living in a
// QMdiSubWindow of the main window's MDI client area (QMdiArea). The frame
// is the sub-window's contents; closing the sub-window closes the frame.
//
// Life cycle: a template constructs the frame, LoadFrame puts it into the
// MDI client area and runs OnCreate, then OnCreateClient with the creation
// context (the base makes one view filling the frame). The frame owns its
// document (AdoptDocument) and deletes it after its own views are gone.
// WM_CLOSE (the sub-window's close button, or PostMessage) runs OnClose,
// whose base destroys the window: OnDestroy runs once, then the sub-window
// with the frame is deleted later.
//
// Qt's events become the class library's handlers: a resize is OnSize with
// SIZE_RESTORED, SIZE_MINIMIZED or SIZE_MAXIMIZED, a change of the active
// sub-window OnMDIActivate. UI thread only.
#pragma once

#include "platform/ui/FrameWnd.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

struct CCreateContext;
class CDocument;

// nType of OnSize.
constexpr UINT SIZE_RESTORED = 0;
constexpr UINT SIZE_MINIMIZED = 1;
constexpr UINT SIZE_MAXIMIZED = 2;

// The control id of a frame's first pane (its view, or its splitter).
constexpr int AFX_IDW_PANE_FIRST = 0xE900;
constexpr int AFX_IDW_PANE_LAST = 0xE9FF;

// Control ids of widgets, as the class library keeps them on windows.
void SetDlgCtrlID(QWidget* pWidget, int nID);
int GetDlgCtrlID(const QWidget* pWidget); // 0 when none was set

// Where the nIndex-th window of a cascade goes in the MDI client area (from
// 0): one title bar below and right of the one before, starting over at the
// top left before a third of the area's height is used up, and as large as
// leaves room for that cascade, so it lies wholly inside the area. New
// windows made without a place open there too.
QRect MDICascadeRect(const QMdiArea* pMDIClient, const QWidget* pSubWindow, int nIndex);

// Cascades the windows of the MDI client area that are shown and not
// minimised, in stacking order, restoring a maximised one first.
void MDICascade(QMdiArea* pMDIClient);

// Restores a maximised sub-window to its normal size with the keys where
// they were: Qt hands the focus to the sub-window's first child as it
// restores it, so the pane the user typed in would lose the next key.
void MDIRestoreKeepingFocus(QMdiSubWindow* pSubWindow);

class CMDIChildWnd : public QWidget, public CFrameWnd
{
public:
    CMDIChildWnd();
    ~CMDIChildWnd() override;

    // Adds the frame to pMDIClient in a new sub-window (hidden until
    // InitialUpdateFrame shows it), runs OnCreate and then OnCreateClient.
    // FALSE when there is no MDI client area or a step fails; the caller
    // then destroys the frame.
    virtual BOOL LoadFrame(UINT nIDResource, QMdiArea* pMDIClient, CCreateContext* pContext);

    void AdoptDocument(std::unique_ptr<CDocument> pDoc);
    CDocument* GetActiveDocument() const { return m_pDocument.get(); }

    // Sets the first view active when none is, updates the caption and,
    // with bMakeVisible, shows and activates the sub-window; shown for the
    // first time, it opens at the default position and size (below).
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // The caption: the document's title.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    QMdiSubWindow* GetMDISubWindow() const { return m_pSubWindow.data(); }
    QMdiArea* GetMDIClient() const;
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void SetWindowText(const QString& text);
    QString GetWindowText() const;

    // Runs OnDestroy once, then deletes the sub-window (and the frame) later.
    BOOL DestroyWindow() override;
    BOOL IsDestroyed() const { return m_bDestroyed; }

    // The pane the user last had the focus in: a view of this frame, or
    // null before any. A focus that Qt moves on its own while it hides the
    // window (a switch to another window, a maximised one giving way) is
    // not the user's and leaves it.
    CView* GetFocusedPane() const;

protected:
    virtual BOOL OnCreateClient(CCreateContext* pContext);
    void OnClose() override;
    virtual void OnDestroy() {}
    virtual void OnSize(UINT nType, int cx, int cy);
    virtual void OnMDIActivate(BOOL bActivate, CMDIChildWnd* pActivateWnd,
                               CMDIChildWnd* pDeactivateWnd);

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Places a window made without a place as the next of a cascade after
    // the windows already there (MDICascadeRect). It is also where a window
    // first shown maximised returns to when restored.
    void PlaceAtDefaultPosition();

    std::unique_ptr<CDocument> m_pDocument;
    QPointer<QMdiSubWindow> m_pSubWindow;
    QPointer<QWidget> m_pFirstView;
    QPointer<QWidget> m_pFocusedPane;
    BOOL m_bDestroyed = FALSE;
    BOOL m_bActive = FALSE;
};
