#include "platform/ui/TextFieldMenu.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/ForeignPasteGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <utility>

namespace ui
{
namespace
{
// Whether the spin box may step up and down now: what its own menu asks.
// The question is protected; a using-declaration names it from outside.
struct SpinBoxSteps : QAbstractSpinBox
{
    using QAbstractSpinBox::stepEnabled;
};

QAbstractSpinBox::StepEnabled StepsOf(const QAbstractSpinBox* spin)
{
    return (spin->*&SpinBoxSteps::stepEnabled)();
}

// An item with its standard key shown after a tab, as Qt's menu has it.
QAction* AddItem(QMenu* menu, const QString& text, QKeySequence::StandardKey key, bool bEnabled)
{
    QString label = text;
    if (key != QKeySequence::UnknownKey)
        label += QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
    QAction* action = menu->addAction(label);
    action->setEnabled(bEnabled);
    return action;
}

void AddLineEditItems(QMenu* menu, QLineEdit* line, const std::function<void()>& paste,
                      QAbstractSpinBox* spin)
{
    const QPointer<QLineEdit> edit = line;
    const auto on = [edit](QAction* action, auto&& act)
    {
        QObject::connect(action, &QAction::triggered, edit,
                         [edit, act]
                         {
                             if (edit)
                                 act(edit.data());
                         });
    };
    // A password's text is never copied or cut out.
    const bool bShown = line->echoMode() == QLineEdit::Normal;
    const bool bSelected = line->hasSelectedText();
    on(AddItem(menu, QStringLiteral("&Undo"), QKeySequence::Undo, line->isUndoAvailable()),
       [](QLineEdit* e) { e->undo(); });
    on(AddItem(menu, QStringLiteral("&Redo"), QKeySequence::Redo, line->isRedoAvailable()),
       [](QLineEdit* e) { e->redo(); });
    menu->addSeparator();
    on(AddItem(menu, QStringLiteral("Cu&t"), QKeySequence::Cut, bSelected && bShown),
       [](QLineEdit* e) { e->cut(); });
    on(AddItem(menu, QStringLiteral("&Copy"), QKeySequence::Copy, bSelected && bShown),
       [](QLineEdit* e) { e->copy(); });
    on(AddItem(menu, QStringLiteral("&Paste"), QKeySequence::Paste, ClipboardHasText()),
       [paste](QLineEdit*) { paste(); });
    on(AddItem(menu, QStringLiteral("Delete"), QKeySequence::UnknownKey, bSelected),
       [](QLineEdit* e) { e->del(); });
    menu->addSeparator();
    const QString text = line->text();
    const bool bAllSelected = line->selectionStart() == 0 && line->selectionLength() == text.size();
    QAction* selectAll = AddItem(menu, QStringLiteral("Select All"), QKeySequence::SelectAll,
                                 !text.isEmpty() && !bAllSelected);
    if (!spin)
    {
        on(selectAll, [](QLineEdit* e) { e->selectAll(); });
        return;
    }
    // A spin box selects its value without prefix and suffix, and steps.
    const QPointer<QAbstractSpinBox> box = spin;
    QObject::connect(selectAll, &QAction::triggered, spin,
                     [box]
                     {
                         if (box)
                             box->selectAll();
                     });
    menu->addSeparator();
    const QAbstractSpinBox::StepEnabled steps = StepsOf(spin);
    QObject::connect(AddItem(menu, QStringLiteral("&Step up"), QKeySequence::UnknownKey,
                             steps.testFlag(QAbstractSpinBox::StepUpEnabled)),
                     &QAction::triggered, spin,
                     [box]
                     {
                         if (box)
                             box->stepBy(1);
                     });
    QObject::connect(AddItem(menu, QStringLiteral("Step &down"), QKeySequence::UnknownKey,
                             steps.testFlag(QAbstractSpinBox::StepDownEnabled)),
                     &QAction::triggered, spin,
                     [box]
                     {
                         if (box)
                             box->stepBy(-1);
                     });
}

// The items of a text view, plain or rich: Edit is QPlainTextEdit or
// QTextEdit, which offer the same members.
template <class Edit>
void AddTextViewItems(QMenu* menu, Edit* view, const std::function<void()>& paste)
{
    const QPointer<Edit> edit = view;
    const auto on = [edit](QAction* action, auto&& act)
    {
        QObject::connect(action, &QAction::triggered, edit,
                         [edit, act]
                         {
                             if (edit)
                                 act(edit.data());
                         });
    };
    const QTextDocument* document = view->document();
    const bool bSelected = view->textCursor().hasSelection();
    const bool bUndo = view->isUndoRedoEnabled();
    on(AddItem(menu, QStringLiteral("&Undo"), QKeySequence::Undo,
               bUndo && document->isUndoAvailable()),
       [](Edit* e) { e->undo(); });
    on(AddItem(menu, QStringLiteral("&Redo"), QKeySequence::Redo,
               bUndo && document->isRedoAvailable()),
       [](Edit* e) { e->redo(); });
    menu->addSeparator();
    on(AddItem(menu, QStringLiteral("Cu&t"), QKeySequence::Cut, bSelected),
       [](Edit* e) { e->cut(); });
    on(AddItem(menu, QStringLiteral("&Copy"), QKeySequence::Copy, bSelected),
       [](Edit* e) { e->copy(); });
    on(AddItem(menu, QStringLiteral("&Paste"), QKeySequence::Paste, ClipboardHasText()),
       [paste](Edit*) { paste(); });
    on(AddItem(menu, QStringLiteral("Delete"), QKeySequence::UnknownKey, bSelected),
       [](Edit* e)
       {
           QTextCursor cursor = e->textCursor();
           cursor.removeSelectedText();
           e->setTextCursor(cursor);
       });
    menu->addSeparator();
    on(AddItem(menu, QStringLiteral("Select All"), QKeySequence::SelectAll, !document->isEmpty()),
       [](Edit* e) { e->selectAll(); });
}
} // namespace

QWidget* TextFieldOfMenuEvent(QObject* receiver)
{
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget)
        return nullptr;
    // A text view's mouse menu arrives at its viewport.
    if (widget->parentWidget() && widget->objectName() == QLatin1String("qt_scrollarea_viewport"))
        widget = widget->parentWidget();
    // A widget that builds its own menu, or is given none here (a spin
    // box's own line edit, whose menu is the spin box's).
    if (widget->property(kPastesOffThread).toBool() ||
        widget->contextMenuPolicy() != Qt::DefaultContextMenu)
        return nullptr;
    // Read-only fields offer no Paste: Qt's menu asks nothing there.
    // An editable list's menu is its line edit's; the line edit itself is
    // given none, and its event goes on to the list.
    if (auto* combo = qobject_cast<QComboBox*>(widget))
    {
        QLineEdit* line = combo->lineEdit();
        return line && !line->isReadOnly() ? line : nullptr;
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        return spin->isReadOnly() ||
                       !spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly)
                   ? nullptr
                   : spin;
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->isReadOnly() ? nullptr : line;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto* rich = qobject_cast<QTextEdit*>(widget))
        return rich->isReadOnly() ? nullptr : rich;
    return nullptr;
}

QMenu* CreateTextFieldMenu(QWidget* field, std::function<void()> paste)
{
    auto* menu = new QMenu(field);
    menu->setObjectName(QString::fromLatin1(kTextFieldMenuName));
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        AddLineEditItems(menu, spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly),
                         paste, spin);
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        AddLineEditItems(menu, line, paste, nullptr);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        AddTextViewItems(menu, plain, paste);
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        AddTextViewItems(menu, rich, paste);
    return menu;
}

} // namespace ui
