#include "results/ResultView.h"

#include "platform/ui/FrameWnd.h"

CResultView::CResultView(QWidget* parent) : QTextEdit(parent), CView(this)
{
    setReadOnly(true);
}

CResultView::~CResultView() = default;

QWidget* CResultView::CreatePane(QWidget* parent, CCreateContext* /*pContext*/)
{
    return new CResultView(parent);
}

void CResultView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
}
