/*
 * Shows the main window on a real X server, fills query windows and drives them with real clicks
 * and keys. The window openers end in ShowWindow, which loads a query and activates the window.
 * Checks put the X server's active window beside Qt's own active window, MDI child and focus
 * widget, because the two sides can disagree for a while. The SQLite sources are made on first use
 * and kept until the base class has torn down.
 */
#include "tests/display/DisplayTest.h"

#include "platform/ui/Commands.h"
#include "tests/display/DisplayOdbc.h"
#include "tests/support/ExecuteTestSupport.h"

#include <QAbstractItemView>
#include <QMdiArea>

namespace displaytest
{

void DisplayTest::SetUp()
{
    ASSERT_TRUE(x.IsOpen()) << "no X server with XTest here: the lane runs under "
                               "tests/scripts/display-lane";
    // On xcb, winId() is the X window's id, which XActive and ClickLands compare with the ids the
    // server gives.
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    // Real dialogs: the user script answers them with keys.
    m_previousAnswerer = ui::SetModalAnswerer({});
    ASSERT_NO_FATAL_FAILURE(QueryWindowHost::SetUp());
    frame->activateWindow();
    // Both sides have to agree: Qt may count the window as active before the server does, and keys
    // sent through X follow the server.
    ASSERT_TRUE(
        WaitUntil([this] { return XActive(frame) && QApplication::activeWindow() == frame; }))
        << "the main window never became active";
}

void DisplayTest::TearDown()
{
    // A dialog that comes up while the windows close fails the test rather
    // than waiting for a user.
    ui::SetModalAnswerer(std::move(m_previousAnswerer));
    QueryWindowHost::TearDown();
    // Released after the base tear-down, because a window still open may reconnect through the
    // odbc.ini these sources own.
    m_sources.reset();
}

CChildFrame* DisplayTest::OpenSqliteWindow(const QString& dsn, const QString& table,
                                           const QString& name)
{
    static int s_nSource = 0;
    // One counter serves both windows and every test in the process, so no name comes twice:
    // opening A and then B first gives OvDisplayA1 and OvDisplayB2.
    const QString unique = dsn + QString::number(++s_nSource);
    const QStringList setup{QStringLiteral("create table %1(n integer)").arg(table),
                            QStringLiteral("insert into %1 values (1)").arg(table)};
    if (!m_sources)
        m_sources = std::make_unique<SqliteSources>();
    QString error;
    m_sources->Add(unique, setup, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return ShowWindow(OpenWindowConnectingTo(QStringLiteral("DSN=") + unique), name);
}

CChildFrame* DisplayTest::OpenWindowA()
{
    return OpenSqliteWindow(QStringLiteral("OvDisplayA"), QStringLiteral("alpha"),
                            QStringLiteral("A"));
}

CChildFrame* DisplayTest::OpenSqliteWindowB()
{
    return OpenSqliteWindow(QStringLiteral("OvDisplayB"), QStringLiteral("bravo"),
                            QStringLiteral("B"));
}

CChildFrame* DisplayTest::OpenPgWindowB()
{
    QString error;
    // The server is shared, so an earlier call may already have made the table.
    if (!RunOnPgCluster(QStringLiteral("create table if not exists bravo(n integer)"), error))
    {
        // ASSERT macros return void and cannot be used in this function, so the failure is
        // recorded and null returned by hand.
        ADD_FAILURE() << error.toStdString();
        return nullptr;
    }
    return ShowWindow(OpenWindowConnectingTo(testsupport::PgAdoConnectionString()),
                      QStringLiteral("B"));
}

CChildFrame* DisplayTest::ShowWindow(CChildFrame* window, const QString& name)
{
    if (!window)
        return nullptr;
    // For name A the text is: select 'ran in A' as w. A result therefore shows which window ran
    // it.
    Editor(window)->setPlainText(QStringLiteral("select 'ran in %1' as w").arg(name));
    // Text the user has not typed: closing asks no save question.
    window->GetActiveDocument()->SetModifiedFlag(FALSE);
    window->MDIActivate();
    WaitUntil([this, window] { return ActiveQueryWindow() == window; });
    return window;
}

CChildFrame* DisplayTest::ActiveQueryWindow() const
{
    QMdiSubWindow* sub = frame->m_wndMDIClient ? frame->m_wndMDIClient->activeSubWindow() : nullptr;
    return sub ? dynamic_cast<CChildFrame*>(sub->widget()) : nullptr;
}

bool DisplayTest::XActive(const QWidget* w) const
{
    return w && x.ActiveWindow() == w->window()->winId();
}

bool DisplayTest::ActiveIn(CChildFrame* window, const QWidget* pane) const
{
    const QWidget* focus = QApplication::focusWidget();
    // The server, Qt, the MDI area and the focus must all agree. isAncestorOf() is false for the
    // widget itself, hence the separate comparison with pane.
    return XActive(frame) && QApplication::activeWindow() == frame &&
           ActiveQueryWindow() == window && focus && (focus == pane || pane->isAncestorOf(focus));
}

QString DisplayTest::XActiveName() const
{
    return x.WindowName(x.ActiveWindow());
}

std::string DisplayTest::RunState(CChildFrame* window) const
{
    const CChildFrameState& state = WindowStateOf(*window);
    const QWidget* focus = QApplication::focusWidget();
    QString where = focus ? QString::fromLatin1(focus->metaObject()->className()) : "nothing";
    if (focus && Editor(window) && (focus == Editor(window) || Editor(window)->isAncestorOf(focus)))
        where += QStringLiteral(" (this window's editor)");
    const CChildFrame* active = ActiveQueryWindow();
    // Printed in hexadecimal like the main window's id, so the two can be compared by eye in the
    // message.
    const unsigned long keys = x.KeyboardFocus();
    const QString text =
        QStringLiteral("running %1, %2 grid(s), status \"%3\", messages \"%4\"; focus in %5, "
                       "active query window %6; X active \"%7\"; X keys to %8 (main window %9); "
                       "Qt's active window %10")
            .arg(state.m_bRunning)
            .arg(state.m_gridList.size())
            .arg(state.m_strStatusText, testsupport::WindowMessages(window), where,
                 active == window ? QStringLiteral("this one")
                 : active         ? QStringLiteral("another")
                                  : QStringLiteral("none"),
                 XActiveName())
            .arg(keys, 0, 16)
            .arg(frame->winId(), 0, 16)
            .arg(QApplication::activeWindow() == frame ? QStringLiteral("the main window")
                 : QApplication::activeWindow()
                     ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                     : QStringLiteral("none"));
    return text.toStdString();
}

void DisplayTest::ClickAt(QWidget* widget, QRect r, int nButton)
{
    if (r.isEmpty())
        r = widget->rect();
    x.Click(widget->mapToGlobal(r.center()), nButton);
}

bool DisplayTest::ClickLands(const QWidget* widget, QRect r) const
{
    if (!widget)
        return false;
    if (r.isEmpty())
        r = widget->rect();
    // Tests the same point that ClickAt would press for the same r, so waiting on this first tells
    // whether that click will arrive.
    return x.ClientWindowAt(widget->mapToGlobal(r.center())) == widget->window()->winId();
}

void DisplayTest::ChooseInSelector(UserScript& script, QComboBox* combo, const QString& database)
{
    // The lambdas run with the script, not here: combo must still exist then, while database is
    // copied. The second step waits for the name as well as the popup, so a list that fills late
    // is not clicked too early.
    script
        .Then(
            QStringLiteral("a click on the catalog selector"), [] { return true; },
            [this, combo] { ClickAt(combo); })
        .Then(
            QStringLiteral("the selector's list, with ") + database,
            [combo, database]
            { return combo->view()->isVisible() && combo->findText(database) >= 0; },
            [this, combo, database]
            {
                QAbstractItemView* list = combo->view();
                const QModelIndex item = list->model()->index(combo->findText(database), 0);
                // Scrolled first, since visualRect() depends on the scroll position and an item
                // out of view has no point to click. The rectangle is in viewport coordinates,
                // hence the click on the viewport.
                list->scrollTo(item);
                ClickAt(list->viewport(), list->visualRect(item));
            });
}

bool DisplayTest::ClickMenuItem(QMenu* menu, UINT nID)
{
    // Looks only at menu's own items; a command inside a submenu gives false.
    for (QAction* action : menu->actions())
    {
        if (CCommandManager::GetCommandId(action) != nID)
            continue;
        const QRect r = menu->actionGeometry(action);
        x.Click(menu->mapToGlobal(r.center()));
        return true;
    }
    return false;
}

HTREEITEM DisplayTest::FindChildStarting(CSchemaView* view, HTREEITEM hParent,
                                         const QString& prefix)
{
    // The first match in sibling order wins: prefix "bravo" would also take an item "bravo2"
    // standing before "bravo".
    for (HTREEITEM h = view->GetChildItem(hParent); h; h = view->GetNextSiblingItem(h))
        if (view->GetItemText(h).startsWith(prefix))
            return h;
    return HTREEITEM();
}

HTREEITEM DisplayTest::OpenTable(CSchemaView* view, const QString& table)
{
    const HTREEITEM tables = FindChildStarting(view, view->GetRootItem(), QStringLiteral("Tables"));
    EXPECT_TRUE(tables);
    if (!tables)
        return HTREEITEM();
    QRect r;
    // Scrolling moves the item, so its rectangle is read afterwards.
    view->EnsureVisible(tables);
    view->GetItemRect(tables, &r, true);
    ClickAt(view->viewport(), r);
    // The Right key acts on the selected item, so the click must have taken effect before the key
    // is sent.
    EXPECT_TRUE(WaitUntil([view, tables] { return view->GetSelectedItem() == tables; }));
    x.PressKey(Qt::Key_Right);
    HTREEITEM item{};
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            // Each poll sets item afresh, and to null while the view is loading, so a wait that
            // runs out returns null rather than an item from a half-filled tree.
            item = view->IsLoading() ? HTREEITEM() : FindChildStarting(view, tables, table);
            return bool(item);
        }));
    return item;
}

} // namespace displaytest
