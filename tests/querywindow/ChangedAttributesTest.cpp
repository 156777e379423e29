// "Query with Changed Connection Attributes": the new window's connection
// starts from the window's own, shown for editing in the driver's connect
// prompt; the edit takes effect in the new window only, and Cancel opens
// none. Against SQLite databases of the test's own, reached through the
// driver alone and through the ODBC fixture's data source.
#include "common/CommandIds.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Field.h"
#include "platform/ado/Fields.h"
#include "platform/ado/OdbcPromptDialogs.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/ValueText.h"
#include "platform/ui/Commands.h"
#include "platform/ui/Modal.h"
#include "tests/querywindow/CloseTestWindow.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

namespace
{
using testsupport::SettleEvents;

class ChangedAttributesTest : public closetest::WindowTest
{
protected:
    // A SQLite database in a folder of its own whose one row says marker.
    static QString MakeDatabase(const QString& marker)
    {
        const QString path = QDir(testsupport::MakeTempFolder(QStringLiteral("changedDb")))
                                 .filePath(QStringLiteral("db.sqlite3"));
        ADODB::ThreadScope thread;
        auto connection = std::make_shared<ADODB::Connection>();
        connection->Open(DsnLessString(path), QString(), QString(), ADODB::adConnectUnspecified);
        connection->Execute(QStringLiteral("CREATE TABLE marker (v TEXT)"));
        connection->Execute(QStringLiteral("INSERT INTO marker VALUES ('%1')").arg(marker));
        connection->Close();
        return path;
    }

    static QString DsnLessString(const QString& database, const QString& more = QString())
    {
        return QStringLiteral("Provider=MSDASQL;Extended Properties=\"DRIVER={SQLite3};"
                              "Database=%1%2\"")
            .arg(database, more);
    }

    // What the window's connection reads from the marker table.
    static QString Marker(CChildFrame* window)
    {
        try
        {
            const ADODB::RecordsetPtr rows = WindowStateOf(*window).m_pConnection->Execute(
                QStringLiteral("SELECT v FROM marker"));
            return ADODB::ValueToText(rows->Fields()->Item(0L)->Value());
        }
        catch (...)
        {
            return QStringLiteral("<no marker>");
        }
    }

    // Chooses the command in the window's New drop-down menu, as the user
    // does from the toolbar.
    static void ChooseChangedAttributes(CChildFrame* window)
    {
        QMenu menu;
        window->OnToolbarDropDown(res::ID_NEW_QUERY_CURRENT_CONNECTION, &menu);
        QAction* command = nullptr;
        for (QAction* action : menu.actions())
            if (CCommandManager::GetCommandId(action) == res::ID_NEW_QUERY_CHANGED_CONNECTION)
                command = action;
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->isEnabled());
        command->trigger();
        SettleEvents();
    }

    // Texts of the dialog that the user can read: labels and unmasked fields.
    static QStringList ReadableTexts(QDialog* dialog)
    {
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            texts << label->text();
        for (const QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->echoMode() == QLineEdit::Normal)
                texts << edit->text();
        return texts;
    }

    // The one window made since before, or null.
    CChildFrame* NewWindow(const std::list<CChildFrame*>& before) const
    {
        CChildFrame* made = nullptr;
        for (CChildFrame* window : frame->m_queryWindows)
            if (std::find(before.begin(), before.end(), window) == before.end())
            {
                if (made)
                    return nullptr;
                made = window;
            }
        return made;
    }
};

