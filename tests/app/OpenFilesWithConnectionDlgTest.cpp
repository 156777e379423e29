// The Open Files with Connection dialog, opened from the File menu or its
// key: the remembered entries as rows, the filter and its options, deleting
// and the properties of an entry, and opening rows in new query windows on
// the ODBC fixture's SQLite data source, with every question answered
// through the modal seam.
#include "app/OpenFilesWithConnectionDlg.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/StateFile.h"
#include "common/CommandIds.h"
#include "dialogs/ConnectConnectionStringDlg.h"
#include "platform/ado/Connection.h"
#include "platform/registry/Profile.h"
#include "platform/ui/Document.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TaskDialog.h"
#include "tests/app/NewQueryTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"
#include "tests/support/MenuText.h"
#include "tests/support/QueryWindowHost.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace
{
using testsupport::SettleEvents;
using Dlg = COpenFilesWithConnectionDlg;

// The data source name ties two places together: the ODBC fixture registers its source under it,
// and DsnString builds connection strings from it. If they differed, every test that expects an
// open connection would fail.
const char kDsn[] = "OvFilesWithConnection";
// Separates the fields of a remembered entry. The dialog's own constant is used, so entries built
// here are split at the same text that the application looks for.
const QString kMarker = QString::fromLatin1(statefile::kFileConnectionMarker);
// Profile section that holds the dialog's settings. Recent filter texts live one level below it,
// under Filters, as Filter_String_0, Filter_String_1 and so on.
const QString kSection = QStringLiteral("General\\Files with Connections");

// Builds one remembered entry in its stored form: file, marker, caption, marker, connection
// string. Both markers are needed even when a field is empty; the first dialog test includes an
// entry with one marker only and expects no row for it.
QString Entry(const QString& file, const QString& caption, const QString& connection)
{
    return file + kMarker + caption + kMarker + connection;
}

// The order of the tests matters: a null window or a window without a connection object gives
// false instead of being dereferenced, so a disconnected window can be passed in directly.
bool IsOpen(const CChildFrame* window)
{
    return window && WindowStateOf(*window).m_pConnection &&
           WindowStateOf(*window).m_pConnection->State() == ADODB::adStateOpen;
}

// An empty result stands for both a window without a document and a document that has no path yet.
// The window itself must not be null.
QString PathOf(CChildFrame* window)
{
    return window->GetActiveDocument() ? window->GetActiveDocument()->GetPathName() : QString();
}

// One modal request as the test saw it.
struct Seen
{
    // Name of the dialog class or of the box, as the seam reports it, for example "MessageBox",
    // "TaskDialog" or "CConnectConnectionStringDlg".
    QString kind;
    QString text;
    QString caption;
    // The MB_ flags of the request. Tests mask it with MB_TYPEMASK and MB_ICONMASK before
    // comparing, so other bits do not matter.
    unsigned type;
};

// Each test fills app.m_filesWithConnections, runs the dialog through WithDialog, and then checks
// three things: the requests noted in seen, the windows added to the frame, and the remembered
// entries or profile values left behind.
class OpenFilesWithConnectionDlgTest : public testsupport::QueryWindowHost
{
protected:
    OpenFilesWithConnectionDlgTest() : QueryWindowHost(testsupport::HostOptions{{1200, 800}, true})
    {
    }

    void SetUp() override
    {
        // Checked before the host starts: a failed ASSERT leaves SetUp at once, so a machine
        // without a working ODBC source reports the fixture's own error text instead of a chain of
        // failed connections.
        ASSERT_TRUE(odbc.IsReady()) << odbc.ErrorText().toStdString();
        QueryWindowHost::SetUp();
        // With neither key nor value given, the whole section is dropped, as is usual for profile
        // functions. Otherwise filter settings saved by an earlier test could hide rows or change
        // which boxes are ticked when the dialog opens.
        WriteProfileString(kSection, std::optional<QString>(), std::optional<QString>());
        folder = testsupport::MakeTempFolder("fileswithconnection");
        orders = Write("orders.sql", "SELECT * FROM orders;\n");
        widgets = Write("widgets.sql", "SELECT 1 AS widget_count;\n");
        // Only the path is made; nothing is written there, so the dialog finds no file for entries
        // that use it.
        missing = folder + "/missing.sql";
    }

    // Creates or overwrites a file in the test's folder and returns its path. The check is EXPECT
    // because ASSERT cannot be used in a function that returns a value. QFile closes when it goes
    // out of scope, so the bytes are on disk before the caller gets the path.
    QString Write(const QString& name, const QByteArray& text)
    {
        const QString path = folder + '/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Used for rows that must really connect. Strings such as "DSN=a" elsewhere in the tests
    // belong to rows that are only listed, filtered or described.
    QString DsnString() const { return "Provider=MSDASQL;DSN=" + QString(kDsn); }

    // Opens the dialog through the File menu's item and runs body on it;
    // every other modal request is noted and answered by answer (Cancel
    // when there is none). Answers what the dialog returned.
    int WithDialog(const std::function<void(Dlg&)>& body,
                   std::function<int(const ui::ModalRequest&)> answer = {})
    {
        // Stays -1 when the dialog never came up. Since -1 also differs from IDOK, a test
        // expecting "not IDOK" would pass by mistake, which is why bRan is checked separately at
        // the end.
        int nResult = -1;
        bool bRan = false;
        // The body runs inside this handler, while the dialog's request is being answered. Any box
        // the dialog raises meanwhile enters the same handler again and takes the lower path, so
        // seen holds the follow-up requests but not the dialog itself.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("COpenFilesWithConnectionDlg"))
                {
                    auto* dialog = dynamic_cast<Dlg*>(request.dialog);
                    EXPECT_NE(dialog, nullptr);
                    if (dialog)
                    {
                        body(*dialog);
                        // Read right after the body, while the dialog still exists. It is IDOK
                        // only if something done in the body made the dialog accept itself; the
                        // IDCANCEL returned below does not influence it.
                        nResult = dialog->result();
                    }
                    bRan = true;
                    return IDCANCEL;
                }
                // Noted by value and before the answer is worked out, because the tests read seen
                // after the request is over. The list is not emptied here: a test that runs the
                // dialog several times clears it between runs.
                seen.push_back({request.kind, request.text, request.caption, request.type});
                return answer ? answer(request) : IDCANCEL;
            });
        QMenu* menu = frame->GetFrameMenu(QStringLiteral("&File"));
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return -1;
        // The menu is never popped up, so what showing it would trigger is done by hand: first the
        // signal, then the command update. The enabled check below depends on both.
        emit menu->aboutToShow();
        frame->Commands().UpdateMenu(menu);
        QAction* item = testsupport::FindCommandItem(menu, res::ID_OPEN_FILES_WITH_CONNECTION);
        EXPECT_NE(item, nullptr);
        if (!item)
            return -1;
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        SettleEvents();
        EXPECT_TRUE(bRan);
        return nResult;
    }

    // Gives each row as "file | caption", in list order. The first column is taken as shown, so a
    // row whose file is missing begins with "[Not found] ".
    static QStringList Rows(Dlg& dialog)
    {
        QStringList rows;
        CListCtrl* list = dialog.GetList();
        for (int i = 0; i < list->GetItemCount(); ++i)
            rows << list->GetItemText(i, 0) + " | " + list->GetItemText(i, 1);
        return rows;
    }

    static void Select(Dlg& dialog, const std::vector<int>& rows)
    {
        CListCtrl* list = dialog.GetList();
        // Everything is deselected first because the dialog opens with its first row selected.
        // Without this, asking for row 1 would leave rows 0 and 1 selected. An empty list of rows
        // leaves nothing selected.
        for (int i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, 0, LVIS_SELECTED);
        for (const int row : rows)
            list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
        // Lets the dialog react to the new selection before the caller looks at buttons or menus.
        SettleEvents();
    }

    // Returns null when the control is not a check box. Callers use the result without testing it,
    // so nID must be one of the dialog's check boxes.
    static QCheckBox* Check(Dlg& dialog, int nID)
    {
        return qobject_cast<QCheckBox*>(dialog.GetControl(nID));
    }

    // Triggers the context menu's item of nID, as the user picks it.
    static void Pick(Dlg& dialog, int nID)
    {
        // A new menu is built on every call, so its items reflect the selection of this moment;
        // Select has to come first. The caller owns the menu, and it must outlive the triggered
        // action, hence the smart pointer that lasts to the end of the function.
        std::unique_ptr<QMenu> menu(dialog.CreateContextMenu(false));
        QAction* action = testsupport::FindCommandItem(menu.get(), static_cast<UINT>(nID));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        SettleEvents();
    }

    // Types text into the filter box as the user does, then presses Enter.
    static void TypeFilter(Dlg& dialog, const QString& text)
    {
        // The old text is removed and the new one sent key by key because a line edit reports
        // typing differently from text set by the program. Enter goes to the combo box, not to its
        // line edit, and applies the filter.
        QLineEdit* edit = dialog.GetFilterCombo()->lineEdit();
        edit->selectAll();
        edit->del();
        for (const QChar ch : text)
            TypeKey(edit, ch);
        testsupport::PressKey(dialog.GetFilterCombo(), Qt::Key_Return, Qt::NoModifier);
        SettleEvents();
    }

    static void TypeKey(QLineEdit* edit, QChar ch)
    {
        // Qt's key codes for letters equal the upper-case characters, so 'w' is sent with code
        // 0x57, which is Qt::Key_W. The event's text keeps the character as given, so the case
        // that arrives in the box is the one the test asked for.
        const int nKey = ch.toUpper().unicode();
        QKeyEvent press(QEvent::KeyPress, nKey, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, nKey, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }

    // Returns the windows added since the caller noted m_queryWindows.size(), in the order they
    // were added: with before at 1 and three windows now, the last two come back. No window may
    // have been closed in between, since before must not exceed the present count.
    std::vector<CChildFrame*> NewWindows(size_t before) const
    {
        std::vector<CChildFrame*> windows(frame->m_queryWindows.begin(),
                                          frame->m_queryWindows.end());
        return std::vector<CChildFrame*>(windows.begin() + static_cast<long>(before),
                                         windows.end());
    }

    // Serves two purposes: counting requests of one kind, and telling in a failure message which
    // requests came up.
    QStringList SeenKinds() const
    {
        QStringList kinds;
        for (const Seen& s : seen)
            kinds << s.kind;
        return kinds;
    }

    // A member, so the data source is set up while the test object is being built, and SetUp can
    // ask at its start whether that worked.
    testsupport::NewQueryOdbcFixture odbc{QString::fromLatin1(kDsn),
                                          {QStringLiteral("CREATE TABLE orders(a INTEGER)")}};
    QString folder;
    QString orders;
    QString widgets;
    QString missing;
    std::vector<Seen> seen;
};
} // namespace

