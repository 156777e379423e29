/*
 * Checks COVTaskDialog in three phases: its defaults and argument checks before it is shown, the
 * live window while it is modal, and the result and fields after DoModal returns. No user takes
 * part: a ScopedModalScript supplies fixed answers, or a ScopedInspector first runs checks on the
 * CTaskDialogWnd and then answers. Either one has to exist before DoModal is called, since the
 * request is made inside that call. The last tests call the link handling directly, without
 * showing the task dialog.
 */
#include "dialogs/OVTaskDialog.h"

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <stdexcept>

namespace
{
const QString kTitle = QStringLiteral("Orvane (using ADO) 6.1");

// The version-5 import offer as the start-up shows it.
std::unique_ptr<COVTaskDialog> ImportOffer()
{
    // The empty first argument is the content. The sentence about the found settings is the main
    // instruction, which the modal request later reports as its text.
    auto dialog = std::make_unique<COVTaskDialog>(
        QString(), QStringLiteral("Orvane (using ADO) 5.0 settings found."), kTitle,
        TDCBF_CANCEL_BUTTON,
        QStringLiteral("Alternatively, from within the application, choose Tools > Settings > "
                       "Import v5.0 Settings... from the main menu."));
    dialog->SetMainIcon(TD_INFORMATION_ICON);
    dialog->AddCommandControl(QStringLiteral("&Import Now"), IDYES);
    // The default has to name a button that exists. IDCANCEL passes because the constructor got
    // TDCBF_CANCEL_BUTTON; an id without a button throws std::invalid_argument.
    dialog->SetDefaultCommandControl(IDCANCEL);
    dialog->SetDialogWidth(280);
    return dialog;
}

// Answers the modal request with the answer after running inspect on the
// dialog while it is shown.
class ScopedInspector
{
public:
    // Installs a modal answerer and keeps the one it replaces. The lambda captures this to count
    // requests, so the object must stay where it is until the modal calls it answers have
    // returned.
    ScopedInspector(int answer, std::function<void(CTaskDialogWnd&)> inspect)
    {
        m_previous = ui::SetModalAnswerer(
            [answer, inspect = std::move(inspect), this](const ui::ModalRequest& request)
            {
                // Counted before the type check, so a modal request of another kind, such as a
                // message box, is included.
                ++m_requests;
                // The cast gives null for another kind of dialog; inspect is then skipped and the
                // answer still returned. That is why some tests set a flag inside inspect to prove
                // that their checks ran.
                if (auto* dialog = qobject_cast<CTaskDialogWnd*>(request.dialog))
                    inspect(*dialog);
                return answer;
            });
    }
    // Puts the earlier answerer back, so scopes have to end in the reverse order of their
    // creation.
    ~ScopedInspector() { ui::SetModalAnswerer(std::move(m_previous)); }
    int Requests() const { return m_requests; }

private:
    ui::ModalAnswerer m_previous;
    int m_requests = 0;
};
} // namespace

TEST(OVTaskDialog, ConstructionSetsTheDefaults)
{
    COVTaskDialog dialog(QStringLiteral("content"), QStringLiteral("main"), kTitle, TDCBF_OK_BUTTON,
                         QStringLiteral("footer"));
    // Compares the whole value, so an extra flag fails the test just as a missing one does.
    EXPECT_EQ(dialog.m_nFlags,
              TDF_ENABLE_HYPERLINKS | TDF_USE_COMMAND_LINKS | TDF_POSITION_RELATIVE_TO_WINDOW);
    EXPECT_EQ(dialog.m_nCommonButtons, TDCBF_OK_BUTTON);
    EXPECT_EQ(dialog.m_nWidth, 0);
    EXPECT_EQ(dialog.m_nDefaultCommandControl, 0);
    EXPECT_EQ(dialog.m_nMainIcon, 0u);
    EXPECT_TRUE(dialog.m_commandControls.empty());
    EXPECT_TRUE(dialog.m_strVerificationText.isEmpty());
    EXPECT_FALSE(dialog.m_bVerificationChecked);
    // Null means the dialog is not shown; the field points to the window while DoModal runs and is
    // null again afterwards.
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_TRUE(COVTaskDialog::IsSupported());
}

