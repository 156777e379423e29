// Save As of the explorer reached the way a user does, against SQLite: the
// HTML, XML and ADTG items of a table's "Save &As" popup write the table's
// rows (and no other table's) into the file the export dialog was given, the
// proposed name is the table's made safe, two selected columns propose the
// table's name, a dot and "_" made safe; a refusing resource check shows its
// text and does nothing else; and the File menu's Save and Save As, while the
// explorer has the focus, save the selected object instead of the editor's
// text, enabled only for a table, view or selected columns.
#include "app/MainFrame.h"
#include "editor/OrvaneDoc.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "results/ExportDialogEx.h"
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"
#include "tests/support/ChildFrameStateAccess.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <memory>

using namespace explorertest;

namespace
{
const QStringList kSetup = {
    QStringLiteral("CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT)"),
    QStringLiteral("INSERT INTO plain VALUES (1, 'one'), (2, 'two')"),
    QStringLiteral(
        "CREATE TABLE \"x\"\"; DROP TABLE plain; --\" (\"c\"\"1\" INTEGER, \"d;--\" TEXT)"),
    QStringLiteral("INSERT INTO \"x\"\"; DROP TABLE plain; --\" VALUES (7, 'seven')"),
    QStringLiteral("CREATE TABLE \"x\" (other INTEGER)"),
    QStringLiteral("INSERT INTO \"x\" VALUES (99)"),
};

const QString kHostile = QStringLiteral("x\"; DROP TABLE plain; --");

// What the export dialog was shown with.
struct DialogSeen
{
    QString proposed; // the file name it proposed, without folder
    QString title;
    int nFormat = 0;
};

class SchemaViewSaveTest : public ExplorerWindowTest
{
protected:
    SchemaViewSaveTest() : ExplorerWindowTest({.clearOptions = true}) {}

    void SetUp() override
    {
        QueryWindowHost::SetUp();
        ASSERT_TRUE(folder.isValid());
        ASSERT_NO_FATAL_FAILURE(OpenSqliteExplorer("OvExplorerSave", kSetup));
        tables = FindChild(view, root, QStringLiteral("Tables"));
        ASSERT_TRUE(OpenByKey(view, tables));
    }

    // Runs command with the export dialog answered by saving into file
    // under the test's folder; what the dialog showed. Every other modal
    // request fails the test.
    DialogSeen SaveInto(const QString& file, const std::function<void()>& command)
    {
        DialogSeen seen;
        const QString path = folder.filePath(file);
        const ui::ModalAnswerer previous = ui::SetModalAnswerer(
            [&](const ui::ModalRequest& request)
            {
                auto* dialog = dynamic_cast<CExportDialogEx*>(request.dialog);
                if (!dialog)
                {
                    ADD_FAILURE() << "unexpected " << request.kind.toStdString() << ": "
                                  << request.text.toStdString();
                    return IDCANCEL;
                }
                seen.proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
                seen.title = dialog->windowTitle();
                seen.nFormat = dialog->GetFilterIndex();
                // Publishing a workbook starts a spreadsheet conversion that
                // these tests are not about.
                dialog->ExcelBox()->setChecked(false);
                dialog->selectFile(path);
                return IDOK;
            });
        command();
        EXPECT_TRUE(WaitForEnd(window, 30000));
        ui::SetModalAnswerer(previous);
        return seen;
    }

    QByteArray ReadSaved(const QString& file)
    {
        QFile saved(folder.filePath(file));
        EXPECT_TRUE(saved.open(QIODevice::ReadOnly))
            << file.toStdString() << "\n"
            << testsupport::WindowMessages(window).toStdString();
        return saved.readAll();
    }

