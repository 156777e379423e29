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

CatalogKey CCatalogComboBox::DecideKey(const QKeyEvent& key)
{
    return m_pOwner ? m_pOwner->OnCatalogComboKey(key) : CatalogKey::Own;
}

bool CCatalogComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key may be offered more than once before it is pressed; a key the
        // selector keeps is decided (and its item selected) only once, and
        // its press always follows.
        const bool bKeptAlready =
            m_nDecidedKey == key->key() &&
            m_nDecidedModifiers == static_cast<int>(key->modifiers().toInt()) &&
            m_decided != CatalogKey::Own && m_decided != CatalogKey::PassedOn;
        if (!bKeptAlready)
        {
            m_decided = DecideKey(*key);
            m_nDecidedKey = key->key();
            m_nDecidedModifiers = static_cast<int>(key->modifiers().toInt());
        }
        if (m_decided == CatalogKey::Own || m_decided == CatalogKey::PassedOn)
            return CImageComboBoxEx::event(event);
        // The selector keeps the key: no window key (F4, Esc) takes it.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return CImageComboBoxEx::event(event);
    auto* key = static_cast<QKeyEvent*>(event);
    CatalogKey action = m_decided;
    if (m_nDecidedKey != key->key() ||
        m_nDecidedModifiers != static_cast<int>(key->modifiers().toInt()))
        action = DecideKey(*key);
    m_nDecidedKey = 0;
    switch (action)
    {
    case CatalogKey::Own:
        return CImageComboBoxEx::event(event);
    case CatalogKey::PassedOn:
        // No window key took it; the pane that has the focus now is not
        // where it was pressed, so it goes nowhere.
        event->ignore();
        return false;
    case CatalogKey::DropDown:
        showPopup();
        break;
    case CatalogKey::Switch:
        OnActivated();
        break;
    case CatalogKey::Consumed:
        break;
    }
    event->accept();
    return true;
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
