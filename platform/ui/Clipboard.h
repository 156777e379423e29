// The system clipboard for the program's copy commands: plain text (what the
// program put on the Windows clipboard as CF_TEXT) and HTML (its
// "HTML Format"). Text is UTF-8 on this platform; line ends are kept as the
// caller built them. UI thread only; nothing here throws: a failure answers
// false with a reason in errorText.
#pragma once

#include <QString>

namespace ui
{

// Replaces the clipboard's contents with the text.
bool SetClipboardText(const QString& text, QString& errorText);

// Replaces the clipboard's contents with HTML and the plain text that other
// programs paste when they take no HTML. html may be a document or fragment,
// or a payload in the Windows "HTML Format" (a "Version:" header whose
// StartHTML and EndHTML give the byte offsets of the HTML); such a header is
// removed, since programs here expect the HTML alone.
bool SetClipboardHtml(const QString& html, const QString& plainText, QString& errorText);

// The clipboard's text; empty when it holds none.
QString GetClipboardText();

// Whether the clipboard holds text. Paste's state is refreshed every time
// the program goes idle, and asking the window system is a round trip to
// the X server (who owns the clipboard, then what it offers) that waits
// behind whatever the server is drawing; so the answer is kept until the
// clipboard says it changed, which Qt also reports for a change made by
// another program. What another program's clipboard offers is asked off
// the window's thread (platform/ui/ClipboardRead.h): until it answers, and
// where it never does, the answer is true.
bool ClipboardHasText();

// How many times ClipboardHasText has asked the window system.
long ClipboardTextQueries();

// The HTML that "HTML Format" carries: the bytes from StartHTML to EndHTML,
// or from StartFragment to EndFragment when the former are -1. A text without
// that header is answered as it is; offsets outside the text give an empty
// text.
QString HtmlFromHtmlFormat(const QString& payload);

} // namespace ui
