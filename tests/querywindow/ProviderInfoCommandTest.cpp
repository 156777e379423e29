// Help > OLE DB Provider Information > Types, Keywords and Literals from a
// connected query window, through their menu actions: Types shows the
// PRVTYPES61 dialog on the window's own connection and leaves it open and
// unshared afterwards; Keywords and Literals put their pseudo batch into
// the editor and show the provider's lists as grids, also while the window
// shows results as text, which comes back after the run.
#include "app/MainApp.h"
#include "common/ComHelpers.h"
#include "common/CommandIds.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "prvtypes/ProviderTypes61.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/support/MenuText.h"
#include "tests/support/WindowThreadDriverCalls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLineEdit>

#include <string>

namespace
{

// The COM initialiser is a member of the fixture, so it is constructed after the base class part
// and destroyed before it. COM therefore stays available through SetUp, the test body and
// TearDown.
class ProviderInfoCommandTest : public transtest::QueryWindowFixture
{
protected:
    // The base class is set up first, and then the registered classes are emptied. A failed
    // assertion in SetUp keeps the test body from running, so no test starts with registrations
    // left by another one.
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        ASSERT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, QString()), ERROR_SUCCESS);
    }

    // Runs the idle refresh before handing out the action, so that its enabled state matches the
    // window's present state. An action fetched without the refresh could still show the state
    // from before a connect.
    QAction* Command(UINT id)
    {
        frame->Commands().UpdateIdleActions();
        return frame->Commands().GetAction(id);
    }

    CComInitializer com;
};

// A fresh start registers nothing but what the program's start-up check
// registers from the program folder (SetUp emptied the registered classes,
// as an empty home has none); the command itself registers nothing.
TEST_F(ProviderInfoCommandTest, TypesShowsTheDialogOnTheWindowsOwnConnection)
{
    ASSERT_FALSE(IsProgIdRegistered(QString::fromLatin1(kPrvTypesProgId)));
    app.m_strProgramFolder = QString::fromLocal8Bit(qgetenv("OV_PROGRAM_DIR"));
    ASSERT_TRUE(app.CheckInstalledComponents());
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    // This local copy takes a reference of its own, so it has to exist before the count is read.
    // The same copy is still alive at the comparison after the dialog, and any difference then
    // comes from somebody else.
    const ADODB::ConnectionPtr connection = WindowStateOf(*window).m_pConnection;
    ASSERT_NE(connection, nullptr);
    const long references = connection.use_count();
    // Help > OLE DB Provider Information > Types...
    QMenu* help = frame->GetFrameMenu(QStringLiteral("&Help"));
    ASSERT_NE(help, nullptr);
    frame->Commands().UpdateMenu(help);
    QAction* command = testsupport::FindCommandItem(help, ID_PROVIDER_TYPES);
    ASSERT_NE(command, nullptr);
    // The item sits in a submenu of Help, so the menu that really holds it is refreshed as well
    // before its enabled state is read.
    frame->Commands().UpdateMenu(testsupport::MenuHolding(help, command));
    ASSERT_TRUE(command->isEnabled());

    std::string caption;
    int rows = 0;
    std::string adoType;
    // The rowset is read off the window's thread.
    const testsupport::WindowThreadDriverCalls calls;
    ASSERT_TRUE(calls.Watched());
    {
        // The answerer lives just for the trigger. Its lambda writes to caption, rows and adoType
        // by reference, so these are declared outside the block and can be checked after the
        // dialog has gone.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                EXPECT_EQ(request.kind.toStdString(), "CProviderTypesDlg");
                auto* dialog = qobject_cast<QDialog*>(request.dialog);
                if (!dialog)
                    return IDCANCEL;
                dialog->show();
                caption = dialog->windowTitle().toStdString();
                if (auto* list = dialog->findChild<CListCtrl*>())
                    rows = list->GetItemCount();
                // The control is found by its object name and read through a property, without
                // naming its class. If the control or the property is missing, adoType stays empty
                // and the prefix check below fails.
                if (auto* field = dialog->findChild<QWidget*>(QStringLiteral("204")))
                    adoType = field->property("plainText").toString().toStdString();
                return IDCANCEL;
            });
        command->trigger();
    }
    EXPECT_EQ(calls.Take(), "");
    EXPECT_EQ(caption, "OLE DB Provider Types");
    EXPECT_GT(rows, 5);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a prefix test: "(adX" gives 0, while "x(ad" gives npos.
    EXPECT_EQ(adoType.rfind("(ad", 0), 0u) << adoType;
    // An equal count means that every reference taken for the dialog was released again. If the
    // window and this test held one each before, the count is 2 both times.
    EXPECT_EQ(connection.use_count(), references) << "the component kept the connection";
    EXPECT_EQ(connection->State(), ADODB::adStateOpen);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(ProviderInfoCommandTest, TypesWithoutTheComponentShowsTheComErrorAndKeepsTheWindow)
{
    // Unlike the test above, this one does not run the start-up check after SetUp emptied the
    // classes, so the component is not registered when the command asks for it.
    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    QAction* command = Command(ID_PROVIDER_TYPES);
    ASSERT_NE(command, nullptr);
    testsupport::ScopedModalScript box({IDOK});
    command->trigger();
    ASSERT_EQ(box.Requests().size(), 1u);
    EXPECT_EQ(box.Requests()[0].kind, QStringLiteral("MessageBox"));
    // The comparison covers the start of the text alone; whatever description follows the code may
    // vary.
    EXPECT_TRUE(box.Requests()[0].text.startsWith(QStringLiteral("HRESULT: 0x80040154")))
        << box.Requests()[0].text.toStdString();
    // The type combines button and icon bits, so the icon is tested with a mask and not by
    // equality.
    EXPECT_NE(box.Requests()[0].type & MB_ICONERROR, 0u);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
}