    QTemporaryDir folder;
    HTREEITEM tables;
};

// The column names and rows of an ADO XML rowset.
struct XmlRowset
{
    QStringList columns;
    std::vector<QStringList> rows;
};

XmlRowset ReadXmlRowset(const QByteArray& bytes)
{
    XmlRowset rowset;
    std::vector<QString> attributes; // the row attribute of each column
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd())
    {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        const QXmlStreamAttributes attrs = reader.attributes();
        if (reader.name() == QLatin1String("AttributeType"))
        {
            attributes.push_back(attrs.value(QStringLiteral("name")).toString());
            rowset.columns.append(attrs
                                      .value(QStringLiteral("urn:schemas-microsoft-com:rowset"),
                                             QStringLiteral("name"))
                                      .toString());
        }
        else if (reader.name() == QLatin1String("row"))
        {
            QStringList values;
            for (const QString& attribute : attributes)
                values.append(attrs.value(attribute).toString());
            rowset.rows.push_back(values);
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return rowset;
}

QByteArray Utf16(const char* text)
{
    const QString value = QString::fromUtf8(text);
    return QByteArray(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
}

TEST_F(SchemaViewSaveTest, EachFormatOfTheSaveAsPopupWritesTheTablesRowsIntoTheChosenFile)
{
    const HTREEITEM hostile = FindChild(view, tables, kHostile);
    ASSERT_TRUE(hostile);
    struct Case
    {
        UINT nID;
        int nFormat;
        const char* file;
    };
    const Case cases[] = {
        {ID_EXPLORER_SAVE_HTML, 2, "saved.htm"},
        {ID_EXPLORER_SAVE_XML, 3, "saved.xml"},
        {ID_EXPLORER_SAVE_ADTG, 4, "saved.adtg"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        QAction* item = MenuItem(hostile, c.nID);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        // A minimised window comes back for its Save As.
        window->GetMDISubWindow()->showMinimized();
        window->MDIActivate();
        testsupport::SettleEvents();
        ASSERT_TRUE(window->IsIconic());
        window->SetActiveView(view);
        ASSERT_EQ(frame->GetActiveFrame(), window);
        const DialogSeen seen = SaveInto(QString::fromLatin1(c.file), [item] { item->trigger(); });
        EXPECT_FALSE(window->IsIconic());
        // The table's name without its quotes, made safe.
        EXPECT_EQ(seen.title, QStringLiteral("Save x__DROP_TABLE_plain____ As"));
        EXPECT_TRUE(seen.proposed.startsWith(QStringLiteral("x__DROP_TABLE_plain____")))
            << seen.proposed.toStdString();
        EXPECT_EQ(seen.nFormat, c.nFormat);
        EXPECT_EQ(WindowStateOf(*window).m_pQryView->GetRichEditCtrl().GetSelText().toStdString(),
                  "SELECT \"c\"\"1\", \"d;--\" FROM \"x\"\"; DROP TABLE plain; --\"\nGO");
        const QByteArray bytes = ReadSaved(QString::fromLatin1(c.file));
        switch (c.nFormat)
        {
        case 2:
            // HTML keeps its CR LF line ends.
            EXPECT_TRUE(bytes.contains("<TH align=\"left\">c&quot;1</TH>\r\n"
                                       "<TH align=\"left\">d;--</TH>\r\n</TR>\r\n<TR>\r\n"
                                       "<TD valign=\"top\">7</TD>\r\n"
                                       "<TD valign=\"top\">seven</TD>\r\n</TR>\r\n</TABLE>"))
                << bytes.toStdString();
            EXPECT_FALSE(bytes.contains(">99<")) << bytes.toStdString();
            break;
        case 3:
        {
            const XmlRowset rowset = ReadXmlRowset(bytes);
            EXPECT_EQ(rowset.columns,
                      (QStringList{QStringLiteral("c\"1"), QStringLiteral("d;--")}));
            ASSERT_EQ(rowset.rows.size(), 1U) << bytes.toStdString();
            EXPECT_EQ(rowset.rows[0], (QStringList{QStringLiteral("7"), QStringLiteral("seven")}));
            break;
        }
        default:
            // A TableGram: its header, the columns' names and the text value
            // in UTF-16.
            EXPECT_TRUE(bytes.startsWith(QByteArray("\x01\x07TG!\x01\x00\x00\x01", 9)));
            for (const char* text : {"c\"1", "d;--", "seven"})
                EXPECT_TRUE(bytes.contains(Utf16(text))) << text;
            break;
        }
    }
}

TEST_F(SchemaViewSaveTest, TwoSelectedColumnsProposeTheTableADotAndAnUnderscoreMadeSafe)
{
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    ASSERT_TRUE(OpenByKey(view, plain));
    view->SelectItem(plain);
    window->ActivateExplorerPane();
    SendKey(view, Qt::Key_Down);
    SendKey(view, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(view->GetSelectedCount(), 2);
    // The popup of the selection, without selecting anew.
    menu.reset(view->GetContextMenu());
    ASSERT_NE(menu, nullptr);
    QAction* exportItem = nullptr;
    for (QAction* top : menu->actions())
    {
        if (!top->menu())
            continue;
        for (QAction* action : top->menu()->actions())
        {
            if (CCommandManager::GetCommandId(action) == ID_EXPLORER_SAVE_EXPORT)
                exportItem = action;
        }
    }
    ASSERT_NE(exportItem, nullptr);
    ASSERT_TRUE(exportItem->isEnabled());
    const DialogSeen seen =
        SaveInto(QStringLiteral("columns.csv"), [exportItem] { exportItem->trigger(); });
    // "plain" "." "_": the dot is no file-name character either.
    EXPECT_EQ(seen.title, QStringLiteral("Save plain__ As"));
    EXPECT_TRUE(seen.proposed.startsWith(QStringLiteral("plain__"))) << seen.proposed.toStdString();
    EXPECT_EQ(seen.nFormat, 1);
    const QByteArray bytes = ReadSaved(QStringLiteral("columns.csv"));
    EXPECT_TRUE(bytes.contains("one")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("two")) << bytes.toStdString();
}

TEST_F(SchemaViewSaveTest, ARefusingResourceCheckShowsItsTextAndDoesNothingElse)
{
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    QAction* item = MenuItem(plain, ID_EXPLORER_SAVE_HTML);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled());
    const int nQuota = app.m_nGdiHandleQuota;
    app.m_nGdiHandleQuota = 1; // every window counts past 99% of it
    {
        testsupport::ScopedModalScript script({IDOK});
        item->trigger();
        testsupport::SettleEvents();
        ASSERT_EQ(script.Requests().size(), 1U);
        const ui::ModalRequest& shown = script.Requests().front();
        EXPECT_EQ(shown.kind, QStringLiteral("MessageBox"));
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("GDI object count usage exceeds 99%.")))
            << shown.text.toStdString();
        EXPECT_EQ(shown.type & MB_ICONMASK, unsigned(MB_ICONERROR));
    }
    app.m_nGdiHandleQuota = nQuota;
    EXPECT_TRUE(WindowStateOf(*window).m_pQryView->toPlainText().isEmpty());
    EXPECT_FALSE(WindowStateOf(*window).m_bRunning);
    EXPECT_EQ(WindowStateOf(*window).m_bSaveMode, 0);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

// Whether the menu bar shows command nID enabled, refreshed as when its
// menu opens.
bool EnabledInMenuBar(CMainFrame* frame, UINT nID)
{
    CCommandManager& commands = frame->Commands();
    QAction* action = commands.GetAction(nID);
    for (QAction* top : frame->menuBar()->actions())
    {
        if (top->menu() && top->menu()->actions().contains(action))
            commands.UpdateMenu(top->menu());
    }
    return action && action->isEnabled();
}

TEST_F(SchemaViewSaveTest, FileSaveAndSaveAsWhileTheExplorerHasTheFocusSaveTheSelectedObject)
{
    CCommandManager& commands = frame->Commands();
    const HTREEITEM plain = FindChild(view, tables, QStringLiteral("plain"));
    for (UINT nID : {ID_FILE_SAVE, ID_FILE_SAVE_AS})
    {
        SCOPED_TRACE(nID);
        view->SelectItem(plain);
        window->ActivateExplorerPane();
        ASSERT_TRUE(EnabledInMenuBar(frame, nID));
        QAction* action = commands.GetAction(nID);
        const QString file = QStringLiteral("plain%1.csv").arg(nID);
        const DialogSeen seen = SaveInto(file, [action] { action->trigger(); });
        EXPECT_EQ(seen.title, QStringLiteral("Save plain As"));
        EXPECT_EQ(seen.nFormat, 1);
        const QByteArray bytes = ReadSaved(file);
        EXPECT_TRUE(bytes.contains("two")) << bytes.toStdString();
        // The editor's own text went nowhere: it holds the statement only.
        EXPECT_TRUE(WindowStateOf(*window).m_pQryView->GetDocument()->GetPathName().isEmpty());
    }
    // A folder, or any node while the window runs, has nothing to save.
    view->SelectItem(tables);
    EXPECT_FALSE(EnabledInMenuBar(frame, ID_FILE_SAVE));
    EXPECT_FALSE(EnabledInMenuBar(frame, ID_FILE_SAVE_AS));
    view->SelectItem(plain);
    WindowStateOf(*window).m_bRunning = 1;
    EXPECT_FALSE(EnabledInMenuBar(frame, ID_FILE_SAVE));
    EXPECT_FALSE(EnabledInMenuBar(frame, ID_FILE_SAVE_AS));
    WindowStateOf(*window).m_bRunning = 0;
    EXPECT_TRUE(EnabledInMenuBar(frame, ID_FILE_SAVE));
    EXPECT_TRUE(EnabledInMenuBar(frame, ID_FILE_SAVE_AS));
}

} // namespace
