// Another X client takes the clipboard and the primary selection and then
// answers nothing, as a hung program or a frozen remote-desktop window
// does. The window's event loop never stops for more than half a second:
// a key typed lands at once (Paste's state is not asked of the owner on
// the window's thread), Ctrl+V waits for the text with the paste's
// progress and Esc ends it, a paste the owner never answers says so and
// pastes nothing, and the same holds for a middle click in the editor and
// for Ctrl+V in a dialog's text box. Keys typed while a paste waits end
// the wait and go in.
#include "dialogs/ConnectConnectionStringDlg.h"
#include "dialogs/GoToLineDlg.h"
#include "editor/ForeignPaste.h"
#include "editor/OVFindReplaceDialog.h"
#include "platform/ui/ForeignPasteGuard.h"
#include "tests/display/DisplayTest.h"
#include "tests/support/EventLoopWatch.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>
#include <QToolTip>

#include <functional>
#include <string>
#include <vector>

namespace displaytest
{
namespace
{
class SilentClipboardOwnerTest : public DisplayTest
{
protected:
    void TearDown() override
    {
        for (const unsigned long owner : m_owners)
            x.CloseOwnWindow(owner);
        // A paste's tip (a paste stopped by a key) would take the next
        // test's first click where it stands.
        QToolTip::hideText();
        DisplayTest::TearDown();
    }

    QString Status() const { return frame->m_wndStatusBar.GetPaneText(0); }

    // Another client takes the clipboard and the primary selection, and
    // answers nothing from then on.
    bool OwnBothSilently()
    {
        for (const char* selection : {"CLIPBOARD", "PRIMARY"})
        {
            const unsigned long owner = x.OwnSelectionSilently(selection);
            if (owner == 0)
                return false;
            m_owners.push_back(owner);
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        return WaitUntil([&]
                         { return !clipboard->ownsClipboard() && !clipboard->ownsSelection(); });
    }

    // Changing a connected window's connection asks first whether to
    // disconnect it: the question is answered Yes, by a click, once.
    void AnswerDisconnectQuestion()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !XActive(box) ||
            !box->text().contains(QLatin1String("disconnect")) ||
            box->property("ovAnswered").toBool())
            return;
        box->setProperty("ovAnswered", true);
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            ClickAt(yes);
    }

    std::vector<unsigned long> m_owners;
};

TEST_F(SilentClipboardOwnerTest, TheWindowAnswersAndEscEndsEveryPasteOfAnOwnerThatNeverAnswers)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    const QString before = QStringLiteral("select 1");
    editor->setPlainText(before);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    editor->moveCursor(QTextCursor::End);

    testsupport::EventLoopWatch loop;
    const auto loopAnswered = [&](const char* step)
    {
        EXPECT_LT(loop.Longest(), 500)
            << step << ": the window stood still for " << loop.Longest() << " ms";
        loop.Reset();
    };

    ASSERT_TRUE(OwnBothSilently());

    // From the owner's change on, the window answers; a key typed lands
    // at once.
    {
        KeyReceiver receiver(Qt::Key_K);
        x.PressKey(Qt::Key_K);
        ASSERT_TRUE(WaitUntil([&] { return editor->toPlainText().endsWith(QLatin1Char('k')); }));
        // A few idle turns more, where Paste's state is brought up to date.
        QElapsedTimer idle;
        idle.start();
        WaitUntil([&] { return idle.elapsed() > 1500; });
        loopAnswered("a key typed");
        EXPECT_EQ(receiver.Receiver(), editor);
    }
    const QString typed = editor->toPlainText();

