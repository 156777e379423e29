// CResultView: the output pane of a query window, in row 1 of the window's
// outer splitter. For now it is the read-only messages text (a rich edit
// control in place, platform/ui/RichEdit.h) with its frame; the result
// grids, text results and the pane's commands come with the results
// subsystem. It becomes its frame's active view when it gets the focus.
// UI thread only.
#pragma once

#include "platform/ui/RichEdit.h"
#include "platform/ui/View.h"

#include <QTextEdit>

struct CCreateContext;
class CChildFrame;

class CResultView : public QTextEdit, public CView
{
public:
    explicit CResultView(QWidget* parent);
    ~CResultView() override;

    // The view factory of the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    CRichEditCtrl GetRichEditCtrl() { return CRichEditCtrl(this); }

    CChildFrame* m_pChildFrame = nullptr; // set by the frame that made the view

protected:
    void focusInEvent(QFocusEvent* event) override;
};
