// CQryView: the SQL editor of a query window, a plain-text editor behind the
// rich edit control's members (platform/ui/RichEdit.h), in pane (0,1) of the
// window's inner splitter. For now it offers what the query window's layout
// uses: its frame, its document and its control; the editor's own commands
// come with the SQL editor. It becomes its frame's active view when it gets
// the focus. UI thread only.
#pragma once

#include "platform/ui/RichEdit.h"
#include "platform/ui/View.h"

#include <QPlainTextEdit>

struct CCreateContext;
class CChildFrame;
class COrvaneDoc;

class CQryView : public QPlainTextEdit, public CView
{
public:
    CQryView(QWidget* parent, COrvaneDoc* pDocument);
    ~CQryView() override;

    // The view factory of the document template and the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    COrvaneDoc* GetDocument() const { return m_pDocument; }
    CRichEditCtrl GetRichEditCtrl() { return CRichEditCtrl(this); }

    CChildFrame* m_pChildFrame = nullptr; // set by the frame that made the view

protected:
    CCmdTarget* GetCommandDocument() const override;
    void focusInEvent(QFocusEvent* event) override;

private:
    COrvaneDoc* m_pDocument;
};
