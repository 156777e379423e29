/*
 * Lets the user edit a list of named URLs and stores it as one profile value. The list control is
 * the only working copy: the constructor fills it from the map, the handlers change its rows, and
 * OnOK reads them back and writes them, so Cancel simply drops the changes. Buttons, context menu,
 * double click and the Delete key share the same handlers, which act on the selected row. m_bDone
 * records that a write succeeded, so DoModal does not write a second time.
 */
#include "dialogs/OrganizeResourcesDlg.h"

#include "common/ErrorText.h"
#include "common/ListHelpers.h"
#include "common/ListSortHelper.h"
#include "dialogs/ResourcePropertiesDlg.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
constexpr int IDC_RESOURCE_LIST = 1033;
constexpr int IDC_ADD = 1034;
constexpr int IDC_REMOVE = 1035;
constexpr int IDC_PROPERTIES = 1036;
} // namespace

COrganizeResourcesDlg::COrganizeResourcesDlg(QWidget* parent,
                                             const std::map<int, CNameValueItem>& resources)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Organize Resources"));
    auto* layout = new QHBoxLayout(this);
    m_list = new CListCtrl(this);
    SetDlgCtrlID(m_list, IDC_RESOURCE_LIST);
    layout->addWidget(m_list, 1);
    auto* right = new QVBoxLayout();
    auto addButton = [this, right](const QString& text, int nID)
    {
        auto* button = new QPushButton(text, this);
        // Qt makes push buttons in a dialog auto-default, so Enter would press whichever has the
        // focus. Turning that off leaves Enter to OK, the default button.
        button->setAutoDefault(false);
        SetDlgCtrlID(button, nID);
        right->addWidget(button);
        return button;
    };
    m_pAdd = addButton(QStringLiteral("&Add..."), IDC_ADD);
    m_pRemove = addButton(QStringLiteral("&Remove"), IDC_REMOVE);
    m_pProperties = addButton(QStringLiteral("&Properties"), IDC_PROPERTIES);
    right->addStretch();
    QPushButton* ok = addButton(QStringLiteral("OK"), IDOK);
    ok->setDefault(true);
    QPushButton* cancel = addButton(QStringLiteral("Cancel"), IDCANCEL);
    layout->addLayout(right);
    resize(720, 360);
    connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_pRemove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_pProperties, &QPushButton::clicked, this, [this] { OnProperties(); });
    connect(ok, &QPushButton::clicked, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Must come last, since it fills the list and sets the state of the buttons created above.
    OnInitDialog(resources);
}

int COrganizeResourcesDlg::DoModal()
{
    for (;;)
    {
        // Cleared for each round, so a success from an earlier run cannot pass for this one.
        m_bDone = FALSE;
        if (ui::RunDialogModal(*this, QStringLiteral("COrganizeResourcesDlg"), windowTitle()) !=
            IDOK)
            return IDCANCEL;
        // If the OK button closed the dialog, the rows are already written and m_bDone is set. An
        // IDOK that came another way runs OnOK here; if that fails, the dialog is shown again with
        // its rows intact.
        if (m_bDone || OnOK())
            return IDOK;
    }
}

void COrganizeResourcesDlg::OnInitDialog(const std::map<int, CNameValueItem>& resources)
{
    // Names show whole (up to two thirds of the list), and the address
    // takes the rest, cut short with "..." where it is longer: nothing runs
    // off the side.
    m_list->InsertColumn(0, QStringLiteral("Name"), LVCFMT_LEFT, 0);
    m_list->InsertColumn(1, QStringLiteral("URL"), LVCFMT_LEFT, 0);
    m_list->setTextElideMode(Qt::ElideRight);
    SizeColumnsOnceShown(m_list,
                         [list = m_list](int width)
                         {
                             // The name column gets its content width, held between one and two
                             // thirds. In a list 600 wide, a name needing 90 gets 200 and leaves
                             // 400 for the URL, while one needing 500 gets 400 and leaves 200.
                             list->resizeColumnToContents(0);
                             const int name =
                                 std::clamp(list->GetColumnWidth(0), width / 3, width - width / 3);
                             list->SetColumnWidth(0, name);
                             list->SetColumnWidth(1, std::max(0, width - name));
                         });
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP |
                             LVS_EX_DOUBLEBUFFER);
    m_list->SetImageList({style()->standardIcon(QStyle::SP_FileLinkIcon)});
    // Routes the list's key presses through eventFilter, where Delete removes the selected row.
    m_list->installEventFilter(this);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this]
            {
                if (m_list->GetItemCount() > 0)
                    OnProperties();
            });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int nColumn) { OnColumnClick(nColumn); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos)
            {
                QMenu* menu = CreateContextMenu();
                // The position is relative to the viewport, not to the list with its header. exec
                // returns only after the menu has closed, so the menu can be deleted right after
                // it.
                menu->exec(m_list->viewport()->mapToGlobal(pos));
                delete menu;
            });
    // Rows appear in ascending order of the map's keys. The keys themselves are not kept in the
    // list, so from here on a resource is known only by its row.
    for (const auto& [nID, item] : resources)
        AppendRow(item.m_strName, item.m_strValue);
    if (m_list->GetItemCount() > 0)
        SelectRow(0);
    UpdateButtons();
}

