/*
 * Shows the open query windows as rows and runs the chosen action on them. One table of actions
 * feeds the buttons, the context menu and the rule that enables both, so a click and a menu choice
 * end in the same handler. Each row carries its window's address as a number, and handlers turn
 * selected rows back into windows through RowWindow before touching them. Closing windows refills
 * the list and picks the active row again, while the other actions leave the rows in place. The
 * main frame's window list and the MDI area are the state shared with the rest of the application.
 */
#include "app/WindowListDlg.h"

#include "app/MainFrame.h"
#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "common/ListHelpers.h"
#include "common/ListSortHelper.h"
#include "editor/OrvaneDoc.h"
#include "platform/ui/Document.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDITile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "querywindow/ChildFrame.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace
{
// The buttons beside the list, in their order, with the context menu's
// texts for the same actions.
struct ListAction
{
    // Serves as the key into m_buttons and as the case IsOffered decides on, so it must be unique
    // within the table.
    int nID;
    const char* button;
    const char* menuItem;
    void (CWindowListDlg::*handler)();
};

// The order matters beyond layout: CreateContextMenu numbers its items by position from
// ID_LIST_ACTIVATE, so Activate gets 187 and Minimize 193. An entry put in the middle shifts the
// numbers after it.
const ListAction kActions[] = {
    {CWindowListDlg::IDC_ACTIVATE, "&Activate", "Activate", &CWindowListDlg::OnActivate},
    {CWindowListDlg::IDC_SAVE, "&Save", "Save", &CWindowListDlg::OnSave},
    {CWindowListDlg::IDC_CLOSE_WINDOWS, "Cl&ose Window(s)", "Close Window(s)",
     &CWindowListDlg::OnCloseWindows},
    {CWindowListDlg::IDC_CASCADE, "&Cascade", "Cascade", &CWindowListDlg::OnCascade},
    {CWindowListDlg::IDC_TILE_HORZ, "Tile &Horizontaly", "Tile Horizontally",
     &CWindowListDlg::OnTileHorz},
    {CWindowListDlg::IDC_TILE_VERT, "&Tile Verticaly", "Tile Vertically",
     &CWindowListDlg::OnTileVert},
    {CWindowListDlg::IDC_MINIMIZE, "&Minimize", "Minimize", &CWindowListDlg::OnMinimize},
};

// Whether an action is offered with nSelected rows selected.
bool IsOffered(int nID, int nSelected)
{
    // Arranging needs at least two windows, activating exactly one. With one row selected Cascade
    // is off and Save on; with none selected every action is off, as the default case asks for
    // more than zero.
    switch (nID)
    {
    case CWindowListDlg::IDC_ACTIVATE:
        return nSelected == 1;
    case CWindowListDlg::IDC_CASCADE:
    case CWindowListDlg::IDC_TILE_HORZ:
    case CWindowListDlg::IDC_TILE_VERT:
        return nSelected > 1;
    default:
        return nSelected > 0;
    }
}

// The two texts of a window's row: the data source and the file part of
// its document's title, the file part led by the document's path when it
// has one.
std::pair<QString, QString> RowTexts(CChildFrame* window)
{
    CDocument* document = window->GetActiveDocument();
    const QString title = document ? document->GetTitle() : QString();
    // The first separator splits the title, so a later one stays in the file part: "Sales -
    // Query1.sql - (x)" gives "Sales" and "Query1.sql - (x)". A title without a separator leaves
    // both texts empty.
    const qsizetype split = title.indexOf(QStringLiteral(" - "));
    QString dataSource;
    QString file;
    if (split >= 0)
    {
        dataSource = title.left(split);
        file = title.mid(split + 3);
    }
    // Everything from " - (" on is kept and only the name before it is replaced. In "Query1.sql -
    // (x)" the mark is found at 10, so the path is followed by " - (x)". Without the mark the file
    // part stays as the title has it.
    const qsizetype state = file.indexOf(QStringLiteral(" - ("));
    if (document && !document->GetPathName().isEmpty() && state >= 0)
        file = document->GetPathName() + file.mid(state);
    return {dataSource, file};
}

QString StatePrefix(const CChildFrame* window)
{
    // Tested before the running state, so a window that reports both shows as canceling.
    if (window->IsCancelPending())
        return QStringLiteral("[Canceling...] ");
    if (window->IsRunning())
        return QStringLiteral("[Executing...] ");
    return QString();
}
} // namespace

