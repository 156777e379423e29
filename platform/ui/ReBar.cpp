/*
 * Lays bands out in one row, each a caption label followed by its control. Create comes first, as
 * it makes the layout that AddBar inserts into; GetBandLabel finds a caption again by the control
 * pointer that AddBar stored on it.
 */
#include "platform/ui/ReBar.h"

#include "platform/ui/MDIChildWnd.h"

#include <QHBoxLayout>
#include <QLabel>

namespace
{
const char* const kBandControlProperty = "ovBandControl";
} // namespace

CReBar::CReBar() : QWidget(nullptr) {}

CReBar::~CReBar() = default;

BOOL CReBar::Create(QWidget* pParentWnd, int nID)
{
    if (!pParentWnd || m_pLayout)
        return FALSE;
    setParent(pParentWnd);
    SetDlgCtrlID(this, nID);
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setContentsMargins(4, 2, 4, 2);
    m_pLayout->addStretch(1);
    return TRUE;
}

BOOL CReBar::AddBar(QWidget* pBar, const QString& lpszText, UINT /*dwStyle*/)
{
    if (!m_pLayout || !pBar)
        return FALSE;
    auto* label = new QLabel(lpszText, this);
    label->setProperty(kBandControlProperty, QVariant::fromValue<QObject*>(pBar));
    label->setBuddy(pBar);
    // Bands go before the closing stretch, in the order they are added.
    const int at = m_pLayout->count() - 1;
    // With one band the layout holds label, control and stretch: the count is 3, so the next label
    // goes to 2 and its control to 3.
    m_pLayout->insertWidget(at, label);
    m_pLayout->insertWidget(at + 1, pBar, 1);
    ++m_nBands;
    return TRUE;
}

QLabel* CReBar::GetBandLabel(const QWidget* pBar) const
{
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->property(kBandControlProperty).value<QObject*>() == pBar)
            return label;
    return nullptr;
}