TEST_F(OpenFilesWithConnectionDlgTest, MenuItemAndKeyOpenTheDialogWithTheRememberedRows)
{
    // Nothing remembered: only Close is usable.
    WithDialog(
        [&](Dlg& dialog)
        {
            EXPECT_EQ(dialog.windowTitle(), "Open Files with Connection");
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 0);
            for (const int nID : {Dlg::IDC_FILTER, Dlg::IDC_FIND, Dlg::IDC_RESET_ALL, Dlg::IDC_OPEN,
                                  Dlg::IDC_OPEN_ALL})
                EXPECT_FALSE(dialog.GetControl(nID)->isEnabled()) << nID;
            EXPECT_TRUE(dialog.GetControl(Dlg::IDC_CLOSE)->isEnabled());
        });

    // Four entries give three rows. The third has a single marker and is skipped without a
    // message, the missing file keeps its row with a prefix, and the others stay in their stored
    // order.
    app.m_filesWithConnections = {
        Entry(orders, "sales on pg", DsnString()),
        Entry(missing, "gone", DsnString()),
        orders + kMarker + "one marker only",
        Entry(widgets, "stock", DsnString()),
    };
    const int nResult = WithDialog(
        [&](Dlg& dialog)
        {
            EXPECT_EQ(Rows(dialog),
                      QStringList({orders + " | sales on pg", "[Not found] " + missing + " | gone",
                                   widgets + " | stock"}));
            // The search begins before the first row, so 0 means that the first row is already
            // selected when the dialog opens; Open is usable for that reason.
            EXPECT_EQ(dialog.GetList()->GetNextItem(-1, LVNI_SELECTED), 0);
            EXPECT_TRUE(dialog.GetControl(Dlg::IDC_OPEN)->isEnabled());
            EXPECT_TRUE(dialog.GetControl(Dlg::IDC_OPEN_ALL)->isEnabled());
            EXPECT_FALSE(dialog.GetControl(Dlg::IDC_FILTERED)->isVisible());
        });
    // Looking at the rows and closing must not count as success; IDOK is kept for a run that
    // opened something.
    EXPECT_NE(nResult, IDOK);

    // Ctrl+Shift+O reaches the same dialog from the main window.
    bool bOpened = false;
    {
        // WithDialog always goes through the menu, so the key needs its own handler. It only notes
        // which dialog was asked for and cancels it at once. The inner block removes the handler
        // before the result is checked.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                bOpened = request.kind == QStringLiteral("COpenFilesWithConnectionDlg");
                return IDCANCEL;
            });
        frame->activateWindow();
        testsupport::PressKey(frame, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        SettleEvents();
    }
    EXPECT_TRUE(bOpened);
}

