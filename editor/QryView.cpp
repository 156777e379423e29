#include "editor/QryView.h"

#include "editor/OrvaneDoc.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameWnd.h"

CQryView::CQryView(QWidget* parent, COrvaneDoc* pDocument)
    : QPlainTextEdit(parent), CView(this), m_pDocument(pDocument)
{
}

CQryView::~CQryView() = default;

QWidget* CQryView::CreatePane(QWidget* parent, CCreateContext* pContext)
{
    auto* pDocument = pContext ? dynamic_cast<COrvaneDoc*>(pContext->m_pCurrentDoc) : nullptr;
    return new CQryView(parent, pDocument);
}

CCmdTarget* CQryView::GetCommandDocument() const
{
    return m_pDocument;
}

void CQryView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (CFrameWnd* frame = GetParentFrame())
        frame->SetActiveView(this);
}
