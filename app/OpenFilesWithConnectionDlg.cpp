// The dialog's list, filter, find options and the commands other than
// opening; the open commands are in OpenFilesWithConnectionOpen.cpp.
#include "app/OpenFilesWithConnectionDlg.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "app/StateFile.h"
#include "common/ComboHistory.h"
#include "common/CommandIcons.h"
#include "common/CommandIds.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/FilterStrings.h"
#include "common/ListHelpers.h"
#include "common/ListSortHelper.h"
#include "editor/SqlFile.h"
#include "platform/registry/Profile.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/OVStatusBar.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cerrno>
#include <new>
#include <stdexcept>

namespace
{
const QString kSection = QStringLiteral("General\\Files with Connections");
const QString kFiltersSection = QStringLiteral("General\\Files with Connections\\Filters");
const QString kFilterPrefix = QStringLiteral("Filter_String");
const QString kNotFoundPrefix = QStringLiteral("[Not found] ");

// A file that cannot be read for the contents filter: its path and cause.
struct FileReadFailure
{
    QString path;
    FileExceptionCause cause = FileExceptionCause::genericException;
};

// The option check boxes: control id, text, profile value and default.
struct FindOption
{
    int nID;
    const char* text;
    const char* value;
    int nDefault;
};

const FindOption kFindOptions[] = {
    {COpenFilesWithConnectionDlg::IDC_LOOK_AT_FILE_NAMES, "F&ile names", "LA FN", 1},
    {COpenFilesWithConnectionDlg::IDC_LOOK_AT_FILE_CONTENTS, "Fil&e contents", "LA File Contents",
     0},
    {COpenFilesWithConnectionDlg::IDC_LOOK_AT_CONNECTIONS, "Connec&tions", "LA Conns", 1},
    {COpenFilesWithConnectionDlg::IDC_LOOK_AT_CONNECTION_STRINGS, "Connection &strings", "LA CS",
     0},
    {COpenFilesWithConnectionDlg::IDC_MATCH_CASE, "&Match case", "Match Case", 0},
    {COpenFilesWithConnectionDlg::IDC_MATCH_WHOLE_WORD, "Match &whole word",
     "Match Whole Word Only", 0},
    {COpenFilesWithConnectionDlg::IDC_APPLY_AT_STARTUP, "A&pply filter settings by default",
     "Apply FS at Startup", 0},
};

// The text of a file as the contents filter reads it, line ends as '\n'.
QString ReadFileText(const QString& path)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        throw FileReadFailure{path, FileExceptionCauseFromErrno(errno)};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileReadFailure{path, FileExceptionCauseFromErrno(EIO)};
    bool bCrLf = false;
    QString text = DecodeSqlText(bytes, bCrLf);
    text.replace(QLatin1Char('\r'), QString());
    return text;
}
} // namespace

void CFilterComboBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_pDialog &&
        !view()->isVisible())
    {
        m_pDialog->OnFind();
        setFocus();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool SplitFileConnectionEntry(const QString& entry, QString& file, QString& caption,
                              QString& connectionString)
{
    const QString marker = QString::fromLatin1(statefile::kFileConnectionMarker);
    const qsizetype first = entry.indexOf(marker);
    if (first < 0)
        return false;
    const QString rest = entry.mid(first + marker.size());
    const qsizetype second = rest.indexOf(marker);
    if (second < 0)
        return false;
    file = entry.left(first);
    caption = rest.left(second);
    connectionString = rest.mid(second + marker.size());
    return true;
}

COpenFilesWithConnectionDlg::COpenFilesWithConnectionDlg(CMainFrame* pMainFrame)
    : QDialog(pMainFrame), m_pMainFrame(pMainFrame)
{
    m_bOptionsHidden = GetProfileInt(kSection, "Show Options", 0);
    m_bLookAtFileNames = GetProfileInt(kSection, "LA FN", 1);
    m_bLookAtFileContents = GetProfileInt(kSection, "LA File Contents", 0);
    m_bLookAtConnections = GetProfileInt(kSection, "LA Conns", 1);
    m_bLookAtConnectionStrings = GetProfileInt(kSection, "LA CS", 0);
    m_bMatchCase = GetProfileInt(kSection, "Match Case", 0);
    m_bMatchWholeWord = GetProfileInt(kSection, "Match Whole Word Only", 0);
    m_bApplyFilterAtStartup = GetProfileInt(kSection, "Apply FS at Startup", 0);
    CMainApp* app = GetMainApp();
    m_bVistaOrLater = app && app->m_bVistaOrLater;
    BuildLayout();
    OnInitDialog();
}

void COpenFilesWithConnectionDlg::BuildLayout()
{
    setWindowTitle(QStringLiteral("Open Files with Connection"));
    auto* outer = new QVBoxLayout(this);

    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("Fi&lter string(s)*:"), this);
    m_cboFilter = new CFilterComboBox(this);
    MakeHistoryComboBox(m_cboFilter);
    m_cboFilter->m_pDialog = this;
    filterLabel->setBuddy(m_cboFilter);
    m_buttonFind = new QPushButton(QStringLiteral("&Find"), this);
    m_buttonResetAll = new QPushButton(QStringLiteral("&Reset All"), this);
    m_buttonToggle = new QPushButton(QStringLiteral("-"), this);
    for (QPushButton* button : {m_buttonFind, m_buttonResetAll, m_buttonToggle})
        button->setAutoDefault(false);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_cboFilter, 1);
    filterRow->addWidget(m_buttonFind);
    filterRow->addWidget(m_buttonResetAll);
    outer->addLayout(filterRow);

    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(m_buttonToggle);
    optionsRow->addWidget(new QLabel(QStringLiteral("Find options"), this));
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    optionsRow->addWidget(rule, 1);
    m_labelFiltered = new QLabel(QStringLiteral("[Filtered]"), this);
    m_labelFiltered->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    optionsRow->addWidget(m_labelFiltered);
    outer->addLayout(optionsRow);

    m_options = new QWidget(this);
    auto* optionsLayout = new QHBoxLayout(m_options);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* lookAt = new QGroupBox(QStringLiteral("Look at"), m_options);
    auto* lookAtLayout = new QGridLayout(lookAt);
    auto* matching = new QVBoxLayout;
    for (const FindOption& option : kFindOptions)
    {
        auto* check = new QCheckBox(QString::fromLatin1(option.text), this);
        SetDlgCtrlID(check, option.nID);
        m_checks[option.nID] = check;
        m_controls[option.nID] = check;
        switch (option.nID)
        {
        case IDC_LOOK_AT_FILE_NAMES:
            lookAtLayout->addWidget(check, 0, 0);
            break;
        case IDC_LOOK_AT_FILE_CONTENTS:
            lookAtLayout->addWidget(check, 0, 1);
            break;
        case IDC_LOOK_AT_CONNECTIONS:
            lookAtLayout->addWidget(check, 1, 0);
            break;
        case IDC_LOOK_AT_CONNECTION_STRINGS:
            lookAtLayout->addWidget(check, 1, 1);
            break;
        case IDC_APPLY_AT_STARTUP:
            break;
        default:
            matching->addWidget(check);
            break;
        }
        if (option.nID != IDC_APPLY_AT_STARTUP)
            check->installEventFilter(this);
    }
    optionsLayout->addWidget(lookAt, 1);
    optionsLayout->addLayout(matching);
    outer->addWidget(m_options);

    m_list = new CListCtrl(this);
    SetDlgCtrlID(m_list, IDC_LIST);
    m_list->InsertColumn(0, QStringLiteral("File name"));
    m_list->InsertColumn(1, QStringLiteral("Connection"));
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP |
                             (m_bVistaOrLater ? LVS_EX_DOUBLEBUFFER : 0U));
    const QIcon entryIcon = CommandIcon(res::ID_OPEN_FILES_WITH_CONNECTION);
    m_list->SetImageList({QIcon(), QIcon(), entryIcon});
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->installEventFilter(this);
    outer->addWidget(m_list, 1);

    auto* bottomRule = new QFrame(this);
    bottomRule->setFrameShape(QFrame::HLine);
    bottomRule->setFrameShadow(QFrame::Sunken);
    outer->addWidget(bottomRule);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_checks[IDC_APPLY_AT_STARTUP]);
    buttons->addStretch(1);
    m_buttonOpenSplit = new QToolButton(this);
    m_buttonOpenSplit->setText(QStringLiteral("&Open"));
    m_buttonOpenSplit->setPopupMode(QToolButton::MenuButtonPopup);
    m_buttonOpen = new QPushButton(QStringLiteral("&Open"), this);
    m_buttonOpenAll = new QPushButton(QStringLiteral("Open &All"), this);
    m_buttonClose = new QPushButton(QStringLiteral("Close"), this);
    m_buttonOpenAll->setAutoDefault(false);
    m_buttonClose->setAutoDefault(false);
    buttons->addWidget(m_buttonOpenSplit);
    buttons->addWidget(m_buttonOpen);
    buttons->addWidget(m_buttonOpenAll);
    buttons->addWidget(m_buttonClose);
    outer->addLayout(buttons);
    outer->addWidget(
        new QLabel(QStringLiteral("*Separate multiple filter strings by semicolon (;)."), this));

    // The split button where the system offers one, else the plain button.
    if (m_bVistaOrLater)
    {
        m_buttonOpen->hide();
        auto* dropDown = new QMenu(m_buttonOpenSplit);
        m_buttonOpenSplit->setMenu(dropDown);
        connect(dropDown, &QMenu::aboutToShow, this,
                [this, dropDown]
                {
                    // Built afresh each time, greyed by the selection of the moment.
                    dropDown->clear();
                    for (QMenu* submenu :
                         dropDown->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
                        submenu->deleteLater();
                    FillEntryMenu(dropDown, true);
                });
    }
    else
    {
        m_buttonOpenSplit->hide();
        m_buttonOpen->setDefault(true);
    }

    const std::pair<int, QWidget*> controls[] = {
        {IDC_FILTER, m_cboFilter},           {IDC_FIND, m_buttonFind},
        {IDC_RESET_ALL, m_buttonResetAll},   {IDC_TOGGLE_OPTIONS, m_buttonToggle},
        {IDC_FILTERED, m_labelFiltered},     {IDC_LIST, m_list},
        {IDC_OPEN_SPLIT, m_buttonOpenSplit}, {IDC_OPEN, m_buttonOpen},
        {IDC_OPEN_ALL, m_buttonOpenAll},     {IDC_CLOSE, m_buttonClose},
    };
    for (const auto& [nID, widget] : controls)
    {
        m_controls[nID] = widget;
        SetDlgCtrlID(widget, nID);
    }

    for (int nID : {IDC_LOOK_AT_FILE_NAMES, IDC_LOOK_AT_FILE_CONTENTS, IDC_LOOK_AT_CONNECTIONS,
                    IDC_LOOK_AT_CONNECTION_STRINGS})
        connect(m_checks[nID], &QCheckBox::clicked, this, [this] { OnFilterOptionChanged(); });
    connect(m_cboFilter->lineEdit(), &QLineEdit::textEdited, this,
            [this] { OnFilterOptionChanged(); });
    connect(m_cboFilter, &QComboBox::activated, this, [this] { UpdateFindButton(true); });
    connect(m_buttonOpen, &QPushButton::clicked, this, [this] { OnOpen(); });
    connect(m_buttonOpenSplit, &QToolButton::clicked, this, [this] { OnOpen(); });
    connect(m_buttonOpenAll, &QPushButton::clicked, this, [this] { OnOpenAll(); });
    connect(m_buttonClose, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    connect(m_buttonFind, &QPushButton::clicked, this, [this] { OnFind(); });
    connect(m_buttonResetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
    connect(m_buttonToggle, &QPushButton::clicked, this, [this] { OnToggleOptions(); });
    connect(m_list->header(), &QHeaderView::sectionClicked, this,
            [this](int nColumn) { OnColumnClick(nColumn); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnListDblClick(); });
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos)
            {
                QPoint point = m_list->viewport()->mapToGlobal(pos);
                GetListContextMenuPoint(point, m_list);
                QMenu* menu = CreateContextMenu(false);
                menu->exec(point);
                delete menu;
            });
    resize(720, 460);
}

