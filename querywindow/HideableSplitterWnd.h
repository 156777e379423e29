// CHideableSplitterWnd: the static splitter of a query window that hides a
// column or a row and shows it again without destroying its views (the
// object explorer column and the output row). A hidden pane keeps its view;
// the panes after it move up one cell (their ids change), and the hidden
// pane's size is remembered for when it is shown again. Each splitter holds
// at most one hidden column and one hidden row; ShowColumn and ShowRow are
// called only while one is hidden.
//
// Every operation here catches every exception and carries on. UI thread
// only.
#pragma once

#include "platform/ui/SplitterWnd.h"

class CHideableSplitterWnd : public CSplitterWnd
{
public:
    CHideableSplitterWnd() = default;
    ~CHideableSplitterWnd() override;

    // The pane that is the frame's active view, or else holds the focus,
    // when it is a pane of this splitter; null with row and column -1.
    QWidget* GetActivePane(int* pRow = nullptr, int* pCol = nullptr) override;

    virtual void HideColumn(int colHide);
    virtual void ShowColumn();
    virtual void HideRow(int rowHide);
    virtual void ShowRow();

    int m_nHiddenCol = -1; // -1: none
    int m_nHiddenRow = -1; // -1: none
};

// Whether pWnd is a pane of a splitter (a child of it with a pane id), and
// its row and column by that id; -1 and -1 when it is not.
BOOL GetPaneRowCol(const CSplitterWnd* pSplitter, const QWidget* pWnd, int* pRow, int* pCol);
