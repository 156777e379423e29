// The context menu of the program's text fields: every kind of field that
// leaves its menu to Qt (a line edit, an editable list, a spin box, a
// plain or rich text view) gets the menu the paste guard builds, with Qt's
// items in their states, and each item does what Qt's would; read-only
// fields, fields that build their own menu and fields with a menu policy
// of their own keep theirs.
#include "platform/ui/TextFieldMenu.h"
#include "platform/ui/ForeignPasteGuard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace
{
// The menu's items, "Name=1" for an enabled one, "Name=0" for a disabled
// one, separators left out.
QStringList ItemStates(const QMenu* menu)
{
    QStringList states;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            states << action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) +
                          (action->isEnabled() ? QStringLiteral("=1") : QStringLiteral("=0"));
    return states;
}

QAction* Item(const QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == name)
            return action;
    return nullptr;
}

// The field's text, whatever its kind.
QString TextOf(QWidget* w)
{
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(w))
        return spin->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(w))
        return rich->toPlainText();
    return QString();
}

struct MenuCase
{
    const char* name;
    // Makes the field in parent, and answers the widget the menu event is
    // sent to (a text view's mouse menu arrives at its viewport).
    std::function<QWidget*(QWidget* parent, QWidget*& field)> make;
    // The program's menu is expected: its items' states, the item chosen
    // and the field's text afterwards.
    bool bOurs;
    QStringList states;
    const char* chosen;
    const char* after;
};

const QStringList kNone;

QStringList Edits(bool bCut, bool bPaste, bool bDelete, bool bSelectAll)
{
    const auto on = [](const char* name, bool b)
    { return QString::fromLatin1(name) + (b ? QStringLiteral("=1") : QStringLiteral("=0")); };
    return {on("Undo", false),
            on("Redo", false),
            on("Cut", bCut),
            on("Copy", bCut),
            on("Paste", bPaste),
            on("Delete", bDelete),
            on("Select All", bSelectAll)};
}

std::vector<MenuCase> Cases()
{
    return {
        {"a line edit with a selection",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* line = new QLineEdit(QStringLiteral("abc def"), parent);
             line->setSelection(4, 3);
             return field = line;
         },
         true, Edits(true, true, true, true), "Delete", "abc "},
        {"a password's text is neither cut nor copied",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* line = new QLineEdit(QStringLiteral("secret"), parent);
             line->setEchoMode(QLineEdit::Password);
             line->selectAll();
             return field = line;
         },
         true, Edits(false, true, true, false), "Paste", "pasted"},
        {"an editable list, whose event arrives at the list",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* combo = new QComboBox(parent);
             combo->setEditable(true);
             combo->setEditText(QStringLiteral("select"));
             combo->lineEdit()->setCursorPosition(6);
             return field = combo;
         },
         true, Edits(false, true, false, true), "Paste", "selectpasted"},
        {"a spin box steps",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* spin = new QSpinBox(parent);
             spin->setRange(1, 5);
             spin->setValue(5);
             return field = spin;
         },
         true,
         Edits(false, true, false, true) +
             QStringList{QStringLiteral("Step up=0"), QStringLiteral("Step down=1")},
         "Step down", "4"},
        {"a text view, by a click on its viewport",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* plain = new QPlainTextEdit(QStringLiteral("one two"), parent);
             QTextCursor cursor = plain->textCursor();
             cursor.setPosition(0);
             cursor.setPosition(4, QTextCursor::KeepAnchor);
             plain->setTextCursor(cursor);
             field = plain;
             return plain->viewport();
         },
         true, Edits(true, true, true, true), "Cut", "two"},
        {"a rich text view, empty",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* rich = new QTextEdit(parent);
             field = rich;
             return rich->viewport();
         },
         true, Edits(false, true, false, false), "Paste", "pasted"},
        {"a read-only line edit keeps Qt's menu",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* line = new QLineEdit(QStringLiteral("abc"), parent);
             line->setReadOnly(true);
             return field = line;
         },
         false, kNone, nullptr, "abc"},
        {"a field that builds its own menu",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* line = new QLineEdit(QStringLiteral("abc"), parent);
             line->setProperty(ui::kPastesOffThread, true);
             return field = line;
         },
         false, kNone, nullptr, "abc"},
        {"a line edit with a menu of its owner's",
         [](QWidget* parent, QWidget*& field) -> QWidget*
         {
             auto* line = new QLineEdit(QStringLiteral("abc"), parent);
             line->setContextMenuPolicy(Qt::CustomContextMenu);
             return field = line;
         },
         false, kNone, nullptr, "abc"},
    };
}

TEST(TextFieldMenuTest, EveryEditableTextFieldGetsTheProgramsMenuWithQtsItems)
{
    ui::CForeignPasteGuard guard;
    for (const MenuCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(QStringLiteral("pasted"));
        QWidget window;
        QWidget* field = nullptr;
        QWidget* receiver = c.make(&window, field);
        window.show();
        QApplication::processEvents();

        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                receiver->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(receiver, &event);
        auto* menu = field->findChild<QMenu*>(QString::fromLatin1(ui::kTextFieldMenuName));
        if (!c.bOurs)
        {
            EXPECT_EQ(menu, nullptr);
            for (QMenu* qtMenu : window.findChildren<QMenu*>())
                delete qtMenu;
            EXPECT_EQ(TextOf(field), QString::fromLatin1(c.after));
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(ItemStates(menu), c.states);
        QAction* chosen = Item(menu, QString::fromLatin1(c.chosen));
        ASSERT_NE(chosen, nullptr);
        chosen->trigger();
        menu->close();
        QApplication::processEvents();
        EXPECT_EQ(TextOf(field), QString::fromLatin1(c.after));
    }
}

// A program-made text kept on the clipboard is at hand: the Paste of the
// menu takes it, and without a text on the clipboard Paste is disabled.
TEST(TextFieldMenuTest, PasteIsEnabledFromWhatTheClipboardHolds)
{
    ui::CForeignPasteGuard guard;
    for (const bool bText : {true, false})
    {
        SCOPED_TRACE(bText ? "a text" : "no text");
        if (bText)
            QApplication::clipboard()->setText(QStringLiteral("x"));
        else
            QApplication::clipboard()->clear();
        QLineEdit line;
        line.show();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                                line.mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(&line, &event);
        auto* menu = line.findChild<QMenu*>(QString::fromLatin1(ui::kTextFieldMenuName));
        ASSERT_NE(menu, nullptr);
        QAction* paste = Item(menu, QStringLiteral("Paste"));
        ASSERT_NE(paste, nullptr);
        EXPECT_EQ(paste->isEnabled(), bText);
        menu->close();
    }
}
} // namespace