void COpenFilesWithConnectionDlg::OnInitDialog()
{
    UpdateData(false);
    AutoSizeColumns();
    m_labelFiltered->hide();
    OnToggleOptions();

    QString error;
    CMainApp* app = GetMainApp();
    if (app && !app->m_filesWithConnections.isEmpty())
    {
        LoadComboHistoryFromProfile(kFilterPrefix, m_cboFilter, kFiltersSection);
        const bool bHistory = m_cboFilter->count() > 0;
        const bool bFiltered = GetProfileInt(kSection, "Filtered", 0) == 1;
        const bool bLookAt = m_bLookAtFileNames || m_bLookAtFileContents || m_bLookAtConnections ||
                             m_bLookAtConnectionStrings;
        const bool bApply = bHistory && m_bApplyFilterAtStartup && bFiltered && bLookAt;
        m_cboFilter->setEditText(bApply ? m_cboFilter->itemText(0) : QString());
        if (m_pMainFrame)
            COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0,
                                      bApply ? QStringLiteral("Applying filter settings...")
                                             : QStringLiteral("Please wait..."));
        ApplyFilter(error);
        // The last filter stays in view even where it is not applied.
        if (bHistory && bFiltered)
            m_cboFilter->setEditText(m_cboFilter->itemText(0));
        UpdateFindButton(false);
        if (m_list->GetItemCount() > 0)
        {
            m_list->SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
            m_list->setFocus();
        }
        else if (!bApply)
            m_buttonClose->setFocus();
        else
            m_cboFilter->setFocus();
    }
    else
        ShowEmptyListState();
    if (m_pMainFrame)
        COVStatusBar::SetPaneText(m_pMainFrame->m_wndStatusBar, 0, QString());
    if (!error.isEmpty())
    {
        if (m_bMemoryExceptionOccurred)
            m_bCloseAtStart = true;
        ShowError(error);
    }
}