    // Ctrl+V: the paste waits for the text with its progress; Esc ends it.
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    EXPECT_EQ(Status(), QStringLiteral("Paste: 0% (Esc stops)"));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor) && !editor->isReadOnly(); },
                          kSettleMs));
    EXPECT_EQ(editor->toPlainText(), typed);
    loopAnswered("Ctrl+V, then Esc");

    // Left alone, the paste gives up on the owner and says so.
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor); }, kSettleMs));
    EXPECT_EQ(Status(), QStringLiteral("Nothing was pasted: the program that holds the clipboard "
                                       "did not answer."));
    EXPECT_EQ(editor->toPlainText(), typed);
    EXPECT_FALSE(editor->isReadOnly());
    loopAnswered("Ctrl+V left to the owner");

    // A middle click pastes the primary selection the same way.
    ClickAt(editor->viewport(), QRect(), 2);
    ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !IsForeignPasteRunning(editor) && !editor->isReadOnly(); },
                          kSettleMs));
    EXPECT_EQ(editor->toPlainText(), typed);
    loopAnswered("a middle click, then Esc");

    // Ctrl+V in a dialog's text box: Esc ends the paste, not the dialog.
    QPointer<CGoToLineDlg> dialog;
    x.PressKey(Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            dialog = frame->findChild<CGoToLineDlg*>();
            return dialog && dialog->isVisible() && XActive(dialog) &&
                   dialog->LineEdit()->hasFocus();
        },
        kSettleMs));
    const QString boxBefore = dialog->LineEdit()->text();
    loop.Reset();
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ui::CForeignPasteGuard::IsPasteWaiting(); }, kSettleMs));
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !ui::CForeignPasteGuard::IsPasteWaiting(); }, kSettleMs));
    EXPECT_TRUE(dialog && dialog->isVisible()) << "Esc closed the dialog, not the paste";
    if (dialog)
    {
        EXPECT_EQ(dialog->LineEdit()->text(), boxBefore);
    }
    loopAnswered("Ctrl+V in a dialog, then Esc");
    if (dialog)
    {
        x.PressKey(Qt::Key_Escape);
        ASSERT_TRUE(WaitUntil([&] { return !dialog || !dialog->isVisible(); }, kSettleMs));
    }

    editor->document()->setModified(false);
    a->GetActiveDocument()->SetModifiedFlag(FALSE);
}

// Keys typed while a paste waits for the owner: the first ends the wait,
// and every one goes in at once where the caret or selection stood, in the
// order typed; the status bar says the paste was stopped. The same holds
// in a dialog's text box.
TEST_F(SilentClipboardOwnerTest, KeysTypedWhileAPasteWaitsEndTheWaitAndGoIn)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    ASSERT_TRUE(OwnBothSilently());

    struct Case
    {
        const char* name;
        int nAnchor;
        int nPosition;
        const char* after; // the editor's text once "de" is typed
    };
    const Case cases[] = {
        {"the caret at the end", 8, 8, "select 1de"},
        {"a selection", 7, 8, "select de"},
        {"the caret inside", 3, 3, "seldeect 1"},
    };
    testsupport::EventLoopWatch loop;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        editor->setPlainText(QStringLiteral("select 1"));
        QTextCursor cursor(editor->document());
        cursor.setPosition(c.nAnchor);
        cursor.setPosition(c.nPosition, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        loop.Reset();
        x.PressKey(Qt::Key_Insert, Qt::ShiftModifier);
        ASSERT_TRUE(WaitUntil([&] { return IsForeignPasteRunning(editor); }, kSettleMs));
        x.PressKey(Qt::Key_D);
        x.PressKey(Qt::Key_E);
        EXPECT_TRUE(
            WaitUntil([&] { return editor->toPlainText() == QLatin1String(c.after); }, kSettleMs))
            << "the editor holds \"" << editor->toPlainText().toStdString() << "\"";
        EXPECT_FALSE(IsForeignPasteRunning(editor));
        EXPECT_FALSE(editor->isReadOnly());
        EXPECT_EQ(
            Status(),
            QStringLiteral("Paste stopped: a key was typed before the clipboard's text came."));
        EXPECT_LT(loop.Longest(), 500) << "the window stood still for " << loop.Longest() << " ms";
    }

    // The same in a dialog's text box: the Find box.
    QPointer<COVFindReplaceDialog> dialog;
    x.PressKey(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            dialog = GetRichEditFindState().pFindReplaceDlg;
            return dialog && dialog->isVisible() && XActive(dialog) &&
                   dialog->FindCombo()->hasFocus();
        },
        kSettleMs));
    dialog->FindCombo()->setEditText(QStringLiteral("ab"));
    dialog->FindCombo()->lineEdit()->setCursorPosition(1);
    loop.Reset();
    x.PressKey(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return ui::CForeignPasteGuard::IsPasteWaiting(); }, kSettleMs));
    x.PressKey(Qt::Key_D);
    x.PressKey(Qt::Key_E);
    EXPECT_TRUE(WaitUntil([&] { return dialog && dialog->FindCombo()->currentText() == "adeb"; },
                          kSettleMs))
        << (dialog ? dialog->FindCombo()->currentText().toStdString() : std::string());
    EXPECT_FALSE(ui::CForeignPasteGuard::IsPasteWaiting());
    EXPECT_LT(loop.Longest(), 500) << "the window stood still for " << loop.Longest() << " ms";
    x.PressKey(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !dialog || !dialog->isVisible(); }, kSettleMs));

    editor->document()->setModified(false);
    a->GetActiveDocument()->SetModifiedFlag(FALSE);
}