CWindowListDlg::CWindowListDlg(CMainFrame* pMainFrame)
    : QDialog(pMainFrame), m_pMainFrame(pMainFrame)
{
    setWindowTitle(QStringLiteral("Windows"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_list = new CListCtrl(this);
    SetDlgCtrlID(m_list, IDC_WINDOW_LIST);
    auto* label = new QLabel(QStringLiteral("Select &window(s):"), this);
    label->setBuddy(m_list);
    left->addWidget(label);
    left->addWidget(m_list);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    for (const ListAction& action : kActions)
    {
        auto* button = new QPushButton(QString::fromLatin1(action.button), this);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // press one of these. Close keeps the setting.
        button->setAutoDefault(false);
        SetDlgCtrlID(button, action.nID);
        // UpdateButtons reads this map for every table entry without a null check, so each button
        // must be entered before the first call to it.
        m_buttons[action.nID] = button;
        right->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, handler = action.handler] { (this->*handler)(); });
    }
    right->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    SetDlgCtrlID(close, IDOK);
    m_buttons[IDOK] = close;
    // Ends with the same result as a successful Activate; GetActivatedWindow tells the two apart.
    connect(close, &QPushButton::clicked, this, [this] { done(IDOK); });
    right->addWidget(close);
    layout->addLayout(right);
    resize(640, 320);

    // The list as it opens.
    m_list->InsertColumn(0, QStringLiteral("Data Source"), LVCFMT_LEFT, 0);
    m_list->InsertColumn(1, QStringLiteral("File name"), LVCFMT_LEFT, 0);
    // The columns start at width 0 because the list has no final width yet. Multiplying before
    // dividing keeps the integer shares close: a width of 505 gives 303 and 202.
    SizeColumnsOnceShown(m_list,
                         [list = m_list](int width)
                         {
                             list->SetColumnWidth(0, width * 6 / 10);
                             list->SetColumnWidth(1, width * 4 / 10);
                         });
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP |
                             LVS_EX_DOUBLEBUFFER);
    m_list->SetImageList({QIcon(), CommandIcon(ID_QUICK_WINDOWS), QIcon()});
    // Ctrl+A selects every row whichever control of the dialog has the
    // focus: each hears of its keys here first.
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnActivate(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int nColumn) { OnColumnClick(nColumn); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos)
            {
                // exec returns only after the chosen handler has run, so the menu can go right
                // away. Left alone it would live as long as the dialog, its parent.
                QMenu* menu = CreateContextMenu();
                menu->exec(m_list->viewport()->mapToGlobal(pos));
                delete menu;
            });
    // The rows must exist before one can be selected. UpdateButtons is called outright because an
    // empty list changes no selection and so sends no signal to set the buttons.
    FillList();
    SelectActiveRow();
    UpdateButtons();
    // Gives the preselected row the keyboard focus too, and scrolls to it. The result is -1 when
    // nothing is selected, and the list then stays as it is.
    const int focused = m_list->GetNextItem(-1, LVNI_SELECTED);
    if (focused >= 0)
    {
        m_list->SetItemState(focused, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        m_list->EnsureVisible(focused, false);
    }
}

int CWindowListDlg::DoModal()
{
    return ui::RunDialogModal(*this, QStringLiteral("CWindowListDlg"), windowTitle());
}

QPushButton* CWindowListDlg::GetButton(int nID) const
{
    // Uses find because indexing the map would add a null entry for an unknown id.
    const auto found = m_buttons.find(nID);
    return found == m_buttons.end() ? nullptr : found->second;
}

QMenu* CWindowListDlg::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    // The selection is counted once, when the menu is built, so a menu has to be made afresh each
    // time it is shown.
    const int nSelected = m_list->GetSelectedCount();
    int nItem = ID_LIST_ACTIVATE;
    for (const ListAction& action : kActions)
    {
        QAction* item = menu->addAction(QString::fromLatin1(action.menuItem), this,
                                        [this, handler = action.handler] { (this->*handler)(); });
        item->setData(nItem++);
        item->setEnabled(IsOffered(action.nID, nSelected));
    }
    return menu;
}

