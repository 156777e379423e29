/*
 * Checks message boxes from two sides. The first tests answer them from a script and look at the
 * recorded requests: what text, caption and type bits arrive, and what an application's override
 * changes on the way. The parameterised suite takes the answerer away so that a real QMessageBox
 * opens, and a timer reads and answers it from inside its modal loop. The application object and
 * the script both have to be alive while a box is asked for.
 */
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiCoreTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using uicoretest::RecordingApp;

namespace
{
TEST(AfxMessageBox, GoesThroughSeamWithTextCaptionAndTypeBits)
{
    RecordingApp app;
    // The answers are used up in order: the first box gets IDNO, the second IDRETRY.
    testsupport::ScopedModalScript script({IDNO, IDRETRY});
    EXPECT_EQ(AfxMessageBox("Commit?", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(AfxMessageBox("Again?", MB_RETRYCANCEL), IDRETRY);
    // An assertion that ends the test, because the lines below index into the requests.
    ASSERT_EQ(script.Requests().size(), 2u);
    EXPECT_EQ(script.Requests()[0].kind, "MessageBox");
    EXPECT_EQ(script.Requests()[0].text, "Commit?");
    // The caller passes no caption, so this one has to be filled in on the way to the box.
    EXPECT_EQ(script.Requests()[0].caption, "Test Title");
    EXPECT_EQ(script.Requests()[0].type, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(script.Requests()[1].type, MB_RETRYCANCEL);
}

TEST(AfxMessageBox, ApplicationDoMessageBoxDecidesWhatIsShown)
{
    class IconApp : public RecordingApp
    {
    public:
        // AfxMessageBox arrives here through the application object, so an override can change
        // caption and icon for callers that know nothing of it.
        int DoMessageBox(const QString& prompt, UINT nType, UINT nIDHelp) override
        {
            helpIds.push_back(nIDHelp);
            return MessageBox(nullptr, prompt, "Program Caption", nType | MB_ICONEXCLAMATION);
        }
        std::vector<UINT> helpIds;
    };
    IconApp app;
    testsupport::ScopedModalScript script({IDOK});
    EXPECT_EQ(AfxMessageBox("Saved.", MB_OK, 17), IDOK);
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].caption, "Program Caption");
    // MB_OK is zero, so after the override has added its icon that bit is all that is left in the
    // type.
    EXPECT_EQ(script.Requests()[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(app.helpIds, std::vector<UINT>{17});
}

// The real box: buttons, default button, icon and the answer of each way
// out. The test answers it by pressing its default button or closing it.
struct RealBoxCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    UINT type;
    bool close; // close the box instead of pressing the default button
    QMessageBox::Icon icon;
    int buttons;
    int expected;
};

// Runs with no answerer installed and puts the earlier one back afterwards, so that tests which
// follow find the seam as it was.
class RealMessageBox : public ::testing::TestWithParam<RealBoxCase>
{
protected:
    void SetUp() override { m_previous = ui::SetModalAnswerer({}); }
    void TearDown() override { ui::SetModalAnswerer(std::move(m_previous)); }

private:
    ui::ModalAnswerer m_previous;
};

// MessageBox does not return until the box is closed, so everything about the box has to be read
// and done by the timer while the call is waiting.
TEST_P(RealMessageBox, ShowsButtonsAndAnswersChoice)
{
    const RealBoxCase& c = GetParam();
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    // No case expects -1, so a count that was not taken cannot pass.
    int seenButtons = -1;
    QString seenTitle;
    Qt::CursorShape seenCursor = Qt::BlankCursor;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         // Until the box is up there is no active modal message box; the tick then
                         // does nothing and the next one looks again.
                         auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                         if (!box)
                             return;
                         // Stopped before the box is answered, so that no later tick acts on it
                         // again. The values are read before the answer too, while the box is
                         // still open.
                         poll.stop();
                         seenIcon = box->icon();
                         seenButtons = static_cast<int>(box->buttons().size());
                         seenTitle = box->windowTitle();
                         // overrideCursor() is null when no override is set; BlankCursor stands
                         // for that case.
                         seenCursor = QApplication::overrideCursor()
                                          ? QApplication::overrideCursor()->shape()
                                          : Qt::BlankCursor;
                         if (c.close)
                             box->close();
                         else
                             box->defaultButton()->click();
                     });
    poll.start(5);
    // Lives to the end of the test, so the last check can see the wait cursor return once the box
    // has gone.
    CWaitCursor wait;
    const int answer = MessageBox(nullptr, "Text", "Caption", c.type);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(seenIcon, c.icon);
    EXPECT_EQ(seenButtons, c.buttons);
    EXPECT_EQ(seenTitle, "Caption");
    EXPECT_EQ(seenCursor, Qt::ArrowCursor) << "the wait cursor gives way while the box shows";
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

// Closing a box with a Cancel button answers IDCANCEL, while closing one with OK alone answers
// IDOK. A default button beyond the last one falls back to the first: MB_DEFBUTTON4 with OK and
// Cancel presses OK.
INSTANTIATE_TEST_SUITE_P(
    Types, RealMessageBox,
    ::testing::Values(RealBoxCase{"Ok", MB_OK, false, QMessageBox::NoIcon, 1, IDOK},
                      RealBoxCase{"OkClosed", MB_OK | MB_ICONINFORMATION, true,
                                  QMessageBox::Information, 1, IDOK},
                      RealBoxCase{"OkCancelError", MB_OKCANCEL | MB_ICONERROR, false,
                                  QMessageBox::Critical, 2, IDOK},
                      RealBoxCase{"YesNoDefaultNo", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2,
                                  false, QMessageBox::Question, 2, IDNO},
                      RealBoxCase{"YesNoCancelClosed", MB_YESNOCANCEL | MB_ICONWARNING, true,
                                  QMessageBox::Warning, 3, IDCANCEL},
                      RealBoxCase{"YesNoCancelDefault3", MB_YESNOCANCEL | MB_DEFBUTTON3, false,
                                  QMessageBox::NoIcon, 3, IDCANCEL},
                      RealBoxCase{"AbortRetryIgnore", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, false,
                                  QMessageBox::NoIcon, 3, IDRETRY},
                      RealBoxCase{"RetryCancel", MB_RETRYCANCEL, false, QMessageBox::NoIcon, 2,
                                  IDRETRY},
                      RealBoxCase{"CancelTryContinue", MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, false,
                                  QMessageBox::NoIcon, 3, IDCONTINUE},
                      RealBoxCase{"DefaultBeyondButtons", MB_OKCANCEL | MB_DEFBUTTON4, false,
                                  QMessageBox::NoIcon, 2, IDOK}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