TEST_F(OpenFilesWithConnectionDlgTest, FilterLooksWhereTheOptionsSay)
{
    // Has the same text as orders.sql. If the start of the file were searched, the contents case
    // for "orders" would also return this row; its absence shows that the size alone keeps it out.
    const QString big = Write("big.sql", "SELECT * FROM orders;\n");
    // A file at the editor's limit of 268435455 bytes is never read whole.
    ASSERT_TRUE(QFile::resize(big, 268435455));
    // The word "orders" is placed in a file name, in the caption of another row and inside a
    // password, so a filter that looks in the wrong field returns the wrong row. The last entry
    // has an empty connection string and a file that is never created.
    app.m_filesWithConnections = {
        Entry(orders, "sales on pg", "DSN=pg;UID=ann;PWD=orders_secret"),
        Entry(widgets, "stock", "DSN=stock"),
        Entry(missing, "orders archive", "DSN=arch"),
        Entry(big, "big", "DSN=big"),
        Entry(folder + "/nostring.sql", "empty string", ""),
    };
    // Some cases pin finer rules. "stock;archive" is split at the semicolon and a row matching
    // either part stays. As a whole word "widget" still finds widget_count, so an underscore ends
    // a word, while "sale" does not find "sales". A lone ";" leaves nothing to search for, and all
    // five rows remain.
    const struct
    {
        const char* name;
        const char* filter;
        std::vector<int> boxes; // ticked look-at boxes and match options
        QStringList files;      // the rows' files, in order
    } cases[] = {
        {"file names", "widgets", {Dlg::IDC_LOOK_AT_FILE_NAMES}, {widgets}},
        {"captions", "orders", {Dlg::IDC_LOOK_AT_CONNECTIONS}, {missing}},
        {"several strings", "stock;archive", {Dlg::IDC_LOOK_AT_CONNECTIONS}, {widgets, missing}},
        {"strings without their passwords", "secret", {Dlg::IDC_LOOK_AT_CONNECTION_STRINGS}, {}},
        {"strings", "uid=ann", {Dlg::IDC_LOOK_AT_CONNECTION_STRINGS}, {orders}},
        {"case", "STOCK", {Dlg::IDC_LOOK_AT_CONNECTIONS, Dlg::IDC_MATCH_CASE}, {}},
        {"contents", "widget", {Dlg::IDC_LOOK_AT_FILE_CONTENTS}, {widgets}},
        {"contents, whole word",
         "widget",
         {Dlg::IDC_LOOK_AT_FILE_CONTENTS, Dlg::IDC_MATCH_WHOLE_WORD},
         {widgets}},
        {"contents of existing small files only",
         "orders",
         {Dlg::IDC_LOOK_AT_FILE_CONTENTS},
         {orders}},
        {"whole word needs a boundary",
         "sale",
         {Dlg::IDC_LOOK_AT_CONNECTIONS, Dlg::IDC_MATCH_WHOLE_WORD},
         {}},
        {"only semicolons",
         ";",
         {Dlg::IDC_LOOK_AT_CONNECTIONS},
         {orders, widgets, missing, big, folder + "/nostring.sql"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        seen.clear();
        WithDialog(
            [&](Dlg& dialog)
            {
                // All six boxes are cleared before the wanted ones are ticked, so a case depends
                // neither on the dialog's defaults nor on settings kept from the case before.
                for (const int nID :
                     {Dlg::IDC_LOOK_AT_FILE_NAMES, Dlg::IDC_LOOK_AT_FILE_CONTENTS,
                      Dlg::IDC_LOOK_AT_CONNECTIONS, Dlg::IDC_LOOK_AT_CONNECTION_STRINGS,
                      Dlg::IDC_MATCH_CASE, Dlg::IDC_MATCH_WHOLE_WORD})
                    Check(dialog, nID)->setChecked(false);
                for (const int nID : c.boxes)
                    Check(dialog, nID)->setChecked(true);
                TypeFilter(dialog, QString::fromLatin1(c.filter));
                QStringList files;
                // The prefix is stripped so that rows with missing files compare equal to the
                // plain paths in the table.
                for (int i = 0; i < dialog.GetList()->GetItemCount(); ++i)
                    files << Dlg::RemoveNotFoundPrefix(dialog.GetList()->GetItemText(i, 0));
                EXPECT_EQ(files, c.files);
                // Asks whether the label would show if the dialog were on screen, so the answer
                // does not depend on the window being visible. It is expected in every case, even
                // for ";" where no row is filtered out.
                EXPECT_TRUE(dialog.GetControl(Dlg::IDC_FILTERED)->isVisibleTo(&dialog));
                // Open All works on the rows that are left: it is greyed as soon as the filter
                // removes them all, although entries are still remembered.
                EXPECT_EQ(dialog.GetControl(Dlg::IDC_OPEN_ALL)->isEnabled(), !c.files.isEmpty());
            });
        // Missing, oversized or unmatched files must be passed over silently; filtering never asks
        // or reports anything.
        EXPECT_TRUE(SeenKinds().isEmpty()) << SeenKinds().join(',').toStdString();
    }
}

TEST_F(OpenFilesWithConnectionDlgTest, FilterSettingsAreKeptAtCloseAndResetAllShowsEverything)
{
    app.m_filesWithConnections = {Entry(orders, "sales", "DSN=a"),
                                  Entry(widgets, "stock", "DSN=b")};
    WithDialog(
        [&](Dlg& dialog)
        {
            // Follows from the section cleared in SetUp: without a stored value the options start
            // collapsed.
            EXPECT_FALSE(dialog.AreOptionsShown());
            qobject_cast<QAbstractButton*>(dialog.GetControl(Dlg::IDC_TOGGLE_OPTIONS))->click();
            EXPECT_TRUE(dialog.AreOptionsShown());
            Check(dialog, Dlg::IDC_APPLY_AT_STARTUP)->setChecked(true);
            TypeFilter(dialog, "stock");
            EXPECT_EQ(Rows(dialog), QStringList({widgets + " | stock"}));
            // Clearing the text shows every row again.
            QLineEdit* edit = dialog.GetFilterCombo()->lineEdit();
            // Backspace on the selected text empties the box, and no Enter follows. The full list
            // has to come back from the change of text alone.
            edit->selectAll();
            QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QApplication::sendEvent(edit, &erase);
            SettleEvents();
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 2);
            EXPECT_FALSE(dialog.GetControl(Dlg::IDC_FILTERED)->isVisibleTo(&dialog));
            EXPECT_FALSE(dialog.GetControl(Dlg::IDC_FIND)->isEnabled());
            // The second applied filter. The newest text goes to the front of the history, so
            // after closing "sales" is at index 0 and "stock" at index 1.
            TypeFilter(dialog, "sales");
            EXPECT_EQ(Rows(dialog), QStringList({orders + " | sales"}));
        });
    EXPECT_EQ(GetProfileString(kSection + "\\Filters", "Filter_String_0", QString()), "sales");
    EXPECT_EQ(GetProfileString(kSection + "\\Filters", "Filter_String_1", QString()), "stock");
    // The default of -1 separates a value that was never written from a stored 0.
    EXPECT_EQ(GetProfileInt(kSection, "Filtered", -1), 1);
    EXPECT_EQ(GetProfileInt(kSection, "Show Options", -1), 1);
    EXPECT_EQ(GetProfileInt(kSection, "Apply FS at Startup", -1), 1);

    // The next opening applies the last filter; Reset All drops it and
    // collapses the options, and the registry changes only at close.
    WithDialog(
        [&](Dlg& dialog)
        {
            EXPECT_EQ(dialog.GetFilterCombo()->currentText(), "sales");
            EXPECT_EQ(Rows(dialog), QStringList({orders + " | sales"}));
            EXPECT_TRUE(dialog.GetControl(Dlg::IDC_FILTERED)->isVisibleTo(&dialog));
            EXPECT_TRUE(dialog.AreOptionsShown());
            qobject_cast<QAbstractButton*>(dialog.GetControl(Dlg::IDC_RESET_ALL))->click();
            SettleEvents();
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 2);
            EXPECT_TRUE(dialog.GetFilterCombo()->currentText().isEmpty());
            EXPECT_FALSE(dialog.AreOptionsShown());
            EXPECT_FALSE(Check(dialog, Dlg::IDC_APPLY_AT_STARTUP)->isChecked());
            // Read while the dialog is still open: the box is already unticked, but the stored
            // value is still the 1 from the previous run. The same value is read again after
            // closing and is then 0.
            EXPECT_EQ(GetProfileInt(kSection, "Apply FS at Startup", -1), 1);
        });
    EXPECT_EQ(GetProfileInt(kSection, "Apply FS at Startup", -1), 0);
    EXPECT_EQ(GetProfileInt(kSection, "Filtered", -1), 0);
    EXPECT_EQ(GetProfileInt(kSection, "Show Options", -1), 0);
}