int COpenFilesWithConnectionDlg::DoModal()
{
    // Filling ran out of memory before the dialog could be shown: it ends
    // at once, without saving what it could not read whole.
    if (m_bCloseAtStart)
        return IDCANCEL;
    const int answer =
        ui::RunDialogModal(*this, QStringLiteral("COpenFilesWithConnectionDlg"), windowTitle());
    // An open command that opened everything ends the dialog with IDOK.
    const int ended = result() == IDOK ? IDOK : answer;
    if (!m_bMemoryExceptionOccurred)
        SaveSettings();
    return ended;
}

QWidget* COpenFilesWithConnectionDlg::GetControl(int nID) const
{
    if (nID == IDC_OPEN)
        return GetOpenButton();
    const auto found = m_controls.find(nID);
    return found == m_controls.end() ? nullptr : found->second;
}

QAbstractButton* COpenFilesWithConnectionDlg::GetOpenButton() const
{
    if (m_bVistaOrLater)
        return m_buttonOpenSplit;
    return m_buttonOpen;
}

void COpenFilesWithConnectionDlg::UpdateData(bool bSaveAndValidate)
{
    const std::pair<int, int*> fields[] = {
        {IDC_LOOK_AT_FILE_NAMES, &m_bLookAtFileNames},
        {IDC_LOOK_AT_FILE_CONTENTS, &m_bLookAtFileContents},
        {IDC_LOOK_AT_CONNECTIONS, &m_bLookAtConnections},
        {IDC_LOOK_AT_CONNECTION_STRINGS, &m_bLookAtConnectionStrings},
        {IDC_MATCH_CASE, &m_bMatchCase},
        {IDC_MATCH_WHOLE_WORD, &m_bMatchWholeWord},
        {IDC_APPLY_AT_STARTUP, &m_bApplyFilterAtStartup},
    };
    for (const auto& [nID, field] : fields)
    {
        if (bSaveAndValidate)
            *field = m_checks[nID]->isChecked() ? 1 : 0;
        else
            m_checks[nID]->setChecked(*field != 0);
    }
}

bool COpenFilesWithConnectionDlg::IsFilterInactive() const
{
    return m_cboFilter->currentText().isEmpty() ||
           !(m_bLookAtFileNames || m_bLookAtFileContents || m_bLookAtConnections ||
             m_bLookAtConnectionStrings);
}

QString COpenFilesWithConnectionDlg::CaughtErrorText()
{
    try
    {
        throw;
    }
    catch (const FileReadFailure& failure)
    {
        return QStringLiteral("'") + failure.path + QStringLiteral("'.\n") +
               GetFileExceptionText(failure.cause);
    }
    catch (...)
    {
        return HandledExceptionText();
    }
}

