/*
 * Checks the task dialog at three levels: the helpers that convert texts and button ids, the
 * dialog window driven directly, and the blocking call that returns the user's choice. Most window
 * tests start from one shared configuration, change the fields they care about, and watch the
 * result through child widgets or a notification callback. The blocking call normally gets its
 * answer from a replaceable answerer instead of a user; that answerer outlasts a single call, so a
 * test that swaps it has to put the old one back. One test removes the answerer and lets the
 * dialog run its own event loop.
 */
#include "platform/ui/TaskDialog.h"

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <vector>

namespace
{
// Custom ids must differ from the common button ids, since GetButton finds both kinds by id alone.
constexpr int kContinue = 101;
constexpr int kSkip = 102;

// Returned by value, so a test can alter its own configuration without affecting the others. It
// offers two custom buttons plus a common Cancel, and has no radio buttons and no expandable
// details.
TASKDIALOGCONFIG QuestionConfig()
{
    TASKDIALOGCONFIG config;
    config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_USE_COMMAND_LINKS;
    config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
    config.pszWindowTitle = QStringLiteral("Orvane (using ADO) 6.1");
    config.pszMainInstruction = QStringLiteral("The file could not be opened.");
    config.pszContent = QStringLiteral("See <a href=\"file:///opt/readme.htm#Files\">Files</a>.");
    // The first line break splits a button's text: with command links the part before it becomes
    // the link's text and the rest its note. "Skip" has no break, so its note is empty.
    config.buttons = {
        {kContinue, QStringLiteral("&Continue\nKeep processing other selected items.")},
        {kSkip, QStringLiteral("&Skip")}};
    config.pszVerificationText = QStringLiteral("&Do not show this message again");
    config.pszFooter = QStringLiteral("The other files stay open.");
    config.pszMainIcon = TD_ERROR_ICON;
    return config;
}

// Gives null when no label has that object name. Several tests use the result unchecked, so the
// names here must match those the dialog gives its labels.
QLabel* Label(const QWidget& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

// Records every notification with its parameter.
struct Recorder
{
    std::vector<std::pair<unsigned, int>> events;
    QString href;
    // The returned callback holds a pointer to this recorder. The recorder must outlive the
    // dialog, which still notifies while it is being destroyed, so the tests declare it before the
    // dialog.
    PFTASKDIALOGCALLBACK Callback()
    {
        return [this](CTaskDialogWnd*, const TASKDIALOGNOTIFY& n)
        {
            events.emplace_back(n.code, n.wParam);
            if (n.code == TDN_HYPERLINK_CLICKED)
                href = n.href;
            // TASKDIALOG_S_OK lets a button click go on to close the dialog, so recording does not
            // change how it behaves.
            return TASKDIALOG_S_OK;
        };
    }
    // Looks for one event with both values equal. Neither the order of events nor how often one
    // came is checked.
    bool Has(unsigned code, int wParam) const
    {
        for (const auto& event : events)
        {
            if (event.first == code && event.second == wParam)
                return true;
        }
        return false;
    }
};
} // namespace

TEST(TaskDialogText, AnchorsStayLinksAndEverythingElseIsShownAsTyped)
{
    // A complete anchor survives, with its tag and attribute in lower case and its address in
    // double quotes, while the text inside it is still escaped. A Windows line end gives one
    // break, not two. In the last row a stray quote inside the address spoils the anchor, so the
    // whole text is shown as typed.
    const struct
    {
        const char* text;
        const char* html;
    } cases[] = {
        {"plain", "plain"},
        {"a < b & c", "a &lt; b &amp; c"},
        {"<b>bold</b>", "&lt;b&gt;bold&lt;/b&gt;"},
        {"one\ntwo\r\nthree", "one<br>two<br>three"},
        {"See <a href=\"file:///x/readme.htm#A\">Usage</a>.",
         "See <a href=\"file:///x/readme.htm#A\">Usage</a>."},
        {"<A HREF='http://h/p q'>x & y</A>", "<a href=\"http://h/p q\">x &amp; y</a>"},
        {"<a href=\"a\"b\">x</a>", "&lt;a href=&quot;a&quot;b&quot;&gt;x&lt;/a&gt;"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TaskDialogTextToHtml(QString::fromUtf8(c.text)), QString::fromUtf8(c.html));
    }
}

TEST(TaskDialogCommonButtons, FlagsAndIdsMapBothWays)
{
    const struct
    {
        int flag;
        int id;
    } cases[] = {{TDCBF_OK_BUTTON, IDOK},       {TDCBF_YES_BUTTON, IDYES},
                 {TDCBF_NO_BUTTON, IDNO},       {TDCBF_CANCEL_BUTTON, IDCANCEL},
                 {TDCBF_RETRY_BUTTON, IDRETRY}, {TDCBF_CLOSE_BUTTON, 8}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(TaskDialogCommonButtonId(c.flag), c.id);
        EXPECT_EQ(TaskDialogCommonButtonFlag(c.id), c.flag);
    }
    // The lookup takes exactly one flag: a combination gives 0, not the id of its first flag. In
    // the other direction, 0 also stands for an id that has no flag.
    EXPECT_EQ(TaskDialogCommonButtonId(TDCBF_OK_BUTTON | TDCBF_CANCEL_BUTTON), 0);
    EXPECT_EQ(TaskDialogCommonButtonFlag(IDIGNORE), 0);
}

TEST(TaskDialogWindow, ShowsCommandLinksWithNotesFooterAndCheckBox)
{
    Recorder recorder;
    TASKDIALOGCONFIG config = QuestionConfig();
    config.pfCallback = recorder.Callback();
    // On the heap so that the test can destroy the dialog itself and then look for the last
    // notification while the recorder still exists.
    auto* dialog = new CTaskDialogWnd(config, nullptr);
    dialog->show();
    QApplication::processEvents();

    const QList<QCommandLinkButton*> links = dialog->findChildren<QCommandLinkButton*>();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0]->text(), QStringLiteral("&Continue"));
    EXPECT_EQ(links[0]->description(), QStringLiteral("Keep processing other selected items."));
    EXPECT_EQ(links[1]->text(), QStringLiteral("&Skip"));
    EXPECT_TRUE(links[1]->description().isEmpty());
    EXPECT_EQ(dialog->GetButton(kContinue), links[0]);
    ASSERT_NE(dialog->GetButton(IDCANCEL), nullptr);
    EXPECT_EQ(dialog->GetButton(IDCANCEL)->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->GetButton(IDOK), nullptr);

    QLabel* footer = Label(*dialog, "Footer");
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_TRUE(footer->text().contains(QStringLiteral("The other files stay open.")));
    EXPECT_TRUE(Label(*dialog, "MainInstruction")->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Orvane (using ADO) 6.1"));
    auto* check = dialog->findChild<QCheckBox*>();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(check->isChecked());

    // A click on the link in the content is reported with its target.
    emit Label(*dialog, "Content")->linkActivated(QStringLiteral("file:///opt/readme.htm#Files"));
    EXPECT_EQ(recorder.href, QStringLiteral("file:///opt/readme.htm#Files"));

    // The click closes the dialog but does not delete it, so the clicked id can still be read
    // afterwards.
    links[1]->click();
    EXPECT_EQ(dialog->GetClickedButton(), kSkip);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(recorder.Has(TDN_DIALOG_CONSTRUCTED, 0));
    EXPECT_TRUE(recorder.Has(TDN_BUTTON_CLICKED, kSkip));
    delete dialog;
    EXPECT_TRUE(recorder.Has(TDN_DESTROYED, 0));
}