TEST(OVTaskDialog, CommonButtonIdsAndFlags)
{
    COVTaskDialog dialog(QString(), QString(), kTitle, 0);
    // Counts the kinds of common button, the first six rows below, and not the buttons of this
    // dialog, which has none.
    EXPECT_EQ(dialog.GetCommonButtonCount(), 6);
    const struct
    {
        int flag;
        int id;
    } cases[] = {{TDCBF_OK_BUTTON, IDOK},
                 {TDCBF_YES_BUTTON, IDYES},
                 {TDCBF_NO_BUTTON, IDNO},
                 {TDCBF_CANCEL_BUTTON, IDCANCEL},
                 {TDCBF_RETRY_BUTTON, IDRETRY},
                 {TDCBF_CLOSE_BUTTON, 8},
                 {64, 0},
                 {3, 0}};
    // Id 0 marks a value that names no single button: 64 lies beyond the six flags, and 3 is OK
    // (1) combined with Yes (2).
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flag);
        EXPECT_EQ(dialog.GetCommonButtonId(c.flag), c.id);
        // The way back is checked for real buttons only: 64 and 3 both give id 0, and one id
        // cannot lead back to two flags.
        if (c.id != 0)
        {
            EXPECT_EQ(dialog.GetCommonButtonFlag(c.id), c.flag);
        }
    }
    EXPECT_EQ(dialog.GetCommonButtonFlag(IDIGNORE), 0);
}