// A text field of a dialog, where a test opens its menu: the Find box and
// the Connection String box stand for every field, whose menus one
// mechanism builds.
struct TextFieldCase
{
    const char* name;
    int nOpenKey; // with Ctrl (and Shift) in the editor, it opens the dialog
    Qt::KeyboardModifiers openModifiers;
    // The dialog once it is open, and the field the menu is for.
    std::function<QWidget*()> dialog;
    std::function<QWidget*(QWidget*)> field;
    // The widget a right-click is made on.
    std::function<QWidget*(QWidget*)> clicked;
};

std::vector<TextFieldCase> TextFieldCases()
{
    return {
        {"the Find box", Qt::Key_F, Qt::ControlModifier,
         []() -> QWidget* { return GetRichEditFindState().pFindReplaceDlg; },
         [](QWidget* d) -> QWidget* { return static_cast<COVFindReplaceDialog*>(d)->FindCombo(); },
         [](QWidget* f) -> QWidget* { return static_cast<QComboBox*>(f)->lineEdit(); }},
        {"the Connection String box", Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier,
         []() -> QWidget*
         { return qobject_cast<CConnectConnectionStringDlg*>(QApplication::activeModalWidget()); },
         [](QWidget* d) -> QWidget*
         { return static_cast<CConnectConnectionStringDlg*>(d)->ConnectionStringEdit(); },
         [](QWidget* f) -> QWidget* { return static_cast<QPlainTextEdit*>(f)->viewport(); }},
    };
}

// The text field's own menu, open.
QMenu* OpenFieldMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

QAction* MenuItem(QMenu* menu, const QString& name)
{
    for (QAction* action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == name)
            return action;
    return nullptr;
}