BOOL COpenFilesWithConnectionDlg::FillList(QString& error)
{
    CWaitCursor wait;
    m_bFilling = true;
    m_bMemoryExceptionOccurred = false;
    m_list->setUpdatesEnabled(false);
    error.clear();
    m_list->DeleteAllItems();
    m_connectionStrings.clear();
    try
    {
        const bool bInactive = IsFilterInactive();
        std::set<QString> filters;
        if (!bInactive)
            filters = ParseFilterStrings(m_cboFilter->currentText());
        const auto matches = [&](const QString& text)
        { return MatchAnyFilterString(text, filters, m_bMatchCase != 0, m_bMatchWholeWord != 0); };
        // Each file is read at most once per fill, however many entries
        // name it. Paths compare exactly: two spellings are two files here.
        std::set<QString> matchedFiles;
        std::set<QString> readFiles;
        CMainApp* app = GetMainApp();
        const QStringList entries = app ? app->m_filesWithConnections : QStringList();
        for (const QString& entry : entries)
        {
            QString file;
            QString caption;
            QString connectionString;
            if (!SplitFileConnectionEntry(entry, file, caption, connectionString))
                continue;
            const QFileInfo info(file);
            const bool bExists = info.exists();
            bool bInclude = bInactive;
            if (!bInclude)
                bInclude = (m_bLookAtFileNames && matches(file)) ||
                           (m_bLookAtConnections && matches(caption)) ||
                           (m_bLookAtConnectionStrings &&
                            matches(RemoveConnectionStringPassword(connectionString)));
            if (!bInclude && m_bLookAtFileContents)
            {
                if (matchedFiles.count(file))
                    bInclude = true;
                else if (!readFiles.count(file))
                {
                    // A file the editor would refuse is not read whole here either.
                    if (bExists && info.isFile() && info.size() < kMaxSqlFileSize)
                    {
                        const QString text = ReadFileText(file);
                        if (!text.isEmpty() && matches(text))
                        {
                            bInclude = true;
                            matchedFiles.insert(file);
                        }
                    }
                    readFiles.insert(file);
                }
            }
            if (!bInclude)
                continue;
            const QString shown = bExists ? file : kNotFoundPrefix + file;
            const int nItem =
                InsertListRow(ListRowText({shown, caption}), m_list, 2, m_list->GetItemCount());
            if (nItem < 0)
                continue;
            m_connectionStrings.push_back(connectionString);
            m_list->SetItemData(nItem,
                                reinterpret_cast<std::intptr_t>(&m_connectionStrings.back()));
        }
    }
    catch (const std::bad_alloc&)
    {
        error = QStringLiteral("Memory exception occurred.");
        m_bMemoryExceptionOccurred = true;
    }
    catch (...)
    {
        error = CaughtErrorText();
    }
    AutoSizeColumns();
    if (m_list->GetItemCount() > 0)
        m_list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    UpdateOpenButtons();
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
    m_bFilling = false;
    return error.isEmpty();
}

void COpenFilesWithConnectionDlg::UpdateOpenButtons()
{
    const bool bRows = m_list->GetItemCount() > 0;
    GetOpenButton()->setEnabled(bRows);
    m_buttonOpenAll->setEnabled(bRows);
}

void COpenFilesWithConnectionDlg::AutoSizeColumns()
{
    const int nColumns = m_list->GetColumnCount();
    if (nColumns <= 0)
        return;
    if (m_list->GetItemCount() > 0)
    {
        for (int i = 0; i < nColumns; ++i)
            m_list->resizeColumnToContents(i);
        return;
    }
    const int width = m_list->viewport()->width() / nColumns;
    for (int i = 0; i < nColumns; ++i)
        m_list->SetColumnWidth(i, width);
}

BOOL COpenFilesWithConnectionDlg::ApplyFilter(QString& error)
{
    UpdateData(true);
    if (!FillList(error))
        return FALSE;
    m_labelFiltered->setVisible(!IsFilterInactive());
    return TRUE;
}