TEST(TaskDialogWindow, CustomButtonsWithoutCommandLinksArePushButtons)
{
    TASKDIALOGCONFIG config = QuestionConfig();
    config.dwFlags = 0;
    CTaskDialogWnd dialog(config, nullptr);
    // The cast below would also succeed for a command link, because QCommandLinkButton derives
    // from QPushButton. This check is what rules command links out.
    EXPECT_TRUE(dialog.findChildren<QCommandLinkButton*>().isEmpty());
    EXPECT_NE(qobject_cast<QPushButton*>(dialog.GetButton(kSkip)), nullptr);
}

TEST(TaskDialogWindow, ADialogWithoutButtonsOffersOk)
{
    TASKDIALOGCONFIG config;
    config.pszContent = QStringLiteral("Done.");
    CTaskDialogWnd dialog(config, nullptr);
    ASSERT_NE(dialog.GetButton(IDOK), nullptr);
    // The OK button added as a fallback does not make the dialog cancellable: there is neither a
    // Cancel button nor the flag that allows cancelling.
    EXPECT_FALSE(dialog.CanClose(IDCANCEL));
}

TEST(TaskDialogWindow, EscapeCancelsOnlyWhenTheDialogOffersCancelling)
{
    // Either a Cancel button or the cancellation flag is enough, and both report IDCANCEL, even
    // where the flag stands beside an OK button only. With Yes and No alone the clicked id stays 0
    // and the dialog stays open.
    const struct
    {
        int commonButtons;
        unsigned flags;
        int closedWith;
    } cases[] = {{TDCBF_CANCEL_BUTTON, 0, IDCANCEL},
                 {TDCBF_OK_BUTTON, TDF_ALLOW_DIALOG_CANCELLATION, IDCANCEL},
                 {TDCBF_YES_BUTTON | TDCBF_NO_BUTTON, 0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.commonButtons);
        TASKDIALOGCONFIG config;
        config.dwCommonButtons = c.commonButtons;
        config.dwFlags = c.flags;
        CTaskDialogWnd dialog(config, nullptr);
        dialog.show();
        // QDialog calls reject() when Escape is pressed, so this takes the same path without a key
        // event.
        dialog.reject();
        EXPECT_EQ(dialog.GetClickedButton(), c.closedWith);
        EXPECT_EQ(dialog.isVisible(), c.closedWith == 0);
    }
}

