#include "platform/ui/ForeignPasteGuard.h"

#include "platform/ui/ClipboardRead.h"
#include "platform/ui/TextFieldMenu.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolTip>

namespace ui
{
namespace
{
// How often the window looks whether the text has come.
constexpr int kPollMs = 10;

CForeignPasteGuard* g_pGuard = nullptr;

const char* const kNoAnswerTip =
    "Nothing was pasted: the program that holds the clipboard did not answer.";

const char* const kStoppedByKeyTip =
    "Paste stopped: a key was typed before the clipboard's text came.";

// A spin box's own line edit, which holds its text.
QLineEdit* SpinBoxEdit(QAbstractSpinBox* spin)
{
    return spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// The text field a key or click for receiver pastes into, or null: an
// editable line edit (an editable list's own one too) or text view that
// does not paste for itself.
QWidget* PastingField(QObject* receiver)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit())
        widget = combo->lineEdit();
    // A spin box takes the keys and hands them to its line edit directly.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
    {
        if (spin->isReadOnly() || !SpinBoxEdit(spin))
            return nullptr;
        widget = SpinBoxEdit(spin);
    }
    // A text view's clicks arrive at its viewport.
    if (widget->parentWidget() && widget->objectName() == QLatin1String("qt_scrollarea_viewport"))
        widget = widget->parentWidget();
    if (widget->property(kPastesOffThread).toBool())
        return nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->isReadOnly() || !line->isEnabled() ? nullptr : line;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->isReadOnly() ? nullptr : rich;
    return nullptr;
}

// Qt's own paste, for a text at hand.
void PasteAtHand(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->paste();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->paste();
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        rich->paste();
}

void ShowTip(QWidget* field, const char* text)
{
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), QString::fromLatin1(text),
                       field);
}

void InsertInto(QWidget* field, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->insert(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->insertPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        rich->insertPlainText(text);
}
} // namespace

bool IsTypingKey(const QKeyEvent* key)
{
    switch (key->key())
    {
    case Qt::Key_Escape:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
    case Qt::Key_unknown:
        return false;
    default:
        return !key->matches(QKeySequence::Paste);
    }
}

CForeignPasteGuard::CForeignPasteGuard()
{
    m_poll.setInterval(kPollMs);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { Poll(); });
    if (!g_pGuard)
        g_pGuard = this;
    QCoreApplication::instance()->installEventFilter(this);
}

CForeignPasteGuard::~CForeignPasteGuard()
{
    Drop();
    if (g_pGuard == this)
        g_pGuard = nullptr;
}

bool CForeignPasteGuard::IsPasteWaiting()
{
    return g_pGuard && g_pGuard->m_read != nullptr;
}

bool CForeignPasteGuard::eventFilter(QObject* receiver, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_read)
        {
            // Esc drops the paste; a dialog's Esc does not close the
            // dialog meanwhile.
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            {
                if (event->type() == QEvent::KeyPress)
                    Drop();
                event->accept();
                return true;
            }
            // A key typed into the field meanwhile drops the paste and
            // goes in: a text that came later would land amid the typing.
            if (IsTypingKey(key) && m_target && PastingField(receiver) == m_target)
            {
                QWidget* field = m_target;
                Drop();
                ShowTip(field, kStoppedByKeyTip);
            }
            return false;
        }
        if (!key->matches(QKeySequence::Paste))
            return false;
        QWidget* field = PastingField(receiver);
        // Ctrl+Shift+Insert pastes the primary selection, as Qt's fields do.
        const bool bSelection = key->key() == Qt::Key_Insert &&
                                key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        if (!field ||
            !IsClipboardForeign(bSelection ? QClipboard::Selection : QClipboard::Clipboard))
            return false;
        // The override is taken so that the key comes as a key press; the
        // press starts the read.
        event->accept();
        if (event->type() == QEvent::KeyPress)
            Start(field, bSelection);
        return true;
    }
    case QEvent::MouseButtonRelease:
    {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton || m_read)
            return false;
        QWidget* field = PastingField(receiver);
        if (!field || !IsClipboardForeign(QClipboard::Selection))
            return false;
        // The text goes where the click was, as a middle click's paste does.
        if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
            plain->setTextCursor(plain->cursorForPosition(plain->viewport()->mapFrom(
                qobject_cast<QWidget*>(receiver), mouse->position().toPoint())));
        else if (auto* rich = qobject_cast<QTextEdit*>(field))
            rich->setTextCursor(rich->cursorForPosition(rich->viewport()->mapFrom(
                qobject_cast<QWidget*>(receiver), mouse->position().toPoint())));
        else if (auto* line = qobject_cast<QLineEdit*>(field))
            line->deselect();
        Start(field, true);
        return true;
    }
    case QEvent::ContextMenu:
    {
        // The field's menu is built here: Qt's own would ask the
        // clipboard's owner whether it holds text, and wait for it.
        QWidget* field = TextFieldOfMenuEvent(receiver);
        if (!field)
            return false;
        auto* spin = qobject_cast<QAbstractSpinBox*>(field);
        const QPointer<QWidget> target = spin ? SpinBoxEdit(spin) : field;
        QMenu* menu = CreateTextFieldMenu(field, [this, target] { PasteFromMenu(target); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QPoint where = menuEvent->globalPos();
        if (spin && menuEvent->reason() != QContextMenuEvent::Mouse)
            where = spin->mapToGlobal(spin->rect().center());
        menu->popup(where);
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void CForeignPasteGuard::PasteFromMenu(QWidget* target)
{
    if (!target || !PastingField(target))
        return;
    if (!IsClipboardForeign(QClipboard::Clipboard))
    {
        PasteAtHand(target);
        return;
    }
    // The paste asked for last is the one that goes in.
    Drop();
    Start(target, false);
}

bool CForeignPasteGuard::Start(QWidget* target, bool bSelection)
{
    m_read = StartClipboardTextRead(bSelection ? QClipboard::Selection : QClipboard::Clipboard);
    if (!m_read)
        return false;
    m_target = target;
    m_poll.start();
    return true;
}

void CForeignPasteGuard::Poll()
{
    if (!m_read || !m_read->bDone.load())
        return;
    const std::shared_ptr<ClipboardTextRead> read = std::move(m_read);
    m_poll.stop();
    QWidget* field = m_target;
    m_target = nullptr;
    if (!field || !field->isVisible() || !PastingField(field))
        return;
    if (read->bRead)
        InsertInto(field, read->text);
    else if (read->bNoAnswer)
        ShowTip(field, kNoAnswerTip);
}

void CForeignPasteGuard::Drop()
{
    if (m_read)
        m_read->bStop.store(true);
    m_read.reset();
    m_target = nullptr;
    m_poll.stop();
}

} // namespace ui
