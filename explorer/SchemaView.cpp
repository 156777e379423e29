#include "explorer/SchemaView.h"

#include "platform/ui/FrameWnd.h"

CSchemaView::CSchemaView(QWidget* parent) : CTreeCtrl(parent), CView(this) {}

CSchemaView::~CSchemaView() = default;

QWidget* CSchemaView::CreatePane(QWidget* parent, CCreateContext* /*pContext*/)
{
    return new CSchemaView(parent);
}

void CSchemaView::focusInEvent(QFocusEvent* event)
{
    CTreeCtrl::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
}
