// The clipboard's text read off the window's thread. Under X11 the text of
// a clipboard that another program holds comes from that program: the
// program is asked for it, and a long text arrives in pieces of a few
// hundred kilobytes, each asked for in turn. Qt's QClipboard::text() does
// that transfer on the window's thread and waits for it (more than a second
// for 20 MB), so here a thread of its own, with a connection of its own to
// the X server, makes it; the window's thread asks whether it is done.
//
// Started only where there is a transfer to wait for: an X11 display
// whose clipboard (or primary selection) another program owns. Nothing
// here asks that program on the window's thread, so a program that holds
// the clipboard and never answers cannot stop the window. Elsewhere (the
// program's own clipboard, another platform) QClipboard has the text at
// hand.
#pragma once

#include <QClipboard>
#include <QString>

#include <atomic>
#include <memory>

namespace ui
{

struct ClipboardTextRead
{
    // Asks the read to end; it does so within 50 ms.
    std::atomic<bool> bStop{false};
    // Set once the read has ended; bRead, bNoAnswer and text are then final.
    std::atomic<bool> bDone{false};
    // Bytes taken in so far.
    std::atomic<long long> nBytes{0};
    // Whether the text was read (as UTF8_STRING, else as Latin-1 STRING);
    // false when the owner offered neither, did not answer within 5
    // seconds, or the read was stopped.
    bool bRead = false;
    // The owner left a question without an answer for 5 seconds (a hung
    // program): nothing is to be asked of it on the window's thread.
    bool bNoAnswer = false;
    QString text;
};

// Starts reading the text of the clipboard (or of the primary selection, a
// middle click's text) on a thread of its own, or answers null when the
// text is at hand without a transfer (see above). UI thread.
std::shared_ptr<ClipboardTextRead>
StartClipboardTextRead(QClipboard::Mode mode = QClipboard::Clipboard);

// What another program's clipboard offers, learnt on a thread of its own.
struct ClipboardOffer
{
    // Set once the owner answered or the bound passed; the rest is then
    // final.
    std::atomic<bool> bDone{false};
    bool bAnswered = false; // the owner said what it offers
    bool bHasText = false;  // ... and that holds a text
};

// Starts asking the owner of the clipboard what it offers (its TARGETS),
// with a bound of 2 seconds; null when the answer is at hand without
// asking another program (see above). UI thread.
std::shared_ptr<ClipboardOffer> StartClipboardOfferRead();

// Whether the clipboard (or the primary selection) is held by another X
// client, whose answers come only by a transfer. UI thread; asks only the
// X server, never the owner.
bool IsClipboardForeign(QClipboard::Mode mode = QClipboard::Clipboard);

} // namespace ui
