// A base for the display lane's tests: the main window shown for real on
// the lane's X server, real dialogs (no scripted answers while a test runs:
// the user script answers them with keys), two query windows A and B as the
// user has them (A on a SQLite data source of the fixture's own, B on the
// throwaway PostgreSQL server, or both on SQLite), and questions put to the
// X server rather than to Qt: which top-level window is active and what it
// is called. Test main thread only.
#pragma once

#include "editor/QryView.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Document.h"
#include "platform/ui/Modal.h"
#include "querywindow/ChildFrame.h"
#include "tests/display/DisplayOdbc.h"
#include "tests/display/XSession.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ExecuteTestSupport.h"
#include "tests/support/QueryWindowHost.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>

#include <memory>

namespace displaytest
{

// How long a test waits for activation or focus to arrive where it should:
// generous, as the lane may share a busy machine; only a fault waits it out.
constexpr int kSettleMs = 30000;

// Notes the widget that a key press of one key reaches first: the widget
// that had the focus when the key came.
class KeyReceiver : public QObject
{
public:
    explicit KeyReceiver(int nKey) : m_nKey(nKey) { qApp->installEventFilter(this); }
    ~KeyReceiver() override { qApp->removeEventFilter(this); }
    QWidget* Receiver() const { return m_receiver; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_receiver && event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == m_nKey)
            m_receiver = qobject_cast<QWidget*>(watched);
        return false;
    }

private:
    int m_nKey;
    QWidget* m_receiver = nullptr;
};

class DisplayTest : public testsupport::QueryWindowHost
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Window A on a new SQLite data source holding table alpha; its editor
    // holds a query that names A.
    CChildFrame* OpenWindowA();
    // Window B on the PostgreSQL server, which holds table bravo; its
    // editor holds a query that names B. The caller requires the cluster.
    CChildFrame* OpenPgWindowB();
    // Window B on a second SQLite data source holding table bravo.
    CChildFrame* OpenSqliteWindowB();
    // Puts a query naming it into window's editor and makes it the active
    // window; null when window is.
    CChildFrame* ShowWindow(CChildFrame* window, const QString& name);

    // The query window the main window holds active.
    CChildFrame* ActiveQueryWindow() const;
    // The X server's active top-level window is w's window.
    bool XActive(const QWidget* w) const;
    // The X server's active window is the main window, and the main window
    // holds window active with the focus in pane (or in a child of it).
    bool ActiveIn(CChildFrame* window, const QWidget* pane) const;
    // What the X server calls its active window.
    QString XActiveName() const;
    // Where a run of window stands and where the keys go, for a failure
    // message: a run that did not end tells a stalled run from an ended
    // one, and both from a key that went elsewhere.
    std::string RunState(CChildFrame* window) const;

    // Clicks the middle of a widget's rectangle r (widget coordinates; an
    // empty r: the whole widget).
    void ClickAt(QWidget* widget, QRect r = QRect(), int nButton = 1);
    // A click at the middle of widget's rectangle r (as ClickAt takes it)
    // would reach widget's window: the X server shows that window above
    // every other there. A window just shown or raised is there only once
    // the window manager has mapped and stacked it, which a busy machine
    // may do well after Qt shows it.
    bool ClickLands(const QWidget* widget, QRect r = QRect()) const;
    // Clicks the item of an open popup menu that runs command nID.
    bool ClickMenuItem(QMenu* menu, UINT nID);
    // Adds to script the steps that pick database in the catalog selector
    // combo by mouse: a click on it, then on the database in its list.
    void ChooseInSelector(UserScript& script, QComboBox* combo, const QString& database);

    // The first child of hParent whose text begins with prefix, or null.
    static HTREEITEM FindChildStarting(CSchemaView* view, HTREEITEM hParent, const QString& prefix);
    // Opens the explorer's Tables folder by a click and the Right key, and
    // answers the item of table.
    HTREEITEM OpenTable(CSchemaView* view, const QString& table);

    static CSchemaView* Explorer(CChildFrame* window)
    {
        return WindowStateOf(*window).m_pSchemaView;
    }
    static CQryView* Editor(CChildFrame* window) { return WindowStateOf(*window).m_pQryView; }

    XSession x;

private:
    CChildFrame* OpenSqliteWindow(const QString& dsn, const QString& table, const QString& name);

    std::unique_ptr<SqliteSources> m_sources;
    ui::ModalAnswerer m_previousAnswerer;
};

} // namespace displaytest