// A right-click or the Menu key in a text field while the owner answers
// nothing: the field's menu opens at once with its items and Paste
// enabled (the owner may hold a text), and Paste from it, as Shift+Insert
// in the field, waits for the text off the window's thread, where Esc
// drops it.
TEST_F(SilentClipboardOwnerTest, ATextFieldsMenuOpensAtOnceAndItsPasteWaitsWithTheWindowAnswering)
{
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    ASSERT_TRUE(OwnBothSilently());

    const QStringList items = {QStringLiteral("Undo"),      QStringLiteral("Redo"),
                               QStringLiteral("Cut"),       QStringLiteral("Copy"),
                               QStringLiteral("Paste"),     QStringLiteral("Delete"),
                               QStringLiteral("Select All")};
    testsupport::EventLoopWatch loop;
    for (const TextFieldCase& c : TextFieldCases())
        for (const bool bMenuKey : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (bMenuKey ? ", the Menu key" : ", a right-click"));
            QPointer<QWidget> dialog;
            QPointer<QWidget> field;
            qint64 nLongest = -1;
            QStringList shown;
            bool bPasteEnabled = false;
            UserScript script;
            script
                .Then(
                    QStringLiteral("the dialog's key in the editor"), [] { return true; },
                    [&] { x.PressKey(c.nOpenKey, c.openModifiers); })
                .Then(
                    QStringLiteral("the dialog, active, the keys in the field"),
                    [&]
                    {
                        dialog = c.dialog();
                        field = dialog ? c.field(dialog) : nullptr;
                        AnswerDisconnectQuestion();
                        return field && field->isVisible() && XActive(dialog) && field->hasFocus();
                    },
                    [&]
                    {
                        loop.Reset();
                        if (bMenuKey)
                            x.PressKey(Qt::Key_Menu);
                        else
                            ClickAt(c.clicked(field), QRect(), 3);
                    })
                .Then(
                    QStringLiteral("the field's menu"), [&] { return OpenFieldMenu() != nullptr; },
                    [&]
                    {
                        nLongest = loop.Longest();
                        QMenu* menu = OpenFieldMenu();
                        for (QAction* action : menu->actions())
                            if (!action->isSeparator())
                                shown << action->text()
                                             .section(QLatin1Char('\t'), 0, 0)
                                             .remove(QLatin1Char('&'));
                        QAction* paste = MenuItem(menu, QStringLiteral("Paste"));
                        bPasteEnabled = paste && paste->isEnabled();
                        if (paste)
                            x.Click(menu->mapToGlobal(menu->actionGeometry(paste).center()));
                    })
                .Then(
                    QStringLiteral("Paste waiting for the text"),
                    [&] { return ui::CForeignPasteGuard::IsPasteWaiting(); },
                    [&] { x.PressKey(Qt::Key_Escape); })
                .Then(
                    QStringLiteral("the paste dropped, the dialog still open"),
                    [&] { return !ui::CForeignPasteGuard::IsPasteWaiting(); },
                    [&]
                    {
                        EXPECT_TRUE(dialog && dialog->isVisible())
                            << "Esc closed the dialog, not the paste";
                        EXPECT_LT(loop.Longest(), 500)
                            << "the window stood still for " << loop.Longest() << " ms";
                        x.PressKey(Qt::Key_Insert, Qt::ShiftModifier);
                    })
                .Then(
                    QStringLiteral("Shift+Insert's paste waiting for the text"),
                    [&] { return ui::CForeignPasteGuard::IsPasteWaiting(); },
                    [&] { x.PressKey(Qt::Key_Escape); })
                .Then(
                    QStringLiteral("that paste dropped too"),
                    [&] { return !ui::CForeignPasteGuard::IsPasteWaiting(); },
                    [&]
                    {
                        EXPECT_LT(loop.Longest(), 500)
                            << "the window stood still for " << loop.Longest() << " ms";
                        x.PressKey(Qt::Key_Escape);
                    })
                .Then(QStringLiteral("the dialog closed"),
                      [&] { return !dialog || !dialog->isVisible(); });
            EXPECT_TRUE(script.Run()) << script.Failed().toStdString() << "; X active \""
                                      << XActiveName().toStdString() << "\"";
            EXPECT_GE(nLongest, 0);
            EXPECT_LT(nLongest, 500)
                << "the window stood still for " << nLongest << " ms before the menu opened";
            EXPECT_EQ(shown, items);
            EXPECT_TRUE(bPasteEnabled);
            ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
        }
}