TEST_F(ProviderInfoCommandTest, KeywordsAndLiteralsRunAsGridsWithTheirPseudoBatch)
{
    // Each row pairs a menu command with the batch text it must append and the heading expected
    // over its grid's first data column.
    const struct
    {
        UINT id;
        const char* pseudoText;
        const char* firstColumn;
    } cases[] = {
        {ID_PROVIDER_KEYWORDS, "OLE DB Provider-specific keywords // IDBInfo::GetKeywords*",
         "Keyword"},
        {ID_PROVIDER_LITERALS, "OLE DB Provider-specific literals // IDBInfo::GetLiteralInfo*",
         "LiteralName"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pseudoText);
        CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
        ASSERT_NE(window, nullptr);
        WindowStateOf(*window).m_pQryView->setPlainText(QStringLiteral("select 1"));
        // Text mode is switched on beforehand, so that a grid can appear only if the command
        // overrides the mode for its run, and so that there is a mode to restore.
        window->SetResultsInText(true);
        QAction* command = Command(c.id);
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        ASSERT_TRUE(WaitForEnd(window, 30000));

        EXPECT_EQ(WindowStateOf(*window).m_pQryView->toPlainText().toStdString(),
                  "select 1\n\n" + std::string(c.pseudoText) + "\nGO")
            << "the pseudo batch follows the text, with the window's batch separator";
        // The list must be known to hold a grid before back() is called, because back() on an
        // empty list is undefined.
        ASSERT_FALSE(WindowStateOf(*window).m_gridList.empty()) << "no grid";
        auto* grid = WindowStateOf(*window).m_gridList.back()->GetControl();
        // Row 0 of the grid holds the headings and column 1 is the first data column. More than
        // two rows therefore means at least two entries below the heading.
        EXPECT_EQ(grid->GetTextMatrix(0, 1), QString::fromLatin1(c.firstColumn));
        EXPECT_GT(grid->GetRows(), 2);
        EXPECT_TRUE(window->IsResultsInText()) << "text mode did not come back";
        // The command's batch kind must not outlive its run, or the next ordinary run would start
        // with it; -1 is the value expected afterwards in both cases.
        EXPECT_EQ(WindowStateOf(*window).m_batchParams.m_nBatchKind, -1);
        // The list is the run's one result: it ends without an error.
        EXPECT_EQ(WindowStateOf(*window).m_strStatusText.toStdString(), "Query batch completed");
        const QString messages = testsupport::WindowMessages(window);
        EXPECT_FALSE(messages.contains(QStringLiteral("not allowed"))) << messages.toStdString();
        // The number of entries depends on the provider, so just the two ends are compared. A list
        // of 12 would read "[12 row(s) returned (application specific)]".
        EXPECT_TRUE(messages.startsWith(QLatin1Char('[')) &&
                    messages.endsWith(QStringLiteral(" row(s) returned (application specific)]")))
            << messages.toStdString();
    }
}

TEST_F(ProviderInfoCommandTest, CommandsNeedAnIdleConnectedWindow)
{
    CChildFrame* idle = OpenDisconnectedWindow();
    ASSERT_NE(idle, nullptr);
    for (UINT id : {ID_PROVIDER_TYPES, ID_PROVIDER_KEYWORDS, ID_PROVIDER_LITERALS})
        EXPECT_FALSE(IsCommandEnabled(idle, id)) << id;

    CChildFrame* window = OpenWindowConnectingTo(QStringLiteral("DSN=OvTrans"));
    ASSERT_NE(window, nullptr);
    const struct
    {
        int running;
        int findInFiles;
        bool types;
        bool dumps;
    } cases[] = {
        {0, 0, true, true},
        {1, 0, false, false},
        // A search in files leaves the types viewer alone, not the dumps.
        {0, 1, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "running " << c.running << ", find in files " << c.findInFiles);
        // The flags are written straight into the window's state, so no real run or search is
        // needed. Each row sets both, and nothing carries over from the row before.
        WindowStateOf(*window).m_bRunning = c.running;
        WindowStateOf(*window).m_bFindInFilesMode = c.findInFiles;
        EXPECT_EQ(IsCommandEnabled(window, ID_PROVIDER_TYPES), c.types);
        EXPECT_EQ(IsCommandEnabled(window, ID_PROVIDER_KEYWORDS), c.dumps);
        EXPECT_EQ(IsCommandEnabled(window, ID_PROVIDER_LITERALS), c.dumps);
    }
    // The window is idle in truth, so the flags go back to 0 before it is torn down.
    WindowStateOf(*window).m_bRunning = 0;
    WindowStateOf(*window).m_bFindInFilesMode = 0;
}

} // namespace
