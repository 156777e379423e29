#include "querywindow/CatalogComboBox.h"

#include "querywindow/ChildFrame.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

CCatalogComboBox::CCatalogComboBox() : CImageComboBoxEx(nullptr)
{
    connect(this, &QComboBox::activated, this, [this](int) { OnActivated(); });
}

CCatalogComboBox::~CCatalogComboBox() = default;

void CCatalogComboBox::showPopup()
{
    m_bChoosing = true;
    CImageComboBoxEx::showPopup();
}

void CCatalogComboBox::hidePopup()
{
    CImageComboBoxEx::hidePopup();
    // A choice in the list reports itself right after the list closes; what
    // is still open then was closed without one.
    QPointer<CCatalogComboBox> self(this);
    QTimer::singleShot(0, this,
                       [self]
                       {
                           if (!self || !self->m_bChoosing)
                               return;
                           self->m_bChoosing = false;
                           if (self->m_pOwner)
                               self->m_pOwner->OnCatalogSelEndCancel();
                       });
}

void CCatalogComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !view()->isVisible())
    {
        OnActivated();
        event->accept();
        return;
    }
    CImageComboBoxEx::keyPressEvent(event);
}

void CCatalogComboBox::OnActivated()
{
    m_bChoosing = false;
    if (m_pOwner)
        m_pOwner->OnCatalogSelEndOk();
}