bool CWindowListDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        isAncestorOf(static_cast<QWidget*>(watched)))
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be Ctrl alone, so Ctrl+Shift+A passes through. Returning true below
        // keeps the key from the control that had the focus.
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier)
        {
            for (int i = 0; i < m_list->GetItemCount(); ++i)
                m_list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            UpdateButtons();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CWindowListDlg::FillList()
{
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    if (m_pMainFrame && m_pMainFrame->m_wndMDIClient)
    {
        // The window on top first, as the area's children stand.
        const QList<QMdiSubWindow*> stacking =
            m_pMainFrame->m_wndMDIClient->subWindowList(QMdiArea::StackingOrder);
        // StackingOrder lists the topmost window last, hence the walk from the end.
        for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        {
            auto* window = dynamic_cast<CChildFrame*>((*it)->widget());
            // Children of the area that are not query windows, are already destroyed or have no
            // document get no row, so the arranging actions do not touch them either.
            if (!window || window->IsDestroyed() || !window->GetActiveDocument())
                continue;
            const auto [dataSource, file] = RowTexts(window);
            const int nItem =
                InsertListRow(ListRowText({StatePrefix(window) + dataSource, file}), m_list, 1);
            if (nItem >= 0)
                m_list->SetItemData(nItem, reinterpret_cast<std::intptr_t>(window));
        }
    }
    m_list->setUpdatesEnabled(true);
}

QMdiSubWindow* CWindowListDlg::ActiveSubWindow() const
{
    // A null result means there is no area or no open query window left; callers must allow for
    // it.
    if (!m_pMainFrame || !m_pMainFrame->m_wndMDIClient)
        return nullptr;
    const auto open = [](const QMdiSubWindow* sub)
    {
        const auto* window = sub ? dynamic_cast<const CChildFrame*>(sub->widget()) : nullptr;
        return window && !window->IsDestroyed();
    };
    // While this dialog is the active window the area names no active
    // child, only its current one.
    QMdiSubWindow* current = m_pMainFrame->m_wndMDIClient->currentSubWindow();
    if (open(current))
        return current;
    // The current one has just closed: the child active before it comes next.
    const QList<QMdiSubWindow*> history =
        m_pMainFrame->m_wndMDIClient->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history ends with the window activated last, so the first open one from the end is the
    // most recent.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (open(*it))
            return *it;
    return nullptr;
}

void CWindowListDlg::SelectActiveRow()
{
    const QMdiSubWindow* active = ActiveSubWindow();
    for (int i = 0; active && i < m_list->GetItemCount(); ++i)
    {
        // Compares the QWidget address with the stored CChildFrame address; the two agree as long
        // as the QWidget part lies at the start of the object.
        if (m_list->GetItemData(i) == reinterpret_cast<std::intptr_t>(active->widget()))
        {
            m_list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
            break;
        }
    }
}

void CWindowListDlg::UpdateButtons()
{
    const int nSelected = m_list->GetSelectedCount();
    for (const ListAction& action : kActions)
        m_buttons[action.nID]->setEnabled(IsOffered(action.nID, nSelected));
}

CChildFrame* CWindowListDlg::RowWindow(int nItem) const
{
    // The number is only compared with the addresses of the main frame's windows and never
    // followed itself, so a row that outlived its window yields null instead of a dangling
    // pointer. Zero stands for a row without a window.
    const std::intptr_t data = m_list->GetItemData(nItem);
    if (!m_pMainFrame || data == 0)
        return nullptr;
    for (CChildFrame* window : m_pMainFrame->m_queryWindows)
        if (window && reinterpret_cast<std::intptr_t>(window) == data && !window->IsDestroyed())
            return window;
    return nullptr;
}

std::vector<int> CWindowListDlg::SelectedRows() const
{
    std::vector<int> rows;
    // The search begins after the index given, so -1 starts at row 0, and a negative result ends
    // it. Handlers work on this copy, which stays fixed while they change the selection.
    for (int i = m_list->GetNextItem(-1, LVNI_SELECTED); i >= 0;
         i = m_list->GetNextItem(i, LVNI_SELECTED))
        rows.push_back(i);
    return rows;
}

void CWindowListDlg::UpdateActiveBars()
{
    if (auto* active = dynamic_cast<CChildFrame*>(m_pMainFrame->GetActiveFrame()))
        active->UpdateBars();
}

void CWindowListDlg::OnActivate()
{
    CWaitCursor wait;
    const std::vector<int> rows = SelectedRows();
    // A double click arrives here without passing the button's enabled state, so the count is
    // checked again.
    if (rows.size() == 1)
    {
        if (CChildFrame* window = RowWindow(rows.front()))
        {
            // A minimised window is restored first, as activating alone would leave it an icon.
            if (window->IsIconic())
                window->MDIRestore();
            window->MDIActivate();
            // Set before done, so that the caller finds it once DoModal returns.
            m_pActivated = window;
            done(IDOK);
        }
    }
    UpdateActiveBars();
}

void CWindowListDlg::OnSave()
{
    CWaitCursor wait;
    for (const int nItem : SelectedRows())
    {
        CChildFrame* window = RowWindow(nItem);
        auto* document = window ? dynamic_cast<COrvaneDoc*>(window->GetActiveDocument()) : nullptr;
        if (!document)
            continue;
        if (QMdiSubWindow* sub = window->GetMDISubWindow())
            sub->raise();
        // A save that does not go through ends the whole run: with rows 0, 2 and 4 selected and
        // row 2 failing, row 0 stays saved and row 4 is not tried.
        if (!document->SaveToCurrentPath())
            break;
        // Saving can change the document's title and path, so the texts are taken again.
        const auto [dataSource, file] = RowTexts(window);
        m_list->SetItemText(nItem, 0, dataSource);
        m_list->SetItemText(nItem, 1, file);
        m_list->SetItemData(nItem, reinterpret_cast<std::intptr_t>(window));
        m_list->SetItemState(nItem, LVIS_SELECTED, LVIS_SELECTED);
    }
}

void CWindowListDlg::OnCloseWindows()
{
    CWaitCursor wait;
    m_list->setUpdatesEnabled(false);
    std::vector<int> rows = SelectedRows();
    // Works from the lowest selected row up: rows 1, 3 and 4 close as 4, 3, 1.
    std::reverse(rows.begin(), rows.end());
    for (const int nItem : rows)
    {
        CChildFrame* window = RowWindow(nItem);
        if (!window)
            continue;
        // SendMessage returns after the close has been handled, so the next test already sees the
        // outcome. Windows closed before a refusal stay closed.
        window->SendMessage(WM_CLOSE);
        if (!window->IsDestroyed())
            break; // the user kept it open
        m_pMainFrame->UpdateCountsPane();
    }
    // As the MDI client does when its active child closes: the child active
    // before it becomes the active one at once.
    if (QMdiSubWindow* active = ActiveSubWindow();
        active && active != m_pMainFrame->m_wndMDIClient->currentSubWindow())
        m_pMainFrame->m_wndMDIClient->setActiveSubWindow(active);
    // Refilled only after the area has its new active child, so that SelectActiveRow finds that
    // child among the rows. The refill also drops the rows of the closed windows.
    FillList();
    SelectActiveRow();
    UpdateButtons();
    m_list->setUpdatesEnabled(true);
    // With no query window left there is nothing to act on, and the dialog ends itself.
    if (m_pMainFrame->m_queryWindows.empty())
        done(IDOK);
}

void CWindowListDlg::ArrangeSelected(void (*arrange)(QMdiArea*))
{
    CWaitCursor wait;
    // A maximised window is restored first, keeping its focused pane, as
    // the arrangements of the Window menu do: the windows are then shown
    // and minimised as selected at the first click.
    for (int nItem = 0; nItem < m_list->GetItemCount(); ++nItem)
    {
        CChildFrame* window = RowWindow(nItem);
        if (QMdiSubWindow* sub = window ? window->GetMDISubWindow() : nullptr;
            sub && sub->isMaximized())
            MDIRestoreKeepingFocus(sub);
    }
    // After this pass the selected windows are the only listed ones not minimised, which must hold
    // before arrange runs. With rows 0 and 2 of three selected, row 2 is restored if needed, row 1
    // minimised, then row 0 restored if needed.
    for (int nItem = m_list->GetItemCount() - 1; nItem >= 0; --nItem)
    {
        CChildFrame* window = RowWindow(nItem);
        QMdiSubWindow* sub = window ? window->GetMDISubWindow() : nullptr;
        if (!sub)
            continue;
        if (m_list->GetItemState(nItem, LVIS_SELECTED))
        {
            if (sub->isMinimized() || sub->isMaximized())
                MDIRestoreKeepingFocus(sub);
        }
        else if (!sub->isMinimized())
            sub->showMinimized();
    }
    arrange(m_pMainFrame->m_wndMDIClient);
    UpdateActiveBars();
}

void CWindowListDlg::OnCascade()
{
    // The parameter is a plain function pointer, so the lambda passed here cannot capture
    // anything.
    ArrangeSelected([](QMdiArea* area) { MDICascade(area); });
}

void CWindowListDlg::OnTileHorz()
{
    ArrangeSelected([](QMdiArea* area) { MDITile(area, true); });
}

void CWindowListDlg::OnTileVert()
{
    ArrangeSelected([](QMdiArea* area) { MDITile(area, false); });
}

void CWindowListDlg::OnMinimize()
{
    CWaitCursor wait;
    std::vector<int> rows = SelectedRows();
    // Minimising removes no window, so the rows and their selection stay valid and no refill
    // follows, unlike after closing.
    std::reverse(rows.begin(), rows.end());
    for (const int nItem : rows)
        if (CChildFrame* window = RowWindow(nItem))
            if (QMdiSubWindow* sub = window->GetMDISubWindow())
                sub->showMinimized();
    m_list->viewport()->update();
}

void CWindowListDlg::OnColumnClick(int nColumn)
{
    CWaitCursor wait;
    // One direction for every column: each click turns it.
    CListSortHelper sorter(m_list, nColumn);
    // Turned before sorting, and shared by the columns: starting from true, a first click on
    // column 0 sorts descending and a next click on column 1 ascending.
    m_bSortAscending = !m_bSortAscending;
    sorter.Sort(m_bSortAscending);
}