TEST(TaskDialogWindow, CallbackCanKeepTheDialogOpenAndDisableButtons)
{
    TASKDIALOGCONFIG config = QuestionConfig();
    config.pfCallback = [](CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& n)
    {
        if (n.code == TDN_DIALOG_CONSTRUCTED)
            hwnd->EnableButton(kSkip, false);
        // TASKDIALOG_S_FALSE refuses the close, here for Continue alone.
        return n.code == TDN_BUTTON_CLICKED && n.wParam == kContinue ? TASKDIALOG_S_FALSE
                                                                     : TASKDIALOG_S_OK;
    };
    CTaskDialogWnd dialog(config, nullptr);
    dialog.show();
    EXPECT_FALSE(dialog.GetButton(kSkip)->isEnabled());
    // The two clicks fail for different reasons: Skip is disabled, and Continue is refused by the
    // callback. Were Skip's click let through, the callback would allow it to close the dialog.
    // Neither may leave its id behind as the clicked button.
    dialog.ClickButton(kSkip);
    dialog.ClickButton(kContinue);
    EXPECT_EQ(dialog.GetClickedButton(), 0);
    EXPECT_TRUE(dialog.isVisible());
    dialog.ClickButton(IDCANCEL);
    EXPECT_EQ(dialog.GetClickedButton(), IDCANCEL);
}

TEST(TaskDialogWindow, LiveTextsIconAndExpansionFollowTheCalls)
{
    TASKDIALOGCONFIG config = QuestionConfig();
    config.pszExpandedInformation = QStringLiteral("Error 5: Access is denied.");
    config.pszCollapsedControlText = QStringLiteral("Show error");
    config.pszExpandedControlText = QStringLiteral("Hide error");
    Recorder recorder;
    config.pfCallback = recorder.Callback();
    CTaskDialogWnd dialog(config, nullptr);
    dialog.show();
    QLabel* details = Label(dialog, "ExpandedInformation");
    auto* expando = dialog.findChild<QToolButton*>(QStringLiteral("Expando"));
    ASSERT_NE(expando, nullptr);
    // The details label exists from the start and is only hidden, so the same pointer serves after
    // expanding.
    EXPECT_FALSE(details->isVisible());
    EXPECT_EQ(expando->text(), QStringLiteral("Show error"));
    expando->click();
    EXPECT_TRUE(details->isVisible());
    EXPECT_EQ(expando->text(), QStringLiteral("Hide error"));
    // The parameter carries the new state, 1 for expanded.
    EXPECT_TRUE(recorder.Has(TDN_EXPANDO_BUTTON_CLICKED, 1));

    // An empty text hides the footer label rather than removing it, so it can still be looked up.
    dialog.SetElementText(TDE_FOOTER, QString());
    EXPECT_FALSE(Label(dialog, "Footer")->isVisible());
    dialog.SetElementText(TDE_EXPANDED_INFORMATION, QStringLiteral("Error 32"));
    EXPECT_EQ(details->text(), QStringLiteral("Error 32"));

    dialog.ClickVerification(true);
    EXPECT_TRUE(dialog.IsVerificationChecked());
    EXPECT_TRUE(recorder.Has(TDN_VERIFICATION_CLICKED, 1));
    dialog.ClickButton(IDCANCEL);
}

TEST(TaskDialogWindow, WidthInDialogUnitsSetsTheWidth)
{
    TASKDIALOGCONFIG config = QuestionConfig();
    config.cxWidth = 280;
    CTaskDialogWnd wide(config, nullptr);
    config.cxWidth = 140;
    CTaskDialogWnd narrow(config, nullptr);
    // The expected width is computed with the dialog's own font, because dialog units scale with
    // it and a fixed pixel count would fail on other systems.
    EXPECT_EQ(wide.width(), TaskDialogUnitsToPixels(280, wide.font()));
    EXPECT_GT(wide.width(), narrow.width() + 100);
}