// Paste from a text field's menu pastes the text of another program that
// answers, and Ctrl+Shift+Insert the primary selection it holds, as Qt's
// fields do.
TEST_F(SilentClipboardOwnerTest, PasteFromATextFieldsMenuPastesAnotherProgramsText)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
        << "xclip is missing (scripts/setup.sh installs it)";
    CChildFrame* a = OpenWindowA();
    ASSERT_TRUE(a);
    CQryView* editor = Editor(a);
    ClickAt(editor);
    ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);

    // xclip holds a text as the clipboard or the primary selection.
    const auto own = [](QProcess& owner, const char* selection, const QString& text)
    {
        owner.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"),
                     QString::fromLatin1(selection), QStringLiteral("-i")});
        if (!owner.waitForStarted())
            return false;
        owner.write(text.toUtf8());
        owner.closeWriteChannel();
        return true;
    };
    const QString text = QStringLiteral("DSN=Grüße;UID=pasted");
    const QString primaryText = QStringLiteral(";PWD=primary");
    QProcess owner;
    QProcess primaryOwner;
    ASSERT_TRUE(own(owner, "clipboard", text));
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return !QGuiApplication::clipboard()->ownsClipboard() && data && data->hasText();
        }));

    for (const TextFieldCase& c : TextFieldCases())
    {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> dialog;
        QPointer<QWidget> field;
        const auto fieldText = [&]
        {
            if (auto* combo = qobject_cast<QComboBox*>(field))
                return combo->currentText();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                return plain->toPlainText();
            return QString();
        };
        QString pasted;
        QString pastedPrimary;
        bool bPrimaryOwned = false;
        UserScript script;
        script
            .Then(
                QStringLiteral("the dialog's key in the editor"), [] { return true; },
                [&] { x.PressKey(c.nOpenKey, c.openModifiers); })
            .Then(
                QStringLiteral("the dialog, active"),
                [&]
                {
                    AnswerDisconnectQuestion();
                    dialog = c.dialog();
                    field = dialog ? c.field(dialog) : nullptr;
                    return field && field->isVisible() && XActive(dialog);
                },
                [&]
                {
                    if (auto* combo = qobject_cast<QComboBox*>(field))
                        combo->clearEditText();
                    else if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
                        plain->clear();
                    ClickAt(c.clicked(field), QRect(), 3);
                })
            .Then(
                QStringLiteral("the field's menu"),
                [&]
                {
                    QMenu* menu = OpenFieldMenu();
                    QAction* paste = menu ? MenuItem(menu, QStringLiteral("Paste")) : nullptr;
                    return paste && paste->isEnabled();
                },
                [&]
                {
                    QMenu* menu = OpenFieldMenu();
                    x.Click(menu->mapToGlobal(
                        menu->actionGeometry(MenuItem(menu, QStringLiteral("Paste"))).center()));
                })
            .Then(
                QStringLiteral("the text pasted"), [&] { return !fieldText().isEmpty(); },
                [&]
                {
                    pasted = fieldText();
                    primaryOwner.kill();
                    primaryOwner.waitForFinished();
                    bPrimaryOwned = own(primaryOwner, "primary", primaryText);
                })
            .Then(
                QStringLiteral("the primary selection another program's"),
                [&]
                {
                    return bPrimaryOwned && !QGuiApplication::clipboard()->ownsSelection() &&
                           QGuiApplication::clipboard()->text(QClipboard::Selection) == primaryText;
                },
                [&] { x.PressKey(Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier); })
            .Then(
                QStringLiteral("the primary selection pasted"),
                [&] { return fieldText().size() > pasted.size(); },
                [&]
                {
                    pastedPrimary = fieldText().mid(pasted.size());
                    x.PressKey(Qt::Key_Escape);
                })
            .Then(QStringLiteral("the dialog closed"),
                  [&] { return !dialog || !dialog->isVisible(); });
        EXPECT_TRUE(script.Run()) << script.Failed().toStdString() << "; X active \""
                                  << XActiveName().toStdString() << "\"";
        EXPECT_EQ(pasted, text);
        EXPECT_EQ(pastedPrimary, primaryText);
        ASSERT_TRUE(WaitUntil([&] { return ActiveIn(a, editor); })) << RunState(a);
    }
    for (QProcess* p : {&owner, &primaryOwner})
    {
        p->kill();
        p->waitForFinished();
    }
}

} // namespace
} // namespace displaytest
