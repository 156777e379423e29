#include "platform/ui/ClipboardRead.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

namespace ui
{
namespace
{
// How long the owner may leave the read without an answer.
constexpr std::chrono::seconds kOwnerTimeout{5};
constexpr int kPollMs = 50;

struct Reply
{
    void operator()(void* p) const { std::free(p); }
};
using EventPtr = std::unique_ptr<xcb_generic_event_t, Reply>;
using PropertyPtr = std::unique_ptr<xcb_get_property_reply_t, Reply>;

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, Reply> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The next event, or null when the read is stopped, the connection broke
// or the owner has been silent for kOwnerTimeout.
EventPtr WaitForEvent(xcb_connection_t* c, const ClipboardTextRead& read)
{
    const auto deadline = std::chrono::steady_clock::now() + kOwnerTimeout;
    for (;;)
    {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c))
            return EventPtr(event);
        if (xcb_connection_has_error(c) || read.bStop.load() ||
            std::chrono::steady_clock::now() > deadline)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, kPollMs);
    }
}

// Reads and deletes the property (deleting it asks an owner that sends in
// pieces for the next piece).
PropertyPtr TakeProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    return PropertyPtr(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
}

// Each piece is decoded as it comes, while the owner prepares the next
// (decoding 20 MB at the end took a third of a second); the decoder keeps
// a character cut between two pieces.
void Append(QStringDecoder& decoder, QString& text, xcb_get_property_reply_t* reply)
{
    text += decoder.decode(QByteArrayView(static_cast<const char*>(xcb_get_property_value(reply)),
                                          xcb_get_property_value_length(reply)));
}

// The transfer of the CLIPBOARD selection as UTF8_STRING into text, as
// the ICCCM describes it, the INCR protocol included.
bool Transfer(xcb_connection_t* c, int nScreen, ClipboardTextRead& read, QString& text)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < nScreen && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    if (!screens.data)
        return false;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    const xcb_atom_t clipboard = Atom(c, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t incr = Atom(c, "INCR");
    const xcb_atom_t property = Atom(c, "OV_CLIPBOARD_TEXT");
    if (!clipboard || !utf8 || !incr || !property)
        return false;
    xcb_convert_selection(c, window, clipboard, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    bool bPieces = false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    long long nBytes = 0;
    for (;;)
    {
        const EventPtr event = WaitForEvent(c, read);
        if (!event)
            return false;
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_NOTIFY && !bPieces)
        {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
            if (notify->requestor != window || notify->property == XCB_ATOM_NONE)
                return false;
            const PropertyPtr reply = TakeProperty(c, window, property);
            if (!reply)
                return false;
            if (reply->type != incr)
            {
                Append(decoder, text, reply.get());
                return reply->type == utf8 && !decoder.hasError();
            }
            // Deleting the INCR property started the pieces.
            bPieces = true;
            xcb_flush(c);
        }
        else if (type == XCB_PROPERTY_NOTIFY && bPieces)
        {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
            if (change->window != window || change->atom != property ||
                change->state != XCB_PROPERTY_NEW_VALUE)
                continue;
            const PropertyPtr reply = TakeProperty(c, window, property);
            if (!reply)
                return false;
            xcb_flush(c);
            // An empty piece ends the transfer.
            if (xcb_get_property_value_length(reply.get()) == 0)
                return !decoder.hasError();
            Append(decoder, text, reply.get());
            nBytes += xcb_get_property_value_length(reply.get());
            read.nBytes.store(nBytes);
        }
    }
}

void Read(const std::shared_ptr<ClipboardTextRead>& read, const QByteArray& display)
{
    int nScreen = 0;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &nScreen);
    QString text;
    const bool bRead = !xcb_connection_has_error(c) && Transfer(c, nScreen, *read, text);
    xcb_disconnect(c);
    if (bRead)
        read->text = std::move(text);
    read->bRead = bRead;
    read->bDone.store(true);
}
} // namespace

std::shared_ptr<ClipboardTextRead> StartClipboardTextRead()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The program's own text is at hand; no owner at all has no text.
    if (!clipboard || clipboard->ownsClipboard())
        return nullptr;
    auto read = std::make_shared<ClipboardTextRead>();
    // The thread holds only the read's state, shared with the caller: the
    // caller may go (or the program end) before the owner answers.
    std::thread(Read, read, qgetenv("DISPLAY")).detach();
    return read;
}

} // namespace ui
