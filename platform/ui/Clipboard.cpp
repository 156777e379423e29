#include "platform/ui/Clipboard.h"
#include "platform/ui/ClipboardRead.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <QPointer>

#include <memory>

namespace ui
{
namespace
{
QClipboard* SystemClipboard(QString& errorText)
{
    QClipboard* clipboard = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::clipboard()
                                : nullptr;
    if (!clipboard)
        errorText = QStringLiteral("The clipboard is not available.");
    return clipboard;
}

long long HeaderOffset(const QByteArray& header, const char* name)
{
    const QRegularExpression pattern(
        QStringLiteral("(?:^|[\\r\\n])%1:(-?\\d+)").arg(QLatin1String(name)));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(header));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
} // namespace

bool SetClipboardText(const QString& text, QString& errorText)
{
    QClipboard* clipboard = SystemClipboard(errorText);
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

bool SetClipboardHtml(const QString& html, const QString& plainText, QString& errorText)
{
    QClipboard* clipboard = SystemClipboard(errorText);
    if (!clipboard)
        return false;
    auto data = std::make_unique<QMimeData>();
    data->setHtml(HtmlFromHtmlFormat(html));
    data->setText(plainText);
    clipboard->setMimeData(data.release()); // the clipboard takes ownership
    return true;
}

QString GetClipboardText()
{
    QString errorText;
    QClipboard* clipboard = SystemClipboard(errorText);
    return clipboard ? clipboard->text() : QString();
}

namespace
{
struct ClipboardTextState
{
    QPointer<QClipboard> watched; // the clipboard whose changes reset bKnown
    bool bKnown = false;
    bool bHasText = false;
    long nQueries = 0;
    // Another program's answer on its way, asked off the window's thread.
    std::shared_ptr<ClipboardOffer> offer;
};

ClipboardTextState& TextState()
{
    static ClipboardTextState state;
    return state;
}
} // namespace

bool ClipboardHasText()
{
    QString errorText;
    QClipboard* clipboard = SystemClipboard(errorText);
    if (!clipboard)
        return false;
    ClipboardTextState& state = TextState();
    if (state.watched != clipboard)
    {
        state.watched = clipboard;
        state.bKnown = false;
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard,
                         []
                         {
                             TextState().bKnown = false;
                             TextState().offer.reset();
                         });
    }
    if (state.bKnown)
        return state.bHasText;
    // Another program's clipboard is asked by a thread of its own: one that
    // never answers must not stop the window. Until it has answered (and
    // where it never does) Paste stays enabled, and the paste says what
    // came.
    if (state.offer && state.offer->bDone.load())
    {
        state.bHasText = !state.offer->bAnswered || state.offer->bHasText;
        state.bKnown = true;
        state.offer.reset();
        return state.bHasText;
    }
    if (state.offer)
        return true;
    ++state.nQueries;
    if ((state.offer = StartClipboardOfferRead()))
        return true;
    const QMimeData* data = clipboard->mimeData();
    state.bHasText = data && data->hasText();
    state.bKnown = true;
    return state.bHasText;
}

long ClipboardTextQueries()
{
    return TextState().nQueries;
}

QString HtmlFromHtmlFormat(const QString& payload)
{
    if (!payload.startsWith(QLatin1String("Version:")))
        return payload;
    // The offsets count bytes of the UTF-8 payload.
    const QByteArray bytes = payload.toUtf8();
    const QByteArray header = bytes.left(bytes.indexOf('<'));
    long long start = HeaderOffset(header, "StartHTML");
    long long end = HeaderOffset(header, "EndHTML");
    if (start < 0 || end < 0)
    {
        // A writer may give the fragment alone (StartHTML:-1).
        start = HeaderOffset(header, "StartFragment");
        end = HeaderOffset(header, "EndFragment");
    }
    if (start < 0 || end < start || end > bytes.size())
        return QString();
    return QString::fromUtf8(bytes.mid(start, end - start));
}

} // namespace ui