int COrganizeResourcesDlg::AppendRow(const QString& name, const QString& url)
{
    // Set cell by cell: a row text would split a "|" in the address.
    const int nItem = m_list->InsertItem(m_list->GetItemCount(), name, 0);
    // A failed insert gives a negative index; no address is set then, and the caller gets the
    // index to test.
    if (nItem >= 0)
        m_list->SetItemText(nItem, 1, url);
    return nItem;
}

void COrganizeResourcesDlg::SelectRow(int nItem)
{
    // Every row is cleared first, so exactly one stays selected and the handlers that ask for the
    // first selected row find the intended one.
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_list->SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list->EnsureVisible(nItem, false);
}

void COrganizeResourcesDlg::UpdateButtons()
{
    const bool bSelected = m_list->GetSelectedCount() > 0;
    m_pRemove->setEnabled(bSelected);
    m_pProperties->setEnabled(bSelected);
}

QMenu* COrganizeResourcesDlg::CreateContextMenu()
{
    // The caller deletes the menu. Being a child of the dialog, it would otherwise stay until the
    // dialog itself goes.
    auto* menu = new QMenu(this);
    const bool bSelected = m_list->GetSelectedCount() > 0;
    menu->addAction(QStringLiteral("Remove"), this, [this] { OnRemove(); })->setEnabled(bSelected);
    menu->addAction(QStringLiteral("Properties"), this, [this] { OnProperties(); })
        ->setEnabled(bSelected);
    return menu;
}

bool COrganizeResourcesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
    {
        OnRemove();
        // Reports the key as handled even when nothing was selected, so the list never sees
        // Delete.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void COrganizeResourcesDlg::OnAdd()
{
    // Tested before the properties dialog opens, so the user does not fill in an entry that cannot
    // be added.
    if (m_list->GetItemCount() >= m_nMaxItems)
    {
        AfxMessageBox(QStringLiteral("Number of items exceed the maximum limit. The maximum "
                                     "limit is %1.")
                          .arg(m_nMaxItems),
                      MB_ICONINFORMATION);
        return;
    }
    CResourcePropertiesDlg dialog(this, m_list);
    if (dialog.DoModal() != IDOK)
        return;
    // The new row goes after the last one, whatever column the list was sorted by, and becomes the
    // selection.
    const int nItem = AppendRow(dialog.m_strName, dialog.m_strUrl);
    if (nItem >= 0)
        SelectRow(nItem);
    UpdateButtons();
}

void COrganizeResourcesDlg::OnRemove()
{
    const int nItem = m_list->GetNextItem(-1, LVNI_SELECTED);
    if (m_list->GetItemCount() == 0 || nItem < 0)
        return;
    // Painting is held back while the row goes and the selection moves, so the steps in between do
    // not show. Nothing may return before updates are switched on again at the end.
    m_list->setUpdatesEnabled(false);
    m_list->DeleteItem(nItem);
    // The row above takes over the selection: removing row 3 selects row 2, and removing row 0
    // selects the new row 0. Repeated Delete presses therefore keep working.
    if (m_list->GetItemCount() > 0)
        SelectRow(nItem > 0 ? nItem - 1 : 0);
    UpdateButtons();
    // UpdateButtons has just disabled Remove, which may have had the focus, so Add takes it as the
    // next useful button.
    if (m_list->GetItemCount() == 0)
        m_pAdd->setFocus();
    m_list->setUpdatesEnabled(true);
}

void COrganizeResourcesDlg::OnProperties()
{
    const int nItem = m_list->GetNextItem(-1, LVNI_SELECTED);
    if (nItem < 0)
        return;
    CResourcePropertiesDlg dialog(this, m_list);
    // The fields must be filled before DoModal, and m_bAdd is cleared to mark this as a change to
    // an existing entry. The row is touched only after IDOK.
    dialog.m_bAdd = FALSE;
    dialog.m_strName = m_list->GetItemText(nItem, 0);
    dialog.m_strUrl = m_list->GetItemText(nItem, 1);
    if (dialog.DoModal() != IDOK)
        return;
    m_list->SetItemText(nItem, 0, dialog.m_strName);
    m_list->SetItemText(nItem, 1, dialog.m_strUrl);
}

void COrganizeResourcesDlg::OnColumnClick(int nColumn)
{
    CListSortHelper sorter(m_list, nColumn);
    // One flag serves both columns, so each header click reverses the direction, even when it is
    // on the other column. Sorting moves the rows themselves, and OnOK saves them in the order
    // shown.
    m_bSortAscending = !m_bSortAscending;
    sorter.Sort(m_bSortAscending);
}

BOOL COrganizeResourcesDlg::OnOK()
{
    CWaitCursor wait;
    std::vector<std::pair<QString, QString>> rows;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        rows.emplace_back(m_list->GetItemText(i, 0), m_list->GetItemText(i, 1));
    // The whole list replaces the stored value in one write, so removed rows need no separate
    // deletion and an empty list is written too.
    if (!WriteProfileBinary(QStringLiteral("General"), QStringLiteral("SQL URLs"),
                            FormatResourceList(rows)))
    {
        // A general text stands in when no error text is available, so the box is never blank.
        // Returning FALSE leaves m_bDone clear and the dialog open for another try.
        const QString error = GetErrorText(0);
        AfxMessageBox(error.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : error,
                      MB_ICONERROR);
        return FALSE;
    }
    m_bDone = TRUE;
    return TRUE;
}
