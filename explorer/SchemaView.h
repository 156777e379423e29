// CSchemaView: the object explorer of a query window, in pane (0,0) of the
// window's inner splitter. For now it is an empty tree (platform/ui/
// TreeCtrl.h) with its frame and the copies of the window's identifier
// quote characters that the window empties when it forgets its connection;
// loading the tree, its SQL and its commands come with the object explorer.
// It becomes its frame's active view when it gets the focus. UI thread only.
#pragma once

#include "platform/ui/TreeCtrl.h"
#include "platform/ui/View.h"

#include <QString>

struct CCreateContext;
class CChildFrame;

class CSchemaView : public CTreeCtrl, public CView
{
public:
    explicit CSchemaView(QWidget* parent);
    ~CSchemaView() override;

    // The view factory of the splitter.
    static QWidget* CreatePane(QWidget* parent, CCreateContext* pContext);

    CChildFrame* m_pChildFrame = nullptr; // set by the frame that made the view
    QString m_strQuotePrefix;
    QString m_strQuoteSuffix;

protected:
    void focusInEvent(QFocusEvent* event) override;
};
