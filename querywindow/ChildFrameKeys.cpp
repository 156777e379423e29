// The query window's keys: each runs its command from whichever pane has
// the focus (explorer, editor, output, catalog selector, toolbar), once, as
// the menu item of the same command does: through the main frame's command
// route, after the command's update handlers allowed it. A key whose
// command nobody handles yet does nothing. Keys of other topics (execute,
// cancel by Esc, error batches, result grids, results in text) are bound
// where those commands live (Esc, F4, Ctrl+1 to Ctrl+4, Ctrl+D, Ctrl+R).
#include "querywindow/ChildFrame.h"

#include "common/CommandIds.h"
#include "platform/ui/Commands.h"
#include "querywindow/ProgramHost.h"

#include <QKeySequence>
#include <QShortcut>

namespace
{
struct WindowKey
{
    QKeyCombination key;
    UINT nID;
};

const WindowKey kWindowKeys[] = {
    {QKeyCombination(Qt::Key_F5), ID_EXECUTE_QUERY},
    {Qt::CTRL | Qt::Key_E, ID_EXECUTE_QUERY},
    {Qt::ALT | Qt::Key_X, ID_EXECUTE_QUERY},
    {Qt::CTRL | Qt::Key_F5, ID_EXECUTE_AND_SAVE_CSV},
    {Qt::CTRL | Qt::Key_N, res::ID_NEW_QUERY_CURRENT_CONNECTION},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_N, res::ID_NEW_QUERY_CHANGED_CONNECTION},
    {Qt::CTRL | Qt::Key_O, res::ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_P, ID_FILE_PRINT_DIRECT},
    {QKeyCombination(Qt::Key_F9), ID_RECONNECT},
    {QKeyCombination(Qt::Key_F11), ID_DISCONNECT},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F9, ID_RECONNECT_ALL},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F11, ID_DISCONNECT_ALL},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_G, ID_CHANGE_ATTRIBUTES},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_H, ID_CHANGE_ATTRIBUTES_CONNECTION_STRING},
    {Qt::CTRL | Qt::Key_J, ID_COMMIT_TRANSACTION},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_J, ID_ROLLBACK_TRANSACTION},
    {Qt::ALT | Qt::Key_Pause, ID_CANCEL_QUERY},
    {Qt::CTRL | Qt::ALT | Qt::Key_L, ID_TOGGLE_OBJECT_EXPLORER},
    {Qt::CTRL | Qt::ALT | Qt::Key_O, ID_TOGGLE_OUTPUT},
    {Qt::CTRL | Qt::ALT | Qt::Key_M, ID_TOGGLE_MESSAGES_OR_GRID},
    {Qt::CTRL | Qt::Key_G, res::ID_GO_TO_LINE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, ID_PREVIOUS_PANE},
    // The next and previous query window, as the Window menu's Next and
    // Previous.
    {Qt::CTRL | Qt::Key_F6, res::ID_WINDOW_NEXT},
    {Qt::CTRL | Qt::Key_Tab, res::ID_WINDOW_NEXT},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F6, res::ID_WINDOW_PREVIOUS},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, res::ID_WINDOW_PREVIOUS},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, res::ID_WINDOW_PREVIOUS},
    {Qt::ALT | Qt::Key_D, ID_FOCUS_CATALOG_COMBO},
    {Qt::CTRL | Qt::Key_Q, ID_QUICK_WINDOWS}, // Quick Windows
    {Qt::CTRL | Qt::Key_W, res::ID_WINDOW_LIST},
    {Qt::CTRL | Qt::SHIFT | Qt::Key_F4, res::ID_CLOSE_ALL},
};
} // namespace

void CChildFrame::RegisterWindowKeys()
{
    for (const WindowKey& key : kWindowKeys)
    {
        auto* shortcut = new QShortcut(QKeySequence(key.key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this,
                         [this, nID = key.nID]
                         {
                             // The window with the focus is the active one,
                             // where the route of the command begins.
                             if (m_pProgramHost)
                                 m_pProgramHost->GetCommandManager().Execute(nID);
                         });
    }
}
