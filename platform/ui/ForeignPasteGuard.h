// Paste in the program's other text fields (a dialog's text box or editable
// list, a text view that takes input) of a text another X client holds on
// the clipboard or as the primary selection. Qt's own paste asks that
// client on the window's thread and waits for it, so a client that never
// answers (a hung program) would stop the window at every Ctrl+V,
// Shift+Insert or middle click. The guard takes those keys and clicks
// first: the text is read off the window's thread (ClipboardRead.h) and
// put in the field once it came; Esc meanwhile drops the paste, and a
// client that does not answer is said so in a tip at the field.
//
// A key typed into the field while its paste waits drops the paste (a tip
// says so) and goes in, so that nothing typed is lost and no text lands
// later amid the typing.
//
// The guard also builds the context menu of every such field that leaves
// its menu to Qt (TextFieldMenu.h): Qt's own menu asks the clipboard's
// owner on the window's thread whether it holds text, for Paste's state.
// Paste from that menu reads as the keys do.
//
// A text widget that makes such a paste and its menu itself (the SQL
// editor, with its progress in the status bar) carries the property
// kPastesOffThread and is left alone. The program's own clipboard is at
// hand and is left to Qt. UI thread only; one guard per application, made
// with the application object.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QKeyEvent;

namespace ui
{

struct ClipboardTextRead;

// The property a widget sets to true to make its pastes and its context
// menu itself.
inline constexpr const char* kPastesOffThread = "ovPastesOffThread";

// Whether a key pressed while a paste waits is typed into the text: any key
// but Esc (which drops the paste), a modifier alone and the paste keys
// (whose paste is the one that waits).
bool IsTypingKey(const QKeyEvent* key);

class CForeignPasteGuard : public QObject
{
public:
    CForeignPasteGuard();
    ~CForeignPasteGuard() override;

    // Whether a paste waits for its text.
    static bool IsPasteWaiting();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Starts reading for target, the field that pastes; false when the text
    // is at hand (Qt pastes it).
    bool Start(QWidget* target, bool bSelection);
    // Paste chosen from target's context menu.
    void PasteFromMenu(QWidget* target);
    void Poll();
    void Drop();

    QPointer<QWidget> m_target;
    std::shared_ptr<ClipboardTextRead> m_read;
    QTimer m_poll;
};

} // namespace ui
