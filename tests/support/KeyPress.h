// A key press as the user makes it: the key is first offered to the
// shortcuts of the window the widget is in (the step of a real key press
// that Qt's own test tools take), and reaches the widget, pressed and
// released, only when no shortcut takes it. Test main thread only.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

extern Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                                      Qt::KeyboardModifiers mods,
                                                      const QString& text, bool autorep,
                                                      ushort count);

namespace testsupport
{

inline void PressKey(QWidget* widget, int nKey, Qt::KeyboardModifiers modifiers)
{
    if (qt_sendShortcutOverrideEvent(widget, 0, nKey, modifiers, QString(), false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, nKey, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, nKey, modifiers);
    QApplication::sendEvent(widget, &release);
}

// Types text into widget a key at a time, each character the key press
// (and release) that makes it, as a keyboard sends them: letters as their
// keys, capitals with Shift.
inline void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
    {
        const int nKey =
            ch.isLetter() && ch.unicode() < 128 ? ch.toUpper().unicode() : ch.unicode();
        const Qt::KeyboardModifiers modifiers = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent press(QEvent::KeyPress, nKey, modifiers, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, nKey, modifiers, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

} // namespace testsupport
