// Links: only http, https, file and mailto addresses are opened, anything
// else is refused with a message and starts nothing; the link control is
// blue, underlined, with a hand cursor, and stays unvisited when its link
// cannot be opened.
#include "common/StaticLink.h"

#include "platform/ui/MessageBox.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

TEST(StaticLink, OnlyTheFourSchemesAreOpenable)
{
    const struct
    {
        const char* link;
        bool openable;
    } cases[] = {
        {"http://example.invalid/", true},
        {"HTTPS://example.invalid/a?b=c", true},
        {"file:///opt/ovado61/readme.htm#KLimitations", true},
        {"mailto:someone@example.invalid", true},
        {"  https://example.invalid/  ", true},
        {"javascript:alert(1)", false},
        {"ftp://example.invalid/", false},
        {"smb://server/share", false},
        {"x-terminal-emulator", false},
        {"/usr/bin/xterm", false},
        {"C:\\Program Files\\readme.htm", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsOpenableLink(QString::fromUtf8(c.link)), c.openable) << c.link;
}

TEST(StaticLink, RefusedLinksSaySoAndOthersGoToTheDesktop)
{
    QString error;
    EXPECT_FALSE(OpenLink(QStringLiteral("javascript:alert(1)"), error));
    EXPECT_EQ(error, QStringLiteral("The link \"javascript:alert(1)\" cannot be opened: only "
                                    "http, https, file and mailto links are opened."));

    // An allowed link reaches the desktop, which reports the missing file.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder's path starts with a slash, so the address gets the three slashes of a file link
    // without a host. Nothing creates missing.htm in the new folder.
    const QString missing = QStringLiteral("file://") + folder.path() + "/missing.htm";
    EXPECT_FALSE(OpenLink(missing, error));
    EXPECT_FALSE(error.isEmpty());
    // The string still holds the first refusal when the second call starts, so being non-empty
    // proves little. The absent phrase shows that the link passed the scheme check and failed
    // later.
    EXPECT_FALSE(error.contains(QStringLiteral("cannot be opened: only"))) << error.toStdString();
}

TEST(StaticLink, LinkLooksLikeOneAndStaysUnvisitedWhenItCannotOpen)
{
    CStaticLink link;
    link.setText(QStringLiteral("Scalar functions"));
    link.m_strLink = QStringLiteral("smb://server/share");
    link.resize(120, 20);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // The script must stand before the click, because it answers the message box that the refused
    // link raises.
    testsupport::ScopedModalScript script({IDOK});
    const QPointF inside(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, inside, link.mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The second button argument is the state after the event: nothing is held once the button is
    // up.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, link.mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&link, &press);
    QApplication::sendEvent(&link, &release);
    ASSERT_EQ(script.Requests().size(), 1U);
    EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, static_cast<unsigned>(MB_ICONERROR));
    EXPECT_TRUE(script.Requests()[0].text.contains(QStringLiteral("smb://server/share")));
    EXPECT_FALSE(link.m_bVisited);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}
