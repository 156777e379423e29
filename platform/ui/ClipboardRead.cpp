#include "platform/ui/ClipboardRead.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <algorithm>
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
// How long the owner may take to say what it offers.
constexpr std::chrono::seconds kOfferTimeout{2};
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

// The next event, or null when bStop is set, the connection broke or the
// owner has been silent for bound (bSilent then set).
EventPtr WaitForEvent(xcb_connection_t* c, const std::atomic<bool>& bStop,
                      std::chrono::steady_clock::duration bound, bool& bSilent)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;)
    {
        if (xcb_generic_event_t* event = xcb_poll_for_event(c))
            return EventPtr(event);
        if (xcb_connection_has_error(c) || bStop.load())
            return nullptr;
        if (std::chrono::steady_clock::now() > deadline)
        {
            bSilent = true;
            return nullptr;
        }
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

// A window of the read's own, told of changes to its properties, where
// the owner puts its answers.
xcb_window_t MakeRequestor(xcb_connection_t* c, int nScreen)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < nScreen && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    if (!screens.data)
        return XCB_WINDOW_NONE;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    return window;
}

enum class Answer
{
    Given,    // the owner put its answer in the property
    Refused,  // the owner (or the server, for no owner) said it has none
    NoAnswer, // the owner stayed silent past the bound
    Failed,   // the read was stopped or the connection broke
};

// Asks the owner of selection for target into property of window and
// waits for its notice.
Answer Ask(xcb_connection_t* c, xcb_window_t window, xcb_atom_t selection, xcb_atom_t target,
           xcb_atom_t property, const std::atomic<bool>& bStop,
           std::chrono::steady_clock::duration bound)
{
    xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (;;)
    {
        bool bSilent = false;
        const EventPtr event = WaitForEvent(c, bStop, bound, bSilent);
        if (!event)
            return bSilent ? Answer::NoAnswer : Answer::Failed;
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->requestor != window || notify->target != target)
            continue;
        return notify->property == XCB_ATOM_NONE ? Answer::Refused : Answer::Given;
    }
}

// The transfer of selection's text into text, as the ICCCM describes it,
// the INCR protocol included: as UTF8_STRING, else as Latin-1 STRING.
Answer Transfer(xcb_connection_t* c, int nScreen, xcb_atom_t selection, ClipboardTextRead& read,
                QString& text)
{
    const xcb_window_t window = MakeRequestor(c, nScreen);
    const xcb_atom_t utf8 = Atom(c, "UTF8_STRING");
    const xcb_atom_t incr = Atom(c, "INCR");
    const xcb_atom_t property = Atom(c, "OV_CLIPBOARD_TEXT");
    if (window == XCB_WINDOW_NONE || !selection || !utf8 || !incr || !property)
        return Answer::Failed;
    // The text targets programs offer, the best first.
    const xcb_atom_t targets[] = {utf8, Atom(c, "text/plain;charset=utf-8"), XCB_ATOM_STRING};
    xcb_atom_t target = XCB_ATOM_NONE;
    Answer answer = Answer::Refused;
    for (const xcb_atom_t candidate : targets)
    {
        if (!candidate)
            continue;
        target = candidate;
        answer = Ask(c, window, selection, target, property, read.bStop, kOwnerTimeout);
        if (answer != Answer::Refused)
            break;
    }
    if (answer != Answer::Given)
        return answer;
    QStringDecoder decoder(target == XCB_ATOM_STRING ? QStringDecoder::Latin1
                                                     : QStringDecoder::Utf8);
    const PropertyPtr first = TakeProperty(c, window, property);
    if (!first)
        return Answer::Failed;
    if (first->type != incr)
    {
        Append(decoder, text, first.get());
        return !decoder.hasError() ? Answer::Given : Answer::Refused;
    }
    // Deleting the INCR property started the pieces.
    xcb_flush(c);
    long long nBytes = 0;
    for (;;)
    {
        bool bSilent = false;
        const EventPtr event = WaitForEvent(c, read.bStop, kOwnerTimeout, bSilent);
        if (!event)
            return bSilent ? Answer::NoAnswer : Answer::Failed;
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        if (change->window != window || change->atom != property ||
            change->state != XCB_PROPERTY_NEW_VALUE)
            continue;
        const PropertyPtr reply = TakeProperty(c, window, property);
        if (!reply)
            return Answer::Failed;
        xcb_flush(c);
        // An empty piece ends the transfer.
        if (xcb_get_property_value_length(reply.get()) == 0)
            return decoder.hasError() ? Answer::Refused : Answer::Given;
        Append(decoder, text, reply.get());
        nBytes += xcb_get_property_value_length(reply.get());
        read.nBytes.store(nBytes);
    }
}

