// Paste in the editor of a text another program holds on the X clipboard.
// Qt reads such a text on the window's thread and waits for the whole
// transfer (over a second for 20 MB); here the transfer is made on a
// thread of its own (platform/ui/ClipboardRead.h) while the window
// answers: the status bar shows "Paste: 0% (Esc stops)", Esc drops the
// paste, and a key typed into the editor drops it too and goes in at the
// caret (the status bar says the paste was stopped), so nothing typed
// meanwhile is lost. Once the text is in hand it goes in
// as any paste does (a long one in steps). An owner that does not answer
// (a hung program) is not asked again on the window's thread: the status
// bar says so and nothing is pasted. UI thread only.
#pragma once

#include <QClipboard>

class CQryView;

// Starts such a paste of the clipboard (or of the primary selection, a
// middle click's) into the editor's selection; false when the text is at
// hand without a transfer (the caller pastes it).
bool StartForeignPaste(CQryView* view, QClipboard::Mode mode = QClipboard::Clipboard);
// Whether a paste of the editor waits for its text.
bool IsForeignPasteRunning(const CQryView* view);
