// The clipboard's text read off the window's thread. Under X11 the text of
// a clipboard that another program holds comes from that program: the
// program is asked for it, and a long text arrives in pieces of a few
// hundred kilobytes, each asked for in turn. Qt's QClipboard::text() does
// that transfer on the window's thread and waits for it (more than a second
// for 20 MB), so here a thread of its own, with a connection of its own to
// the X server, makes it; the window's thread asks whether it is done.
//
// Started only where there is a transfer to wait for: an X11 display
// whose clipboard another program owns. Elsewhere (the program's own
// clipboard, another platform) QClipboard has the text at hand.
#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace ui
{

struct ClipboardTextRead
{
    // Asks the read to end; it does so within 50 ms.
    std::atomic<bool> bStop{false};
    // Set once the read has ended; bRead and text are then final.
    std::atomic<bool> bDone{false};
    // Bytes taken in so far.
    std::atomic<long long> nBytes{0};
    // Whether the text was read as UTF-8 (UTF8_STRING); false when the
    // owner offered none, did not answer within 5 seconds, or the read was
    // stopped (the caller may then ask QClipboard).
    bool bRead = false;
    QString text;
};

// Starts reading the clipboard's text on a thread of its own, or answers
// null when the text is at hand without a transfer (see above). UI thread.
std::shared_ptr<ClipboardTextRead> StartClipboardTextRead();

} // namespace ui