xcb_atom_t SelectionAtom(xcb_connection_t* c, QClipboard::Mode mode)
{
    return mode == QClipboard::Selection ? xcb_atom_t(XCB_ATOM_PRIMARY) : Atom(c, "CLIPBOARD");
}

void Read(const std::shared_ptr<ClipboardTextRead>& read, const QByteArray& display,
          QClipboard::Mode mode)
{
    int nScreen = 0;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &nScreen);
    QString text;
    const Answer answer = xcb_connection_has_error(c)
                              ? Answer::Failed
                              : Transfer(c, nScreen, SelectionAtom(c, mode), *read, text);
    xcb_disconnect(c);
    if (answer == Answer::Given)
        read->text = std::move(text);
    read->bRead = answer == Answer::Given;
    read->bNoAnswer = answer == Answer::NoAnswer;
    read->bDone.store(true);
}

// What the owner offers: its TARGETS, read for the text targets programs
// offer.
void ReadOffer(const std::shared_ptr<ClipboardOffer>& offer, const QByteArray& display)
{
    int nScreen = 0;
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &nScreen);
    if (!xcb_connection_has_error(c))
    {
        const xcb_window_t window = MakeRequestor(c, nScreen);
        const xcb_atom_t targets = Atom(c, "TARGETS");
        const xcb_atom_t property = Atom(c, "OV_CLIPBOARD_TARGETS");
        const std::atomic<bool> bNever{false};
        const Answer answer =
            window == XCB_WINDOW_NONE || !targets || !property
                ? Answer::Failed
                : Ask(c, window, Atom(c, "CLIPBOARD"), targets, property, bNever, kOfferTimeout);
        offer->bAnswered = answer == Answer::Given || answer == Answer::Refused;
        if (answer == Answer::Given)
        {
            const xcb_atom_t texts[] = {Atom(c, "UTF8_STRING"), XCB_ATOM_STRING, Atom(c, "TEXT"),
                                        Atom(c, "text/plain"), Atom(c, "text/plain;charset=utf-8")};
            if (const PropertyPtr reply = TakeProperty(c, window, property);
                reply && reply->type == XCB_ATOM_ATOM)
            {
                const auto* atoms =
                    static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
                const int nAtoms =
                    xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
                for (int i = 0; i < nAtoms && !offer->bHasText; ++i)
                    offer->bHasText =
                        std::find(std::begin(texts), std::end(texts), atoms[i]) != std::end(texts);
            }
        }
    }
    xcb_disconnect(c);
    offer->bDone.store(true);
}
} // namespace

bool IsClipboardForeign(QClipboard::Mode mode)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    return mode == QClipboard::Selection ? !clipboard->ownsSelection()
                                         : !clipboard->ownsClipboard();
}

std::shared_ptr<ClipboardTextRead> StartClipboardTextRead(QClipboard::Mode mode)
{
    // The program's own text is at hand.
    if (!IsClipboardForeign(mode))
        return nullptr;
    auto read = std::make_shared<ClipboardTextRead>();
    // The thread holds only the read's state, shared with the caller: the
    // caller may go (or the program end) before the owner answers.
    std::thread(Read, read, qgetenv("DISPLAY"), mode).detach();
    return read;
}

std::shared_ptr<ClipboardOffer> StartClipboardOfferRead()
{
    if (!IsClipboardForeign())
        return nullptr;
    auto offer = std::make_shared<ClipboardOffer>();
    std::thread(ReadOffer, offer, qgetenv("DISPLAY")).detach();
    return offer;
}

} // namespace ui