TEST_F(ChangedAttributesTest, TheDriversPromptShowsTheConnectionAndTheEditOpensTheNewWindow)
{
    const QString first = MakeDatabase(QStringLiteral("first"));
    const QString second = MakeDatabase(QStringLiteral("second"));
    const QString password = QStringLiteral("n0t-sh0wn");
    struct Case
    {
        const char* name;
        QString connection;
        QString dataSource; // shown by the prompt, when the window uses one
    };
    // A name no earlier fixture of this process defined: the driver manager
    // keeps what it read of a data source for a while, so a reused name
    // could still reach an earlier fixture's database.
    static int nSource = 0;
    const QString source = QStringLiteral("OvChanged%1").arg(++nSource);
    QString error;
    ASSERT_TRUE(odbc.AddSqliteDsn(source,
                                  {QStringLiteral("CREATE TABLE marker (v TEXT)"),
                                   QStringLiteral("INSERT INTO marker VALUES ('dsn')")},
                                  error))
        << error.toStdString();
    const Case cases[] = {
        {"through the driver", DsnLessString(first, QStringLiteral(";PWD=") + password), {}},
        {"through a data source", QStringLiteral("DSN=") + source, source},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenWindowConnectingTo(c.connection);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
        const QString shownBefore = Marker(window);
        const auto before = frame->m_queryWindows;

        QString prefilled;
        QStringList readable;
        std::vector<ui::ModalRequest> requests;
        const ui::ModalAnswerer previous = ui::SetModalAnswerer(
            [&](const ui::ModalRequest& request)
            {
                requests.push_back(request);
                auto* dialog = qobject_cast<ADODB::OdbcDriverConnectDialog*>(request.dialog);
                if (!dialog || !dialog->FieldEdit(QStringLiteral("Database")))
                    return IDCANCEL;
                prefilled = dialog->FieldEdit(QStringLiteral("Database"))->text();
                readable = ReadableTexts(dialog);
                dialog->FieldEdit(QStringLiteral("Database"))->setText(second);
                return IDOK;
            });
        ChooseChangedAttributes(window);
        ui::SetModalAnswerer(previous);

        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].kind.toStdString(), "OdbcDriverConnect");
        if (!c.dataSource.isEmpty())
        {
            EXPECT_TRUE(readable.contains(c.dataSource)) << readable.join(u'|').toStdString();
        }
        // The prompt starts from the database the window is connected to.
        EXPECT_FALSE(prefilled.isEmpty());
        EXPECT_TRUE(WindowStateOf(*window).m_strConnectionString.contains(prefilled))
            << prefilled.toStdString() << " / "
            << WindowStateOf(*window).m_strConnectionString.toStdString();
        EXPECT_FALSE(readable.join(u'|').contains(password)) << readable.join(u'|').toStdString();

        CChildFrame* made = NewWindow(before);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(WindowStateOf(*made).m_nConnectionState, 1);
        EXPECT_EQ(Marker(made), QStringLiteral("second"));
        EXPECT_TRUE(WindowStateOf(*made).m_strConnectionString.contains(second))
            << WindowStateOf(*made).m_strConnectionString.toStdString();
        EXPECT_EQ(Marker(window), shownBefore) << "the window keeps its own connection";
    }
}

TEST_F(ChangedAttributesTest, CancelInThePromptOpensNoWindow)
{
    const QString first = MakeDatabase(QStringLiteral("first"));
    CChildFrame* window = OpenWindowConnectingTo(DsnLessString(first));
    ASSERT_NE(window, nullptr);
    const std::size_t windows = frame->m_queryWindows.size();
    std::vector<ui::ModalRequest> requests;
    const ui::ModalAnswerer previous = ui::SetModalAnswerer(
        [&](const ui::ModalRequest& request)
        {
            requests.push_back(request);
            return IDCANCEL;
        });
    ChooseChangedAttributes(window);
    ui::SetModalAnswerer(previous);
    ASSERT_EQ(requests.size(), 1u) << "nothing is said after the cancel";
    EXPECT_EQ(requests[0].kind.toStdString(), "OdbcDriverConnect");
    EXPECT_EQ(frame->m_queryWindows.size(), windows);
    EXPECT_EQ(WindowStateOf(*window).m_nConnectionState, 1);
    EXPECT_EQ(Marker(window), QStringLiteral("first"));
}
} // namespace