TEST_F(OpenFilesWithConnectionDlgTest, ContextMenuGreysByTheSelectionAndDeleteErasesEntries)
{
    app.m_filesWithConnections = {Entry(orders, "sales", "DSN=a"), Entry(missing, "gone", "DSN=b"),
                                  Entry(widgets, "stock", "DSN=c")};
    // Lists the ids of the enabled items, in the order of the array below and not in menu order.
    // An item that the menu does not contain is left out just like a greyed one, so the drop-down
    // form gives a shorter list from the same selection.
    const auto enabled = [](Dlg& dialog, bool bDropDown)
    {
        std::unique_ptr<QMenu> menu(dialog.CreateContextMenu(bDropDown));
        QStringList ids;
        for (const int nID :
             {Dlg::ID_ENTRY_OPEN, Dlg::ID_ENTRY_OPEN_CHANGED_DEFAULT,
              Dlg::ID_ENTRY_OPEN_CHANGED_STRING, Dlg::ID_ENTRY_OPEN_DISCONNECTED,
              Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY, Dlg::ID_ENTRY_OPEN_FILE_LOCATION,
              Dlg::ID_ENTRY_SELECT_ALL, Dlg::ID_ENTRY_DELETE, Dlg::ID_ENTRY_PROPERTIES})
            if (QAction* action = testsupport::FindCommandItem(menu.get(), static_cast<UINT>(nID)))
                if (action->isEnabled())
                    ids << QString::number(nID);
        return ids.join(' ');
    };
    WithDialog(
        [&](Dlg& dialog)
        {
            // In the text form, brackets enclose the submenu and a dash is a separator. The
            // drop-down form ends after 33286: selecting all, deleting and properties belong to
            // the context menu alone.
            std::unique_ptr<QMenu> menu(dialog.CreateContextMenu(false));
            EXPECT_EQ(testsupport::MenuText(menu.get()),
                      "33217 [Open with Chan&ged Connection: 33256 33289] - 33254 33287 - 33286 - "
                      "33258 33219 - 33290");
            std::unique_ptr<QMenu> dropDown(dialog.CreateContextMenu(true));
            EXPECT_EQ(testsupport::MenuText(dropDown.get()),
                      "33217 [Open with Chan&ged Connection: 33256 33289] - 33254 33287 - 33286");

            Select(dialog, {});
            EXPECT_EQ(enabled(dialog, false), "33258");
            // One row with an existing file enables all nine items, so this string also shows
            // which number belongs to which id: the numbers follow the array in the helper, from
            // 33217 for ID_ENTRY_OPEN to 33290 for ID_ENTRY_PROPERTIES.
            Select(dialog, {0});
            EXPECT_EQ(enabled(dialog, false),
                      "33217 33256 33289 33254 33287 33286 33258 33219 33290");
            // Against the row before, 33254 (open disconnected) and 33286 (file location) drop
            // out, as both need the file. Opening stays enabled because the connection can still
            // be used.
            Select(dialog, {1}); // its file is missing
            EXPECT_EQ(enabled(dialog, false), "33217 33256 33289 33287 33258 33219 33290");
            EXPECT_EQ(enabled(dialog, true), "33217 33256 33289 33287");
            // With every row selected, 33258 (select all) has nothing left to do, and 33286 and
            // 33290 (location and properties) are greyed too. Opening disconnected comes back,
            // although one of the three files is missing.
            Select(dialog, {0, 1, 2});
            EXPECT_EQ(enabled(dialog, false), "33217 33256 33289 33254 33287 33219");

            // Delete asks first; No keeps the rows.
            Select(dialog, {0, 2});
            testsupport::PressKey(dialog.GetList(), Qt::Key_Delete, Qt::NoModifier);
            SettleEvents();
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 3);
        },
        [](const ui::ModalRequest&) { return IDNO; });
    // The second dialog run has not started yet, so this single entry is the question raised by
    // the Delete key.
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].text, "Are you sure you want to permanently delete the selected item(s) "
                            "from the list?");
    EXPECT_EQ(seen[0].type & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);

    WithDialog(
        [&](Dlg& dialog)
        {
            // This time the deletion is confirmed, once through the menu and once by key. After
            // rows 0 and 2 are gone the missing file's row moves up to index 0, which is why the
            // next selection uses 0.
            Select(dialog, {0, 2});
            Pick(dialog, Dlg::ID_ENTRY_DELETE);
            EXPECT_EQ(Rows(dialog), QStringList({"[Not found] " + missing + " | gone"}));
            // Deleting the last row leaves only Close usable.
            Select(dialog, {0});
            testsupport::PressKey(dialog.GetList(), Qt::Key_Delete, Qt::NoModifier);
            SettleEvents();
            EXPECT_EQ(dialog.GetList()->GetItemCount(), 0);
            for (const int nID : {Dlg::IDC_FILTER, Dlg::IDC_FIND, Dlg::IDC_RESET_ALL, Dlg::IDC_OPEN,
                                  Dlg::IDC_OPEN_ALL})
                EXPECT_FALSE(dialog.GetControl(nID)->isEnabled()) << nID;
        },
        [](const ui::ModalRequest&) { return IDYES; });
    // Checks the application's own list and not just the rows: a confirmed deletion must reach the
    // entries that the next opening would read.
    EXPECT_TRUE(app.m_filesWithConnections.isEmpty())
        << app.m_filesWithConnections.join('\n').toStdString();
}

