// The first query window of an empty main window, opened through a dialog
// reached by the menus' keys, takes the user's keys at once: letters and
// arrows reach its editor and Ctrl+F4 closes it, with no click first.
#include "tests/display/DisplayTest.h"

#include "dialogs/ConnectConnectionStringDlg.h"
#include "tests/support/ExecuteTestSupport.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace displaytest
{
namespace
{
using FirstWindowKeysTest = DisplayTest;

// Presses the keys that type text (letters, digits, '=' and ';').
void TypeText(XSession& x, const QString& text)
{
    // Whatever is not '=', ';' or a digit is taken for a letter of the A to Z range: 'D' gives
    // Key_A + 3 with Shift, 'v' gives Key_A + 21 without. A space or other punctuation would come
    // out as a wrong key, so the text passed in has to keep to the set above.
    for (const QChar ch : text)
    {
        if (ch == QLatin1Char('='))
            x.PressKey(Qt::Key_Equal);
        else if (ch == QLatin1Char(';'))
            x.PressKey(Qt::Key_Semicolon);
        else if (ch.isDigit())
            x.PressKey(Qt::Key_0 + (ch.unicode() - u'0'));
        else
            x.PressKey(Qt::Key_A + (ch.toLower().unicode() - u'a'),
                       ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
    }
}

// The popup menu open now whose title is title, or null.
QMenu* OpenPopup(const QString& title)
{
    // With submenus open, Qt reports the one opened last, so a match on the title tells a submenu
    // from the parent menu still showing behind it.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The title is compared with its '&' mnemonic mark, so callers pass "&File", not "File".
    return menu && menu->isVisible() && menu->title() == title ? menu : nullptr;
}

TEST_F(FirstWindowKeysTest, FirstWindowFromTheConnectionStringDialogTakesTheKeys)
{
    // The name has to match the DSN typed into the dialog further down, and it is made of letters
    // so that TypeText can type it.
    testsupport::ExecuteOdbcFixture source(QStringLiteral("OvFirstKeys"),
                                           {QStringLiteral("create table alpha(n integer)")});
    ASSERT_TRUE(source.IsReady()) << source.ErrorText().toStdString();
    ASSERT_TRUE(frame->m_queryWindows.empty());

    // Set while the script polls; it turns null by itself once the dialog is deleted, which the
    // last step waits for.
    QPointer<CConnectConnectionStringDlg> dialog;
    UserScript script;
    // A menu letter is pressed once the menu it belongs to is open; sent sooner, it would go to
    // the parent menu or to the window.
    script
        .Then(
            QStringLiteral("Alt+F"), [] { return true; },
            [&] { x.PressKey(Qt::Key_F, Qt::AltModifier); })
        .Then(
            QStringLiteral("the File menu, N"),
            [] { return OpenPopup(QStringLiteral("&File")) != nullptr; },
            [&] { x.PressKey(Qt::Key_N); })
        .Then(
            QStringLiteral("File > New, Q"),
            [] { return OpenPopup(QStringLiteral("&New")) != nullptr; },
            [&] { x.PressKey(Qt::Key_Q); })
        .Then(
            QStringLiteral("File > New > Query with New Connection, S"),
            [] { return OpenPopup(QStringLiteral("&Query with New Connection")) != nullptr; },
            [&] { x.PressKey(Qt::Key_S); })
        .Then(
            QStringLiteral("the connection string dialog, active, its text taking the keys"),
            [&]
            {
                // Looked up again at each poll, null until the dialog is the modal one. The edit
                // must have the focus too, or the first letters typed could be lost.
                dialog =
                    qobject_cast<CConnectConnectionStringDlg*>(QApplication::activeModalWidget());
                return dialog && XActive(dialog) && dialog->ConnectionStringEdit()->hasFocus();
            },
            [&] { TypeText(x, QStringLiteral("DSN=OvFirstKeys")); })
        .Then(
            QStringLiteral("the string typed, OK clicked"),
            [&] {
                // OK waits for the whole string, so the dialog cannot be accepted with a part of
                // it.
                return dialog && dialog->ConnectionStringEdit()->toPlainText() == "DSN=OvFirstKeys";
            },
            [&]
            {
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                ClickAt(buttons->button(QDialogButtonBox::Ok));
            })
        .Then(QStringLiteral("the new window made and the dialog gone"),
              [&] { return !dialog && frame->m_queryWindows.size() == 1; });
    ASSERT_TRUE(script.Run()) << script.Failed().toStdString();
    // Safe to take the front: the script's last step held just when there was one window.
    CChildFrame* window = frame->m_queryWindows.front();
    CQryView* editor = Editor(window);
    EXPECT_TRUE(window->IsZoomed()) << "the first window opens maximised";

    // No click: the next keys type into the new window's editor, an arrow
    // moves its caret, and Ctrl+F4 closes it.
    x.PressKey(Qt::Key_A);
    // The caret stands after "ab"; Left puts it between the two letters, and c then makes "acb". A
    // lost arrow would leave "abc" instead.
    x.PressKey(Qt::Key_B);
    x.PressKey(Qt::Key_Left);
    x.PressKey(Qt::Key_C);
    ASSERT_TRUE(
        WaitUntil([&] { return editor->toPlainText() == QStringLiteral("acb"); }, kSettleMs))
        << "the editor holds \"" << editor->toPlainText().toStdString()
        << "\"; active: " << XActiveName().toStdString() << "; " << RunState(window);
    EXPECT_TRUE(ActiveIn(window, editor));
    // Both the editor's document and the window's are marked unmodified, so that Ctrl+F4 has no
    // unsaved text to ask about.
    editor->document()->setModified(false);
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    // The window may be deleted while the wait polls, so a null pointer counts as closed and is
    // tested before IsDestroyed is called.
    const QPointer<CChildFrame> closing = window;
    x.PressKey(Qt::Key_F4, Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return !closing || closing->IsDestroyed(); }, kSettleMs))
        << "Ctrl+F4 left the window open";
}

} // namespace
} // namespace displaytest