void COpenFilesWithConnectionDlg::OnFind()
{
    try
    {
        CMainApp* app = GetMainApp();
        if (!app || app->m_filesWithConnections.isEmpty())
            return;
        UpdateData(true);
        if (IsFilterInactive() && m_list->GetItemCount() == app->m_filesWithConnections.size())
        {
            m_labelFiltered->hide();
            return;
        }
        const QString text = m_cboFilter->currentText();
        QLineEdit* edit = m_cboFilter->lineEdit();
        const int selectionStart = edit->selectionStart();
        const int selectionLength = edit->selectionLength();
        const int cursor = edit->cursorPosition();
        QString error;
        ApplyFilter(error);
        if (!text.isEmpty())
        {
            SaveSettings();
            m_cboFilter->setEditText(text);
        }
        if (selectionStart >= 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(cursor);
        if (!error.isEmpty())
            ShowError(error);
    }
    catch (...)
    {
        ShowError(HandledExceptionText());
    }
}

void COpenFilesWithConnectionDlg::UpdateFindButton(bool bRefresh)
{
    UpdateData(true);
    CMainApp* app = GetMainApp();
    const bool bLookAt = m_bLookAtFileNames || m_bLookAtFileContents || m_bLookAtConnections ||
                         m_bLookAtConnectionStrings;
    const bool bEnable = bLookAt && !m_cboFilter->currentText().isEmpty() && app &&
                         !app->m_filesWithConnections.isEmpty();
    m_buttonFind->setEnabled(bEnable);
    // Clearing the text or the last look-at box shows every entry again.
    if (!bEnable && bRefresh)
        OnFind();
}

void COpenFilesWithConnectionDlg::OnFilterOptionChanged()
{
    UpdateFindButton(true);
}

void COpenFilesWithConnectionDlg::SaveSettings()
{
    const QString text = m_cboFilter->currentText();
    SaveComboHistoryToProfile(text, m_cboFilter, kFiltersSection, kFilterPrefix);
    WriteProfileInt(kSection, QStringLiteral("Filtered"), text.isEmpty() ? 0 : 1);
    WriteProfileInt(kSection, QStringLiteral("Show Options"), m_bOptionsHidden ? 0 : 1);
    UpdateData(true);
    const std::pair<const char*, int> values[] = {
        {"LA FN", m_bLookAtFileNames},
        {"LA File Contents", m_bLookAtFileContents},
        {"LA Conns", m_bLookAtConnections},
        {"LA CS", m_bLookAtConnectionStrings},
        {"Match Case", m_bMatchCase},
        {"Match Whole Word Only", m_bMatchWholeWord},
        {"Apply FS at Startup", m_bApplyFilterAtStartup},
    };
    for (const auto& [value, setting] : values)
        WriteProfileInt(kSection, QString::fromLatin1(value), setting);
}

void COpenFilesWithConnectionDlg::OnResetAll()
{
    try
    {
        for (const FindOption& option : kFindOptions)
            m_checks[option.nID]->setChecked(option.nDefault != 0);
        m_cboFilter->setEditText(QString());
        m_buttonFind->setEnabled(false);
        UpdateData(true);
        QString error;
        if (!FillList(error))
        {
            ShowError(error);
            return;
        }
        m_labelFiltered->hide();
        if (!m_bOptionsHidden)
            OnToggleOptions();
    }
    catch (...)
    {
        ShowError(HandledExceptionText());
    }
}

void COpenFilesWithConnectionDlg::OnToggleOptions()
{
    m_options->setVisible(m_bOptionsHidden != 0);
    m_buttonToggle->setText(m_bOptionsHidden ? QStringLiteral("&-") : QStringLiteral("&+"));
    m_bOptionsHidden = m_bOptionsHidden ? 0 : 1;
}

void COpenFilesWithConnectionDlg::OnColumnClick(int nColumn)
{
    CWaitCursor wait;
    // One direction for both columns: each click turns it.
    m_bSortAscending = !m_bSortAscending;
    CListSortHelper sorter(m_list, nColumn);
    sorter.Sort(m_bSortAscending);
}

void COpenFilesWithConnectionDlg::OnItemChanged()
{
    if (m_bFilling)
        return;
    GetOpenButton()->setEnabled(m_list->GetSelectedCount() > 0);
}

bool COpenFilesWithConnectionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_list)
    {
        if (key->key() == Qt::Key_Delete)
        {
            OnDelete();
            return true;
        }
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier) &&
            !(key->modifiers() & Qt::ShiftModifier))
        {
            SelectAll();
            return true;
        }
        return QDialog::eventFilter(watched, event);
    }
    auto* check = qobject_cast<QCheckBox*>(watched);
    if (!check || check == m_checks[IDC_APPLY_AT_STARTUP])
        return QDialog::eventFilter(watched, event);
    switch (key->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnFind();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (check == m_checks[IDC_MATCH_WHOLE_WORD])
            m_list->setFocus();
        else
            focusNextChild();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
        if (check == m_checks[IDC_LOOK_AT_FILE_NAMES])
            m_buttonToggle->setFocus();
        else
            focusPreviousChild();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

bool COpenFilesWithConnectionDlg::RowFileExists(int nItem) const
{
    return !m_list->GetItemText(nItem, 0).startsWith(kNotFoundPrefix) &&
           QFileInfo::exists(m_list->GetItemText(nItem, 0));
}

const QString* COpenFilesWithConnectionDlg::RowConnectionString(int nItem) const
{
    return reinterpret_cast<const QString*>(m_list->GetItemData(nItem));
}

QMenu* COpenFilesWithConnectionDlg::CreateContextMenu(bool bDropDown)
{
    auto* menu = new QMenu(this);
    FillEntryMenu(menu, bDropDown);
    return menu;
}

void COpenFilesWithConnectionDlg::FillEntryMenu(QMenu* menu, bool bDropDown)
{
    const int nSelected = m_list->GetSelectedCount();
    const int nFirst = m_list->GetNextItem(-1, LVNI_SELECTED);
    const bool bMissingFile = nSelected == 1 && !RowFileExists(nFirst);
    const auto add = [this](QMenu* target, const QString& text, int nID, bool bEnabled,
                            void (COpenFilesWithConnectionDlg::*handler)())
    {
        QAction* action = target->addAction(text, this, [this, handler] { (this->*handler)(); });
        CCommandManager::SetCommandId(action, static_cast<UINT>(nID));
        action->setEnabled(bEnabled);
    };
    const bool bAny = nSelected > 0;
    add(menu, QStringLiteral("&Open"), ID_ENTRY_OPEN, bAny, &COpenFilesWithConnectionDlg::OnOpen);
    QMenu* changed = menu->addMenu(QStringLiteral("Open with Chan&ged Connection"));
    add(changed, QStringLiteral("(Default)..."), ID_ENTRY_OPEN_CHANGED_DEFAULT, bAny,
        &COpenFilesWithConnectionDlg::OnOpenWithChangedConnectionDefault);
    add(changed, QStringLiteral("Connection &String..."), ID_ENTRY_OPEN_CHANGED_STRING, bAny,
        &COpenFilesWithConnectionDlg::OnOpenWithChangedConnectionString);
    menu->addSeparator();
    add(menu, QStringLiteral("Open &File(s) Disconnected"), ID_ENTRY_OPEN_DISCONNECTED,
        bAny && !bMissingFile, &COpenFilesWithConnectionDlg::OnOpenDisconnected);
    add(menu, QStringLiteral("Open &Connection(s) Only"), ID_ENTRY_OPEN_CONNECTIONS_ONLY, bAny,
        &COpenFilesWithConnectionDlg::OnOpenConnectionsOnly);
    menu->addSeparator();
    add(menu, QStringLiteral("Open File &Location"), ID_ENTRY_OPEN_FILE_LOCATION,
        nSelected == 1 && !bMissingFile, &COpenFilesWithConnectionDlg::OnOpenFileLocation);
    if (bDropDown)
        return;
    menu->addSeparator();
    add(menu, QStringLiteral("&Select All"), ID_ENTRY_SELECT_ALL,
        nSelected < m_list->GetItemCount(), &COpenFilesWithConnectionDlg::SelectAll);
    add(menu, QStringLiteral("D&elete"), ID_ENTRY_DELETE, bAny,
        &COpenFilesWithConnectionDlg::OnDelete);
    menu->addSeparator();
    add(menu, QStringLiteral("&Properties"), ID_ENTRY_PROPERTIES, nSelected == 1,
        &COpenFilesWithConnectionDlg::OnProperties);
}

void COpenFilesWithConnectionDlg::SelectAll()
{
    if (m_list->GetSelectedCount() == m_list->GetItemCount())
        return;
    m_list->setUpdatesEnabled(false);
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
    m_list->setUpdatesEnabled(true);
    m_list->viewport()->update();
}

QString COpenFilesWithConnectionDlg::RemoveNotFoundPrefix(const QString& text)
{
    return text.startsWith(kNotFoundPrefix) ? text.mid(kNotFoundPrefix.size()) : text;
}

void COpenFilesWithConnectionDlg::ShowError(const QString& text)
{
    AfxMessageBox(text, MB_ICONERROR);
}

void COpenFilesWithConnectionDlg::OnDelete()
{
    try
    {
        if (m_list->GetSelectedCount() == 0)
            return;
        if (AfxMessageBox(QStringLiteral("Are you sure you want to permanently delete the "
                                         "selected item(s) from the list?"),
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        m_list->setUpdatesEnabled(false);
        for (int nItem = m_list->GetNextItem(-1, LVNI_SELECTED); nItem >= 0;
             nItem = m_list->GetNextItem(-1, LVNI_SELECTED))
            if (!DeleteListItem(nItem))
                break;
        const int focused = m_list->GetNextItem(-1, LVNI_FOCUSED);
        if (focused >= 0)
            m_list->SetItemState(focused, LVIS_SELECTED, LVIS_SELECTED);
        AutoSizeColumns();
        UpdateOpenButtons();
        m_list->setFocus();
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
        ShowEmptyListState();
    }
    catch (...)
    {
        m_list->setUpdatesEnabled(true);
        ShowError(HandledExceptionText());
    }
}

BOOL COpenFilesWithConnectionDlg::DeleteListItem(int nItem)
{
    try
    {
        QString path = RemoveNotFoundPrefix(m_list->GetItemText(nItem, 0));
        const QString caption = m_list->GetItemText(nItem, 1);
        const QString* stored = RowConnectionString(nItem);
        const QString connectionString = stored ? *stored : QString();
        if (!m_list->DeleteItem(nItem))
            return FALSE;
        CMainApp* app = GetMainApp();
        if (!app)
            return TRUE;
        const QString marker = QString::fromLatin1(statefile::kFileConnectionMarker);
        app->m_filesWithConnections.removeOne(path + marker + caption + marker + connectionString);
        app->RemoveFolderLocation(path, MakeSafeFileName(caption));
        return TRUE;
    }
    catch (...)
    {
        const QString text = HandledExceptionText();
        m_list->setUpdatesEnabled(true);
        m_list->viewport()->update();
        ShowError(text);
        return FALSE;
    }
}

void COpenFilesWithConnectionDlg::ShowEmptyListState()
{
    CMainApp* app = GetMainApp();
    if (app && !app->m_filesWithConnections.isEmpty())
        return;
    m_cboFilter->setEnabled(false);
    m_buttonFind->setEnabled(false);
    m_buttonResetAll->setEnabled(false);
    m_labelFiltered->hide();
    GetOpenButton()->setEnabled(false);
    m_buttonOpenAll->setEnabled(false);
    m_buttonClose->setFocus();
}

void COpenFilesWithConnectionDlg::OnOpenFileLocation()
{
    try
    {
        if (m_list->GetSelectedCount() != 1)
            return;
        const int nItem = m_list->GetNextItem(-1, LVNI_SELECTED);
        const QString path = RemoveNotFoundPrefix(m_list->GetItemText(nItem, 0));
        if (!QFileInfo::exists(path))
        {
            ShowError(QStringLiteral("'") + path + QStringLiteral("'\nFile not found."));
            return;
        }
        QString error;
        if (!ShowInExplorer(QFileInfo(path).absoluteFilePath(), error))
            ShowError(error);
    }
    catch (...)
    {
        ShowError(HandledExceptionText());
    }
}

QString COpenFilesWithConnectionDlg::FormatEntryProperties(const QString& path,
                                                           const QString& caption,
                                                           const QString& connectionString)
{
    const QFileInfo info(path);
    QString text;
    if (info.exists())
        text = info.absoluteFilePath() + QStringLiteral(" - Properties\n\nLogical size: ") +
               FormatFileSizeText(info.size()) + QStringLiteral("; Date modified: ") +
               QLocale().toString(info.lastModified(), QLocale::ShortFormat);
    else
        text = path + QStringLiteral(" - Properties\n\nFile not found.");
    text += QStringLiteral("\n\n") + caption;
    // The string as remembered, but never its password.
    if (!connectionString.isEmpty())
        text += QStringLiteral(" - Connection String\n\n") +
                RemoveConnectionStringPassword(connectionString);
    text += QStringLiteral("\n\n[Press Ctrl+C to copy.]");
    return text;
}

void COpenFilesWithConnectionDlg::OnProperties()
{
    try
    {
        if (m_list->GetSelectedCount() != 1)
            return;
        const int nItem = m_list->GetNextItem(-1, LVNI_SELECTED);
        const QString* stored = RowConnectionString(nItem);
        AfxMessageBox(FormatEntryProperties(RemoveNotFoundPrefix(m_list->GetItemText(nItem, 0)),
                                            m_list->GetItemText(nItem, 1),
                                            stored ? *stored : QString()),
                      MB_ICONINFORMATION);
    }
    catch (...)
    {
        ShowError(HandledExceptionText());
    }
}