TEST(TaskDialogIndirect, ScriptedAnswerIsTheClickedButton)
{
    // One answer for each of the two calls below, used in order. The requests pile up in the same
    // script, so the second call is found at index 1.
    testsupport::ScopedModalScript script({kContinue, IDCANCEL});
    Recorder recorder;
    TASKDIALOGCONFIG config = QuestionConfig();
    config.pfCallback = recorder.Callback();
    // The starting values differ from the expected results, so a result that was never written
    // would be noticed.
    int button = -1;
    int radio = -1;
    bool checked = true;
    ASSERT_TRUE(TaskDialogIndirect(config, &button, &radio, &checked));
    EXPECT_EQ(button, kContinue);
    EXPECT_EQ(radio, 0);
    EXPECT_FALSE(checked);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("TaskDialog"));
    EXPECT_EQ(script.Requests()[0].text, QStringLiteral("The file could not be opened."));
    EXPECT_EQ(script.Requests()[0].caption, QStringLiteral("Orvane (using ADO) 6.1"));
    EXPECT_TRUE(recorder.Has(TDN_CREATED, 0));
    EXPECT_TRUE(recorder.Has(TDN_BUTTON_CLICKED, kContinue));
    EXPECT_TRUE(recorder.Has(TDN_DESTROYED, 0));

    config.pszMainInstruction.clear();
    ASSERT_TRUE(TaskDialogIndirect(config, &button, nullptr, nullptr));
    EXPECT_EQ(button, IDCANCEL);
    // Without a main instruction the request carries what the user reads: the content.
    EXPECT_EQ(script.Requests()[1].text, config.pszContent);
}

TEST(TaskDialogIndirect, ScriptCanTickTheCheckBox)
{
    // The answerer receives the live dialog and can work its controls before naming a button. The
    // tick is reported even though the answer is Cancel.
    ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [](const ui::ModalRequest& request)
        {
            qobject_cast<CTaskDialogWnd*>(request.dialog)->ClickVerification(true);
            return IDCANCEL;
        });
    int button = 0;
    bool checked = false;
    const bool shown = TaskDialogIndirect(QuestionConfig(), &button, nullptr, &checked);
    // Restored before the assertion, which leaves the test at once on failure and would otherwise
    // pass this answerer on to later tests.
    ui::SetModalAnswerer(std::move(previous));
    ASSERT_TRUE(shown);
    EXPECT_EQ(button, IDCANCEL);
    EXPECT_TRUE(checked);
}

TEST(TaskDialogIndirect, AnswerNamingNoUsableButtonFails)
{
    TASKDIALOGCONFIG config = QuestionConfig();
    config.pfCallback = [](CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& n)
    {
        if (n.code == TDN_DIALOG_CONSTRUCTED)
            hwnd->EnableButton(kSkip, false);
        return TASKDIALOG_S_OK;
    };
    // OK and Yes are not in this configuration, Skip is there but disabled, and 0 names no button.
    // In each case the call fails and sets the button to 0 instead of leaving it at -1.
    for (int answer : {IDOK, IDYES, kSkip, 0})
    {
        SCOPED_TRACE(answer);
        testsupport::ScopedModalScript script({answer});
        int button = -1;
        EXPECT_FALSE(TaskDialogIndirect(config, &button, nullptr, nullptr));
        EXPECT_EQ(button, 0);
    }
}

TEST(TaskDialogIndirect, RealDialogReturnsTheButtonClickedWhileItRuns)
{
    // No answerer: the dialog really runs; the callback clicks once it is up.
    ui::ModalAnswerer previous = ui::SetModalAnswerer({});
    TASKDIALOGCONFIG config = QuestionConfig();
    bool verificationChecked = false;
    config.pfCallback = [](CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& n)
    {
        if (n.code == TDN_CREATED)
        {
            // The clicks wait for the event loop, so they come after this callback has returned.
            // The box is ticked first because the button click closes the dialog. With the dialog
            // as context, a timer still pending when it is destroyed never fires.
            QTimer::singleShot(0, hwnd,
                               [hwnd]
                               {
                                   hwnd->ClickVerification(true);
                                   hwnd->ClickButton(kContinue);
                               });
            // Never let a broken click leave the test waiting.
            QTimer::singleShot(5000, hwnd, [hwnd] { hwnd->done(0); });
        }
        return TASKDIALOG_S_OK;
    };
    int button = 0;
    const bool shown = TaskDialogIndirect(config, &button, nullptr, &verificationChecked);
    ui::SetModalAnswerer(std::move(previous));
    ASSERT_TRUE(shown);
    EXPECT_EQ(button, kContinue);
    EXPECT_TRUE(verificationChecked);
}