TEST(OVTaskDialog, MisuseBeforeShowingThrowsInvalidArgument)
{
    const struct
    {
        const char* name;
        std::function<void(COVTaskDialog&)> misuse;
    } cases[] = {
        {"empty command text", [](COVTaskDialog& d) { d.AddCommandControl(QString(), 100); }},
        {"state of an unknown id", [](COVTaskDialog& d) { d.SetCommandControlState(99, false); }},
        {"default absent common button",
         [](COVTaskDialog& d) { d.SetDefaultCommandControl(IDNO); }},
        {"default unknown id", [](COVTaskDialog& d) { d.SetDefaultCommandControl(4711); }},
        {"check box without text", [](COVTaskDialog& d) { d.SetVerificationCheckbox(true); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh offer for each row keeps one misuse from affecting the next. It has just the
        // Cancel button and the IDYES command, so IDNO, 99 and 4711 name no button in it, and it
        // has no check box text.
        auto dialog = ImportOffer();
        EXPECT_THROW(c.misuse(*dialog), std::invalid_argument);
    }
}

TEST(OVTaskDialog, DefaultMayBeAPresentCommonOrAnAddedCustomButton)
{
    COVTaskDialog dialog(QString(), QStringLiteral("?"), kTitle, TDCBF_CANCEL_BUTTON);
    EXPECT_NO_THROW(dialog.SetDefaultCommandControl(IDCANCEL));
    EXPECT_EQ(dialog.m_nDefaultCommandControl, IDCANCEL);
    // IDYES is not among this dialog's common buttons, so the command has to be added before it
    // can become the default.
    dialog.AddCommandControl(QStringLiteral("&Restart Now"), IDYES);
    EXPECT_NO_THROW(dialog.SetDefaultCommandControl(IDYES));
    EXPECT_EQ(dialog.m_nDefaultCommandControl, IDYES);
}

TEST(OVTaskDialog, ScriptedAnswerIsReturnedAndTheRequestNamesTheDialog)
{
    const struct
    {
        // The scripted answer and what DoModal must make of it. IDNO belongs to neither the Cancel
        // button nor the IDYES command, so the result is 0 instead of the answer.
        int answer;
        int result;
    } cases[] = {{IDYES, IDYES}, {IDCANCEL, IDCANCEL}, {IDNO, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        testsupport::ScopedModalScript script({c.answer});
        auto dialog = ImportOffer();
        EXPECT_EQ(dialog->DoModal(nullptr), c.result);
        // Has to stop the test on failure, because the checks below index the first request.
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("TaskDialog"));
        EXPECT_EQ(script.Requests()[0].text,
                  QStringLiteral("Orvane (using ADO) 5.0 settings found."));
        EXPECT_EQ(script.Requests()[0].caption, kTitle);
        EXPECT_EQ(dialog->m_hWnd, nullptr);
    }
}

TEST(OVTaskDialog, ShownDialogHasTheImportLinkTheFooterAndCancelAsDefault)
{
    bool inspected = false;
    ScopedInspector inspector(
        IDCANCEL,
        [&inspected](CTaskDialogWnd& window)
        {
            inspected = true;
            const QList<QCommandLinkButton*> links = window.findChildren<QCommandLinkButton*>();
            // A failed ASSERT leaves just this lambda, which must return void for it. The
            // inspector still gives its answer and DoModal still returns.
            ASSERT_EQ(links.size(), 1);
            EXPECT_EQ(links[0]->text(), QStringLiteral("&Import Now"));
            // Ties the id to the widget: the link found by its type must be the same object that
            // the id lookup returns.
            EXPECT_EQ(window.GetButton(IDYES), links[0]);
            auto* cancel = qobject_cast<QPushButton*>(window.GetButton(IDCANCEL));
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->isDefault());
            auto* footer = window.findChild<QLabel*>(QStringLiteral("Footer"));
            ASSERT_NE(footer, nullptr);
            EXPECT_TRUE(footer->text().contains(QStringLiteral("Import v5.0 Settings...")));
            // The check box object exists even without a text, so it is tested for being hidden.
            // isVisibleTo leaves aside whether the window itself is on the screen.
            EXPECT_FALSE(window.findChild<QCheckBox*>()->isVisibleTo(&window));
        });
    auto dialog = ImportOffer();
    EXPECT_EQ(dialog->DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(inspected);
}

TEST(OVTaskDialog, WithoutCustomButtonsCommonButtonsArePushButtons)
{
    bool inspected = false;
    ScopedInspector inspector(IDNO,
                              [&inspected](CTaskDialogWnd& window)
                              {
                                  inspected = true;
                                  // Checked separately because QCommandLinkButton derives from
                                  // QPushButton, so the casts below would accept command links
                                  // too.
                                  EXPECT_TRUE(window.findChildren<QCommandLinkButton*>().isEmpty());
                                  for (int id : {IDYES, IDNO, IDCANCEL})
                                      EXPECT_NE(qobject_cast<QPushButton*>(window.GetButton(id)),
                                                nullptr);
                              });
    COVTaskDialog dialog(QStringLiteral("Disconnect?"), QString(), kTitle,
                         TDCBF_YES_BUTTON | TDCBF_NO_BUTTON | TDCBF_CANCEL_BUTTON);
    EXPECT_EQ(dialog.DoModal(nullptr), IDNO);
    EXPECT_TRUE(inspected);
}

TEST(OVTaskDialog, VerificationStateComesBackAndNeedsItsText)
{
    {
        // The check box shows with its text, starts as set, and the answer's
        // final state comes back.
        ScopedInspector inspector(IDOK,
                                  [](CTaskDialogWnd& window)
                                  {
                                      EXPECT_TRUE(window.IsVerificationChecked());
                                      // Starts set and is cleared here, so the false read after
                                      // DoModal can only come from the window's final state.
                                      window.ClickVerification(false);
                                  });
        COVTaskDialog dialog(QStringLiteral("Results in text"), QString(), kTitle, TDCBF_OK_BUTTON);
        // The text has to come before the state, since SetVerificationCheckbox throws while there
        // is no text.
        dialog.SetVerificationCheckboxText(QStringLiteral("&Do not show this message again"));
        dialog.SetVerificationCheckbox(true);
        EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
        EXPECT_FALSE(dialog.m_bVerificationChecked);
    }
    {
        // A checked flag without a text shows no check box and reports it clear.
        ScopedInspector inspector(IDOK,
                                  [](CTaskDialogWnd& window)
                                  {
                                      EXPECT_FALSE(
                                          window.findChild<QCheckBox*>()->isVisibleTo(&window));
                                      EXPECT_FALSE(window.IsVerificationChecked());
                                  });
        COVTaskDialog dialog(QStringLiteral("Notice"), QString(), kTitle, TDCBF_OK_BUTTON);
        // Sets the flag directly, because SetVerificationCheckbox would throw without a text.
        dialog.m_nFlags |= TDF_VERIFICATION_FLAG_CHECKED;
        EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
        EXPECT_FALSE(dialog.m_bVerificationChecked);
    }
}

TEST(OVTaskDialog, SettersWhileShownThrowOrUpdateTheLiveDialog)
{
    COVTaskDialog dialog(QStringLiteral("Error"), QString(), kTitle, TDCBF_CANCEL_BUTTON);
    dialog.AddCommandControl(QStringLiteral("&Continue\nKeep processing other selected items."), 6);
    dialog.SetVerificationCheckboxText(QStringLiteral("Apply to all"));
    int misuses = 0;
    ScopedInspector inspector(6,
                              [&](CTaskDialogWnd& window)
                              {
                                  EXPECT_EQ(dialog.m_hWnd, &window);
                                  // These five calls must be refused while the window is up. Each
                                  // runs in its own try block, so one refusal does not keep the
                                  // others from being tried, and the total is compared after
                                  // closing.
                                  const std::function<void()> notWhileShown[] = {
                                      [&]
                                      { dialog.SetVerificationCheckboxText(QStringLiteral("x")); },
                                      [&] { dialog.SetDialogWidth(100); },
                                      [&] { dialog.AddCommandControl(QStringLiteral("x"), 7); },
                                      [&] { dialog.SetDefaultCommandControl(IDCANCEL); },
                                      [&] { dialog.DoModal(nullptr); },
                                  };
                                  for (const auto& misuse : notWhileShown)
                                  {
                                      try
                                      {
                                          misuse();
                                      }
                                      catch (const std::invalid_argument&)
                                      {
                                          ++misuses;
                                      }
                                  }
                                  // From here on come setters that are allowed while the dialog is
                                  // shown. They must reach the window at once, so most are
                                  // followed by a read of the live widget.
                                  dialog.SetFooterText(QStringLiteral("Now shown"));
                                  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("Footer"))
                                                  ->text()
                                                  .contains(QStringLiteral("Now shown")));
                                  dialog.SetCommandControlState(6, false);
                                  EXPECT_FALSE(window.GetButton(6)->isEnabled());
                                  // Enabling it again is needed for the result below: a disabled
                                  // button cannot answer, and DoModal would return 0 instead of 6.
                                  dialog.SetCommandControlState(6, true);
                                  EXPECT_TRUE(window.GetButton(6)->isEnabled());
                                  dialog.SetVerificationCheckbox(true);
                                  EXPECT_TRUE(window.IsVerificationChecked());
                                  EXPECT_NO_THROW(dialog.SetMainIcon(TD_ERROR_ICON));
                              });
    EXPECT_EQ(dialog.DoModal(nullptr), 6);
    EXPECT_EQ(misuses, 5);
    // A single request shows that the nested DoModal was refused before it asked for an answer.
    EXPECT_EQ(inspector.Requests(), 1);
    // The state set on the live window is carried back into the field when the dialog closes.
    EXPECT_TRUE(dialog.m_bVerificationChecked);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST(OVTaskDialog, DisabledCommandControlStartsDisabledAndCannotAnswer)
{
    COVTaskDialog dialog(QStringLiteral("Error"), QString(), kTitle, TDCBF_CANCEL_BUTTON);
    dialog.AddCommandControl(QStringLiteral("&Continue"), 6);
    dialog.SetCommandControlState(6, false);
    ScopedInspector inspector(6, [](CTaskDialogWnd& window)
                              { EXPECT_FALSE(window.GetButton(6)->isEnabled()); });
    // The inspector answers 6, but that button is disabled, so the result is 0, as for an id that
    // no button has.
    EXPECT_EQ(dialog.DoModal(nullptr), 0);
    // Shows that the dialog really was put up, so the 0 above does not come from a dialog that
    // never appeared.
    EXPECT_EQ(inspector.Requests(), 1);
}

TEST(OVTaskDialog, LinkTargetsGetTheirBlanksEncoded)
{
    // Blanks become %20 and the rest stays, including the fragment after #. Blanks at the ends are
    // not trimmed, so two blanks give "%20%20", and an empty link stays empty.
    const struct
    {
        const char* href;
        const char* target;
    } cases[] = {
        {"file:///opt/ovado61/readme.htm#CmdLineOptsUsage",
         "file:///opt/ovado61/readme.htm#CmdLineOptsUsage"},
        {"file:///home/a b/Program Files/readme.htm#KLimitations",
         "file:///home/a%20b/Program%20Files/readme.htm#KLimitations"},
        {"  ", "%20%20"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskDialogLinkTarget(QString::fromUtf8(c.href)), QString::fromUtf8(c.target));
}

TEST(OVTaskDialog, LinkThatCannotBeOpenedShowsTheErrorAndKeepsTheDialog)
{
    testsupport::ScopedModalScript script({IDOK});
    COVTaskDialog dialog(QString(), QString(), kTitle, TDCBF_OK_BUTTON);
    // The temporary folder is made, but the test never creates the subfolder below it, so the link
    // has no file to open.
    const QString missing = testsupport::MakeTempFolder(QStringLiteral("links")) +
                            QStringLiteral("/no such/readme.htm");
    // The handler returns S_OK although the link fails; the failure shows in the message box
    // checked below.
    EXPECT_EQ(dialog.OnHyperlinkClick(QStringLiteral("file://") + missing), S_OK);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].kind, QStringLiteral("MessageBox"));
    // The type combines button and icon bits, so the icon is masked out before comparing.
    EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(script.Requests()[0].text.isEmpty());
}

TEST(OVTaskDialog, LinkOfAnotherSchemeIsRefusedWithAMessage)
{
    // The last entry has no scheme at all and must be refused like the two whose scheme is not
    // accepted.
    for (const char* href : {"javascript:alert(1)", "smb://server/share", "xterm"})
    {
        SCOPED_TRACE(href);
        // Created anew for each link, so its request list starts empty and the count of 1 belongs
        // to this link.
        testsupport::ScopedModalScript script({IDOK});
        COVTaskDialog dialog(QString(), QString(), kTitle, TDCBF_OK_BUTTON);
        EXPECT_EQ(dialog.OnHyperlinkClick(QString::fromUtf8(href)), S_OK);
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, MB_ICONERROR);
        EXPECT_TRUE(script.Requests()[0].text.contains(
            QStringLiteral("only http, https, file and mailto links are opened")));
    }
}
