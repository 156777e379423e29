// Help > ODBC Driver Information from a query window, through its menu
// action: enabled for a connected window on the ODBC provider, it registers
// DRVINFO61 from the program folder when needed and shows the sheet for the
// window's own data source; a component that cannot be created gives the
// COM error box and leaves the window connected.
#include "app/MainApp.h"
#include "common/CommandIds.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "tests/querywindow/TransactionTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

class DriverInfoCommandTest : public transtest::QueryWindowFixture
{
protected:
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        app.m_bOdbcProviderAvailable = true;
        app.m_strProgramFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
        // Nothing registered yet: the command registers the component itself.
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
    }

    QAction* Command()
    {
        frame->Commands().UpdateIdleActions();
        return frame->Commands().GetAction(ID_ODBC_DRIVER_INFO);
    }

    // The program initialises COM at start-up, before any window exists.
    CComInitializer com;
};

TEST_F(DriverInfoCommandTest, ShowsTheSheetForTheWindowsDataSource)
{
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    QAction* command = Command();
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());

    // Copies, not QStrings: texts of the component may live in its library,
    // which is unloaded once the command is done.
    std::vector<std::string> tabs;
    std::vector<std::string> firstPage;
    {
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                EXPECT_EQ(request.kind.toStdString(), "CMyPropertySheet")
                    << request.text.toStdString();
                auto* sheet = qobject_cast<QDialog*>(request.dialog);
                if (!sheet)
                    return IDCANCEL;
                sheet->show();
                auto* pages = sheet->findChild<QTabWidget*>();
                for (int i = 0; pages && i < pages->count(); ++i)
                    tabs.push_back(pages->tabText(i).toStdString());
                if (pages)
                    for (const QLabel* label : pages->widget(0)->findChildren<QLabel*>())
                        firstPage.push_back(label->text().toStdString());
                return IDCANCEL;
            });
        command->trigger();
    }
    EXPECT_EQ(tabs.size(), 8);
    EXPECT_EQ(tabs.empty() ? std::string() : tabs[0], "Driver Information");
    EXPECT_NE(std::find(firstPage.begin(), firstPage.end(), "OvTrans"), firstPage.end());
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(DriverInfoCommandTest, IsDisabledWithoutAConnectionAndReportsACreationFailure)
{
    CChildFrame* idle = OpenDisconnectedWindow();
    ASSERT_NE(idle, nullptr);
    EXPECT_FALSE(IsCommandEnabled(idle, ID_ODBC_DRIVER_INFO));

    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsCommandEnabled(window, ID_ODBC_DRIVER_INFO));
    // Without the ODBC provider nothing registers the component, so
    // creating it fails with the system's text for an unregistered class.
    app.m_bOdbcProviderAvailable = false;
    QAction* command = Command();
    ASSERT_NE(command, nullptr);
    testsupport::ScopedModalScript box({IDOK});
    command->trigger();
    ASSERT_EQ(box.Requests().size(), 1u);
    EXPECT_EQ(box.Requests()[0].kind, QStringLiteral("MessageBox"));
    EXPECT_TRUE(box.Requests()[0].text.startsWith(QStringLiteral("HRESULT: 0x80040154")))
        << box.Requests()[0].text.toStdString() << box.Requests()[0].text.toStdString();
    EXPECT_NE(box.Requests()[0].type & MB_ICONERROR, 0u);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

} // namespace