TEST_F(OpenFilesWithConnectionDlgTest, SplitOpenButtonDropsDownTheOpenItems)
{
    // Has to be set before the dialog is created, since this test expects the Open button to be a
    // tool button with a menu of its own.
    app.m_bVistaOrLater = true;
    app.m_filesWithConnections = {Entry(missing, "gone", DsnString()),
                                  Entry(widgets, "stock", DsnString())};
    const size_t before = frame->m_queryWindows.size();
    const int nResult = WithDialog(
        [&](Dlg& dialog)
        {
            auto* split = qobject_cast<QToolButton*>(dialog.GetOpenButton());
            ASSERT_NE(split, nullptr);
            ASSERT_NE(split->menu(), nullptr);
            Select(dialog, {0});
            // The menu belongs to the button and is kept between uses, unlike the context menu
            // that is built anew each time. Its items are refreshed when it is about to show, so
            // the signal must be sent again after every change of selection.
            emit split->menu()->aboutToShow();
            EXPECT_EQ(testsupport::MenuText(split->menu()),
                      "33217 [Open with Chan&ged Connection: 33256 33289] - 33254 33287 - 33286");
            EXPECT_FALSE(
                testsupport::FindCommandItem(split->menu(), Dlg::ID_ENTRY_OPEN_DISCONNECTED)
                    ->isEnabled());
            // Opened again, it follows the new selection.
            Select(dialog, {1});
            emit split->menu()->aboutToShow();
            QAction* open = testsupport::FindCommandItem(split->menu(), Dlg::ID_ENTRY_OPEN);
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(testsupport::FindCommandItem(split->menu(), Dlg::ID_ENTRY_OPEN_DISCONNECTED)
                            ->isEnabled());
            // Only row 1 is selected at this point, so exactly one window is expected, holding
            // widgets.sql, and the dialog ends with IDOK.
            open->trigger();
            SettleEvents();
        });
    EXPECT_EQ(nResult, IDOK);
    const std::vector<CChildFrame*> windows = NewWindows(before);
    ASSERT_EQ(windows.size(), 1U);
    EXPECT_EQ(PathOf(windows[0]), widgets);
}

TEST_F(OpenFilesWithConnectionDlgTest, EnterOnAFindOptionAppliesTheFilter)
{
    app.m_filesWithConnections = {Entry(orders, "sales", "DSN=a"),
                                  Entry(widgets, "stock", "DSN=b")};
    WithDialog(
        [&](Dlg& dialog)
        {
            // Puts the text in without key presses, so nothing has been applied yet. Enter is then
            // pressed on a check box instead of the filter box. "stock" occurs only in a caption,
            // and the test ticks no box, so the match also relies on captions being searched by
            // default.
            dialog.GetFilterCombo()->setEditText("stock");
            QCheckBox* captions = Check(dialog, Dlg::IDC_LOOK_AT_CONNECTIONS);
            testsupport::PressKey(captions, Qt::Key_Return, Qt::NoModifier);
            SettleEvents();
            EXPECT_EQ(Rows(dialog), QStringList({widgets + " | stock"}));
        });
}

