// The context menu of a text field that takes input (a line edit, an
// editable list's own line edit, a spin box, a text view), with the items
// of Qt's own menu, built without asking the clipboard anything. Qt's own
// menu asks for the clipboard's text on the window's thread to decide
// whether Paste is enabled, and waits for the program that holds it: one
// that never answers (a hung program) would stop the window for seconds at
// every right-click. Here Paste is enabled from what ClipboardHasText
// learnt off the window's thread (Clipboard.h), and what Paste does is the
// caller's. UI thread only.
#pragma once

#include <functional>

class QMenu;
class QObject;
class QWidget;

namespace ui
{

// The object name of such a menu.
inline constexpr const char* kTextFieldMenuName = "ovTextFieldMenu";

// The field whose menu a context-menu event for receiver opens in Qt, when
// Qt's own menu would ask the clipboard: an editable QLineEdit (an editable
// QComboBox's own one too, whose event arrives at the list),
// QAbstractSpinBox, QPlainTextEdit or QTextEdit that leaves its menu to Qt
// (a text view's event arrives at its viewport); else null.
QWidget* TextFieldOfMenuEvent(QObject* receiver);

// The menu for field (as TextFieldOfMenuEvent answers it), a child of the
// field; paste runs when Paste is chosen. The caller shows it.
QMenu* CreateTextFieldMenu(QWidget* field, std::function<void()> paste);

} // namespace ui