TEST_F(OpenFilesWithConnectionDlgTest, PropertiesShowSizeDateAndTheStringWithoutItsPassword)
{
    // The size is chosen for its rounding: 1000 / 1024 is 0.9766, shown as 0.98 KB.
    const QString sized = Write("sized.sql", QByteArray(1000, 'x'));
    app.m_filesWithConnections = {Entry(sized, "sales on pg", "DSN=pg;UID=ann;PWD=Zq9secret"),
                                  Entry(missing, "gone", "DSN=b")};
    WithDialog(
        [&](Dlg& dialog)
        {
            Select(dialog, {0});
            Pick(dialog, Dlg::ID_ENTRY_PROPERTIES);
            Select(dialog, {1});
            Pick(dialog, Dlg::ID_ENTRY_PROPERTIES);
        },
        [](const ui::ModalRequest&) { return IDOK; });
    ASSERT_EQ(seen.size(), 2U);
    // The modification date changes from run to run, so the text is compared in two pieces, one
    // before the date and one after it.
    EXPECT_TRUE(
        seen[0].text.startsWith(sized + " - Properties\n\nLogical size: 0.98 KB; Date modified: "))
        << seen[0].text.toStdString();
    EXPECT_TRUE(seen[0].text.endsWith("\n\nsales on pg - Connection String\n\nDSN=pg;UID=ann\n\n"
                                      "[Press Ctrl+C to copy.]"))
        << seen[0].text.toStdString();
    // Searches the whole text, including the part around the date that the two comparisons do not
    // cover.
    EXPECT_FALSE(seen[0].text.contains("Zq9secret"));
    EXPECT_EQ(seen[0].type & MB_ICONMASK, MB_ICONINFORMATION);
    // Without a file there is neither size nor date, so this text is fixed and can be compared
    // whole. The connection string is still shown.
    EXPECT_EQ(seen[1].text, missing + " - Properties\n\nFile not found.\n\ngone - Connection "
                                      "String\n\nDSN=b\n\n[Press Ctrl+C to copy.]");
}

TEST_F(OpenFilesWithConnectionDlgTest, OpenGivesEachRowAWindowWithItsFileAndConnection)
{
    const QStringList entries = {Entry(orders, "sales", DsnString()),
                                 Entry(widgets, "stock", DsnString())};
    const struct
    {
        const char* name;
        int nCommand; // a context menu item, or 0 for the Open All button
        bool bFile;
        bool bConnected;
    } cases[] = {
        {"Open All", 0, true, true},
        {"changed connection, default", Dlg::ID_ENTRY_OPEN_CHANGED_DEFAULT, true, true},
        {"changed connection, connection string", Dlg::ID_ENTRY_OPEN_CHANGED_STRING, true, true},
        {"disconnected", Dlg::ID_ENTRY_OPEN_DISCONNECTED, true, false},
        {"connections only", Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        seen.clear();
        // A window that opened a file remembered it: each case starts afresh.
        app.m_filesWithConnections = entries;
        const size_t before = frame->m_queryWindows.size();
        const int nResult = WithDialog(
            [&](Dlg& dialog)
            {
                if (c.nCommand == 0)
                {
                    // The test selects nothing for this case, and the dialog starts with one row
                    // selected. Two windows are expected all the same, because Open All takes
                    // every listed row.
                    qobject_cast<QAbstractButton*>(dialog.GetControl(Dlg::IDC_OPEN_ALL))->click();
                    SettleEvents();
                    return;
                }
                Select(dialog, {0, 1});
                Pick(dialog, c.nCommand);
            },
            [](const ui::ModalRequest& request)
            {
                // The changed-connection prompts and the connection-string
                // dialog are accepted as they come.
                return request.kind == "MessageBox" ? IDCANCEL : IDOK;
            });
        EXPECT_EQ(nResult, IDOK) << "everything opened: the dialog ends";
        const std::vector<CChildFrame*> windows = NewWindows(before);
        ASSERT_EQ(windows.size(), 2U);
        // Windows come in row order. For connections only the path is empty, as the file is not
        // loaded even though it exists.
        EXPECT_EQ(PathOf(windows[0]), c.bFile ? orders : QString());
        EXPECT_EQ(PathOf(windows[1]), c.bFile ? widgets : QString());
        if (c.bFile)
        {
            EXPECT_EQ(WindowStateOf(*windows[0]).m_pQryView->toPlainText(),
                      "SELECT * FROM orders;\n");
        }
        for (CChildFrame* window : windows)
            EXPECT_EQ(IsOpen(window), c.bConnected);
        // A message box here would mean that a row failed. The handler has answered it with
        // Cancel, and its text is printed to show why.
        for (const Seen& s : seen)
            EXPECT_NE(s.kind, "MessageBox") << s.text.toStdString();
        // The connection-string dialog comes once per row, and only there.
        EXPECT_EQ(SeenKinds().count("CConnectConnectionStringDlg"),
                  c.nCommand == Dlg::ID_ENTRY_OPEN_CHANGED_STRING ? 2 : 0);
    }
}

TEST_F(OpenFilesWithConnectionDlgTest, ColumnHeadingSortsDescendingFirstThenAscending)
{
    app.m_filesWithConnections = {Entry(widgets, "b stock", "DSN=b"),
                                  Entry(orders, "a sales", "DSN=a"),
                                  Entry(missing, "C gone", "DSN=c")};
    // Reads the second column from top to bottom, which is the order the sort is judged by.
    const auto captions = [](Dlg& dialog)
    {
        QStringList texts;
        for (int i = 0; i < dialog.GetList()->GetItemCount(); ++i)
            texts << dialog.GetList()->GetItemText(i, 1);
        return texts;
    };
    WithDialog(
        [&](Dlg& dialog)
        {
            QHeaderView* header = dialog.GetList()->header();
            // Sends the header's signal directly, so no mouse position has to be worked out. The
            // expected order also shows that case is ignored: by character code the capital C
            // would come before a and b, and "C gone" would be last in the descending list.
            emit header->sectionClicked(1);
            EXPECT_EQ(captions(dialog), QStringList({"C gone", "b stock", "a sales"}));
            emit header->sectionClicked(1);
            EXPECT_EQ(captions(dialog), QStringList({"a sales", "b stock", "C gone"}));
            // Each row keeps its own connection string.
            Select(dialog, {2});
            Pick(dialog, Dlg::ID_ENTRY_PROPERTIES);
        },
        [](const ui::ModalRequest&) { return IDOK; });
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen[0].text.endsWith("C gone - Connection String\n\nDSN=c\n\n[Press Ctrl+C to "
                                      "copy.]"))
        << seen[0].text.toStdString();
}

TEST_F(OpenFilesWithConnectionDlgTest, FailedConnectionsAskWhetherToGoOnOnlyWhenRowsRemain)
{
    // No data source of this name is set up by the fixture, so connecting fails although the
    // string itself is well formed.
    const QString bad = "Provider=MSDASQL;DSN=OvNoSuchSource";
    // The question names the failing row by its caption. It is compared whole, so a change in its
    // wording makes the asked cases fail.
    const QString question = "'broken'\nThe connection could not be established.\n\n"
                             "Do you want to continue with processing other selected items?";
    const QStringList entries = {Entry(orders, "broken", bad),
                                 Entry(widgets, "stock", DsnString())};
    // A failed last row leaves nothing to go on with, so no question comes. With two rows, Yes
    // skips the failed one and opens the other, and the dialog ends with IDOK despite the failure;
    // No stops before the second row, although that one would connect.
    const struct
    {
        const char* name;
        std::vector<int> rows;
        int nAnswer; // to the question
        bool bAsked;
        size_t nWindows; // made
        bool bEnded;     // the dialog closed itself
    } cases[] = {
        {"one row: no question, the dialog stays", {0}, IDYES, false, 0, false},
        {"two rows, go on", {0, 1}, IDYES, true, 1, true},
        {"two rows, stop", {0, 1}, IDNO, true, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        seen.clear();
        // A window that opened a file remembered it: each case starts afresh.
        app.m_filesWithConnections = entries;
        const size_t before = frame->m_queryWindows.size();
        const int nResult = WithDialog(
            [&](Dlg& dialog)
            {
                Select(dialog, c.rows);
                Pick(dialog, Dlg::ID_ENTRY_OPEN);
                if (!c.bEnded)
                {
                    // When the dialog stays, the first selected row is still the failed one, ready
                    // for another try.
                    EXPECT_EQ(dialog.GetList()->GetNextItem(-1, LVNI_SELECTED), 0);
                }
            },
            [&](const ui::ModalRequest& request)
            { return request.text == question ? c.nAnswer : IDCANCEL; });
        bool bAsked = false;
        // Looks through all requests because the question need not be the only box a failed
        // connection raises.
        for (const Seen& s : seen)
            bAsked = bAsked || s.text == question;
        EXPECT_EQ(bAsked, c.bAsked);
        EXPECT_EQ(NewWindows(before).size(), c.nWindows);
        EXPECT_EQ(nResult == IDOK, c.bEnded);
    }
}

TEST_F(OpenFilesWithConnectionDlgTest, RememberedDriverPathIsRefusedUnlessTheUserTypesIt)
{
    // Names the ODBC driver by the path of its library within the extended properties, instead of
    // by a data source name as the other entries do.
    const QString byPath = "Provider=MSDASQL;Extended Properties=\"Driver=/usr/lib/x86_64-linux-"
                           "gnu/odbc/libsqlite3odbc.so;Database=" +
                           folder + "/x.db\"";
    app.m_filesWithConnections = {Entry(orders, "by path", byPath)};
    // Both ways must end in a refusal: opening the entry directly, and going through the
    // connection-string dialog when the offered string is accepted unchanged.
    for (const int nID : {Dlg::ID_ENTRY_OPEN, Dlg::ID_ENTRY_OPEN_CHANGED_STRING})
    {
        SCOPED_TRACE(nID);
        seen.clear();
        const size_t before = frame->m_queryWindows.size();
        const int nResult = WithDialog(
            [&](Dlg& dialog)
            {
                Select(dialog, {0});
                Pick(dialog, nID);
            },
            [](const ui::ModalRequest& request)
            {
                // The connection-string dialog is accepted as offered.
                return request.kind == "CConnectConnectionStringDlg" ? IDOK : IDCANCEL;
            });
        EXPECT_NE(nResult, IDOK);
        EXPECT_TRUE(NewWindows(before).empty());
        bool bRefused = false;
        // Only the telling part of the message is compared, so the text around it may vary.
        for (const Seen& s : seen)
            bRefused = bRefused || s.text.contains("names its ODBC driver by a library file");
        EXPECT_TRUE(bRefused) << SeenKinds().join(',').toStdString();
    }
}

TEST_F(OpenFilesWithConnectionDlgTest, MissingFileOffersTheConnectionAloneThroughATaskDialog)
{
    app.m_bVistaOrLater = true;
    const QStringList entries = {Entry(missing, "gone", DsnString()),
                                 Entry(widgets, "stock", DsnString())};
    // With the missing file first and a good row second, the answer decides both: a new query
    // opens the connection alone and then goes on, giving two windows; continue skips to the
    // second row, giving one; cancel ends the run before the second row, giving none.
    const struct
    {
        const char* name;
        int nAnswer;
        size_t nWindows;
        bool bEnded;
    } cases[] = {
        {"new query", Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY, 2, true},
        {"continue", Dlg::ID_CONTINUE, 1, true},
        {"cancel", IDCANCEL, 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        seen.clear();
        app.m_filesWithConnections = entries;
        const size_t before = frame->m_queryWindows.size();
        bool bOffered = false;
        const int nResult = WithDialog(
            [&](Dlg& dialog)
            {
                Select(dialog, {0, 1});
                qobject_cast<QAbstractButton*>(dialog.GetControl(Dlg::IDC_OPEN))->click();
                SettleEvents();
            },
            [&](const ui::ModalRequest& request)
            {
                if (request.kind != "TaskDialog")
                    return IDCANCEL;
                auto* task = qobject_cast<CTaskDialogWnd*>(request.dialog);
                // The buttons are examined while the task dialog exists, and only the outcome is
                // kept for later. Continue must be enabled because another selected row is still
                // waiting.
                bOffered = task && task->GetButton(Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY) &&
                           task->GetButton(Dlg::ID_CONTINUE) &&
                           task->GetButton(Dlg::ID_CONTINUE)->isEnabled();
                return c.nAnswer;
            });
        ASSERT_EQ(seen.size(), 1U) << SeenKinds().join(',').toStdString();
        EXPECT_EQ(seen[0].text, "'" + missing + "'\nFile not found.");
        EXPECT_EQ(seen[0].caption, "Open - Orvane (using ADO) 6.1");
        EXPECT_TRUE(bOffered);
        const std::vector<CChildFrame*> windows = NewWindows(before);
        ASSERT_EQ(windows.size(), c.nWindows);
        if (c.nWindows == 2)
        {
            EXPECT_TRUE(PathOf(windows[0]).isEmpty()) << "the connection alone";
            EXPECT_TRUE(IsOpen(windows[0]));
        }
        if (c.nWindows > 0)
        {
            // The good row comes last in the selection, so its window is the last one whether or
            // not the missing file got a window before it.
            EXPECT_EQ(PathOf(windows.back()), widgets);
        }
        EXPECT_EQ(nResult == IDOK, c.bEnded);
    }
}

TEST_F(OpenFilesWithConnectionDlgTest, MissingOrTooLargeFileAsksInAMessageBoxWithoutTaskDialogs)
{
    const QString big = Write("big.sql", "SELECT 1;\n");
    // The editor's limit: 268435455 bytes or more do not open.
    ASSERT_TRUE(QFile::resize(big, 268435455));
    const QStringList entries = {Entry(missing, "gone", DsnString()),
                                 Entry(big, "big", DsnString())};
    // nRow 0 is the missing file and nRow 1 the oversized one. Yes opens a window with the
    // connection alone and the dialog ends; No opens nothing and the dialog stays with its result
    // unset. The last case expects no request at all, so its text and type are not used.
    const struct
    {
        const char* name;
        int nRow;
        int nMenuItem;
        int nAnswer;
        const char* text;
        unsigned type;
        size_t nWindows;
        bool bEnded;
    } cases[] = {
        {"missing, new query", 0, Dlg::ID_ENTRY_OPEN, IDYES,
         "File not found.\n\nConnection:\n\ngone\n\nNew Query?\n[Open a new query window using "
         "currently selected connection attributes.]",
         MB_YESNO | MB_ICONQUESTION, 1, true},
        {"missing, no", 0, Dlg::ID_ENTRY_OPEN, IDNO, "File not found.", MB_YESNO | MB_ICONQUESTION,
         0, false},
        {"too large", 1, Dlg::ID_ENTRY_OPEN, IDNO, "The file size is too large to open.",
         MB_YESNO | MB_ICONQUESTION, 0, false},
        {"connection only", 0, Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY, IDOK, "", 0, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        seen.clear();
        app.m_filesWithConnections = entries;
        const size_t before = frame->m_queryWindows.size();
        const int nResult = WithDialog(
            [&](Dlg& dialog)
            {
                Select(dialog, {c.nRow});
                Pick(dialog, c.nMenuItem);
            },
            [&](const ui::ModalRequest&) { return c.nAnswer; });
        EXPECT_EQ(NewWindows(before).size(), c.nWindows);
        EXPECT_EQ(nResult == IDOK, c.bEnded);
        if (c.nMenuItem == Dlg::ID_ENTRY_OPEN_CONNECTIONS_ONLY)
        {
            // Open Connection(s) Only never looks at the file.
            EXPECT_TRUE(seen.empty()) << SeenKinds().join(',').toStdString();
            continue;
        }
        ASSERT_EQ(seen.size(), 1U) << SeenKinds().join(',').toStdString();
        const QString path = c.nRow == 0 ? missing : big;
        // The expected text is only the beginning of the message, so a case may give just its
        // first sentence and leave the rest of the question open.
        EXPECT_TRUE(seen[0].text.startsWith("'" + path + "'\n" + c.text))
            << seen[0].text.toStdString();
        EXPECT_EQ(seen[0].caption, "Open - Orvane (using ADO) 6.1");
        EXPECT_EQ(seen[0].type & (MB_TYPEMASK | MB_ICONMASK), c.type);
    }

    // Open File(s) Disconnected offers no new window: with rows left the
    // question is whether to go on, at the last row an error ends it.
    seen.clear();
    const size_t before = frame->m_queryWindows.size();
    const QString missing2 = folder + "/missing2.sql";
    // Both files are missing, so the first failure happens with a row still waiting and the second
    // with none, which brings up both forms of the message in one run.
    app.m_filesWithConnections = {Entry(missing, "gone", DsnString()),
                                  Entry(missing2, "gone too", DsnString())};
    // The answer is chosen by icon: Yes to the question, so that processing reaches the second
    // row, and OK to the error that follows.
    const int nResult = WithDialog(
        [&](Dlg& dialog)
        {
            Select(dialog, {0, 1});
            Pick(dialog, Dlg::ID_ENTRY_OPEN_DISCONNECTED);
        },
        [](const ui::ModalRequest& request)
        { return (request.type & MB_ICONMASK) == MB_ICONQUESTION ? IDYES : IDOK; });
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].text, "'" + missing +
                                "'\nFile not found.\n\nDo you want to continue with "
                                "processing other selected items?");
    EXPECT_EQ(seen[0].caption, "Open File(s) Disconnected - Orvane (using ADO) 6.1");
    EXPECT_EQ(seen[0].type & (MB_TYPEMASK | MB_ICONMASK), MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(seen[1].text, "'" + missing2 + "'\nFile not found.");
    EXPECT_EQ(seen[1].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(NewWindows(before).empty());
    EXPECT_NE(nResult, IDOK);
}

TEST_F(OpenFilesWithConnectionDlgTest, FileThatWillNotOpenOffersToForgetItsEntry)
{
    // A folder named like a SQL file exists but cannot be read as one.
    const QString folderFile = folder + "/folder.sql";
    // The path passes a check for existence, so the failure comes later, when the file is opened,
    // and leads to a different message from "File not found".
    ASSERT_TRUE(QDir().mkpath(folderFile));
    app.m_filesWithConnections = {Entry(folderFile, "sales", DsnString()),
                                  Entry(widgets, "stock", DsnString())};
    // Names the item as the list shows it, file and caption joined by a bar. Only this exact text
    // is answered with Yes; other boxes get OK and so cannot confirm a deletion.
    const QString question = "'" + folderFile +
                             "'\nThe file could not be opened.\n\nDo you want to "
                             "permanently delete the item\n'" +
                             folderFile + " | sales'\nfrom the list?";
    const int nResult = WithDialog(
        [&](Dlg& dialog)
        {
            Select(dialog, {0});
            Pick(dialog, Dlg::ID_ENTRY_OPEN);
        },
        [&](const ui::ModalRequest& request) { return request.text == question ? IDYES : IDOK; });
    bool bAsked = false;
    for (const Seen& s : seen)
        bAsked = bAsked || s.text == question;
    EXPECT_TRUE(bAsked) << SeenKinds().join(',').toStdString();
    EXPECT_EQ(nResult, IDOK) << "the dialog ends after the question";
    // Compares the complete remaining entry: only the failed one is removed, and the row that was
    // not selected keeps its file, caption and connection string.
    EXPECT_EQ(app.m_filesWithConnections, QStringList({Entry(widgets, "stock", DsnString())}));
}
