// COpenFilesWithConnectionDlg: the modal "Open Files with Connection" dialog.
// The program remembers each SQL file with the connection it was used with
// (the application's files-with-connections list, kept in the state file);
// the dialog lists those pairs, filters them by file name, file contents,
// connection caption or connection string, and opens the chosen rows, each
// in a new query window connected with its remembered connection: plainly,
// with the connection changed first (the query window's attribute prompt or
// the connection-string dialog), disconnected, or the connection alone. It
// also deletes entries, shows an entry's properties and opens a file's
// folder. It reads and erases entries; it never adds any.
//
// Remembered connection strings are shown and searched without their
// passwords, and are never taken as typed by the user: a string that names
// its driver by a path gets the same refusal as any string the user did not
// type. A file at the editor's size limit or above is never read for the
// contents filter.
//
// The find options, the filter history and "Show Item Props" live in the
// profile section "General\Files with Connections"; they are written when
// the dialog ends, unless filling the list ran out of memory.
//
// DoModal runs through ui::RunModal (kind "COpenFilesWithConnectionDlg", the
// dialog in the request). UI thread only. Every command catches its own
// failures and shows them in an error box.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QComboBox>
#include <QDialog>
#include <QString>

#include <list>
#include <map>
#include <set>

class CChildFrame;
class CListCtrl;
class CMainApp;
class CMainFrame;
class COpenFilesWithConnectionDlg;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

// The filter box: Enter while its list is closed applies the filter.
class CFilterComboBox : public QComboBox
{
public:
    explicit CFilterComboBox(QWidget* parent) : QComboBox(parent) {}

    COpenFilesWithConnectionDlg* m_pDialog = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// One remembered entry taken apart: the text before the first marker is the
// file, the rest splits at the next marker into caption and connection
// string. False for a text with fewer than two markers.
bool SplitFileConnectionEntry(const QString& entry, QString& file, QString& caption,
                              QString& connectionString);

class COpenFilesWithConnectionDlg : public QDialog
{
public:
    // Controls.
    static constexpr int IDC_FILTER = 1005;
    static constexpr int IDC_FIND = 1137;
    static constexpr int IDC_RESET_ALL = 3;
    static constexpr int IDC_TOGGLE_OPTIONS = 1167;
    static constexpr int IDC_FILTERED = 1165;
    static constexpr int IDC_LOOK_AT_FILE_NAMES = 1168;
    static constexpr int IDC_LOOK_AT_FILE_CONTENTS = 1173;
    static constexpr int IDC_LOOK_AT_CONNECTIONS = 1169;
    static constexpr int IDC_LOOK_AT_CONNECTION_STRINGS = 1008;
    static constexpr int IDC_MATCH_CASE = 1007;
    static constexpr int IDC_MATCH_WHOLE_WORD = 1166;
    static constexpr int IDC_LIST = 1163;
    static constexpr int IDC_APPLY_AT_STARTUP = 1174;
    static constexpr int IDC_OPEN_SPLIT = 1178;
    static constexpr int IDC_OPEN = 1171;
    static constexpr int IDC_OPEN_ALL = 1172;
    static constexpr int IDC_CLOSE = 2;
    // The list's context menu.
    static constexpr int ID_ENTRY_OPEN = 33217;
    static constexpr int ID_ENTRY_OPEN_CHANGED_DEFAULT = 33256;
    static constexpr int ID_ENTRY_OPEN_CHANGED_STRING = 33289;
    static constexpr int ID_ENTRY_OPEN_DISCONNECTED = 33254;
    static constexpr int ID_ENTRY_OPEN_CONNECTIONS_ONLY = 33287;
    static constexpr int ID_ENTRY_OPEN_FILE_LOCATION = 33286;
    static constexpr int ID_ENTRY_SELECT_ALL = 33258;
    static constexpr int ID_ENTRY_DELETE = 33219;
    static constexpr int ID_ENTRY_PROPERTIES = 33290;
    // The Continue command of a row's problem.
    static constexpr int ID_CONTINUE = 101;

    explicit COpenFilesWithConnectionDlg(CMainFrame* pMainFrame);

    int DoModal();

    CListCtrl* GetList() const { return m_list; }
    CFilterComboBox* GetFilterCombo() const { return m_cboFilter; }
    // The control of id nID among those above (the Open button in use for
    // IDC_OPEN), or null.
    QWidget* GetControl(int nID) const;
    // The Open button in use: the split button, or the plain one where
    // split buttons are not offered.
    QAbstractButton* GetOpenButton() const;
    bool AreOptionsShown() const { return !m_bOptionsHidden; }

    // The list's context menu, its items greyed by the selection; with
    // bDropDown only the open items and "Open File Location", as the Open
    // button's drop-down shows them. The caller owns it.
    QMenu* CreateContextMenu(bool bDropDown);

    // Operations the open commands share.
    BOOL FillList(QString& error);
    BOOL DeleteListItem(int nItem);
    void AutoSizeColumns();
    void ShowEmptyListState();
    static QString RemoveNotFoundPrefix(const QString& text);
    void SelectAll();

    // Handlers.
    void OnFind();
    void OnResetAll();
    void OnToggleOptions();
    void OnFilterOptionChanged();
    void OnColumnClick(int nColumn);
    void OnDelete();
    void OnOpenFileLocation();
    void OnProperties();
    void OnOpen();
    void OnOpenAll();
    void OnOpenWithChangedConnectionDefault();
    void OnOpenWithChangedConnectionString();
    void OnOpenDisconnected();
    void OnOpenConnectionsOnly();
    void OnListDblClick();

    // The properties text of one entry (see OnProperties).
    static QString FormatEntryProperties(const QString& path, const QString& caption,
                                         const QString& connectionString);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class OpenMode
    {
        Plain,
        ChangedPrompt,
        ChangedDialog,
        Disconnected,
        ConnectionOnly
    };
    // What opening one row gave.
    struct OpenResult
    {
        CChildFrame* window = nullptr;
        bool bConnectionFailed = false;
    };
    // What a row's problem dialog answered.
    enum class ProblemAnswer
    {
        Stop,
        Continue,
        NewQuery
    };

    void BuildLayout();
    // Adds the items of the context menu (bDropDown: of the Open button's
    // drop-down) to menu, greyed by the selection.
    void FillEntryMenu(QMenu* menu, bool bDropDown);
    void OnInitDialog();
    // Copies between the check boxes and the option fields.
    void UpdateData(bool bSaveAndValidate);
    bool IsFilterInactive() const;
    BOOL ApplyFilter(QString& error);
    void UpdateFindButton(bool bRefresh);
    void SaveSettings();
    void UpdateOpenButtons();
    void OnItemChanged();
    void ShowError(const QString& text);
    // The text of the caught exception as the commands show it.
    static QString CaughtErrorText();
    bool RowFileExists(int nItem) const;
    const QString* RowConnectionString(int nItem) const;

    // Opening (OpenFilesWithConnectionOpen.cpp).
    void OpenSelected(OpenMode mode);
    OpenResult OpenEntry(const QString& file, const QString& connectionString, BOOL bDisconnected,
                         BOOL bChange, bool bUseConnectionStringDialog);
    // A row whose file is missing or too large: the user's decision.
    ProblemAnswer AskAboutItemProblem(OpenMode mode, const QString& path, const QString& problem,
                                      const QString& caption, const QString& connectionString,
                                      int nSelectedCount, int nRemaining);
    int ShowItemProblem(const QString& quotedPath, const QString& problem, const QString& title,
                        const QString& expandedText, int nSelectedCount, int nRemaining,
                        bool bOfferNewQuery, const QString& commandText);
    bool DeleteItemAndContinue(int& nItem);
    void RefreshAfterOpen(QWidget* pFocus);

    CMainFrame* m_pMainFrame;
    CListCtrl* m_list = nullptr;
    bool m_bMemoryExceptionOccurred = false;
    bool m_bFilling = false;
    int m_bOptionsHidden = 0;
    std::list<QString> m_connectionStrings;
    bool m_bSortAscending = true;
    int m_bLookAtFileNames = 1;
    int m_bLookAtFileContents = 0;
    int m_bLookAtConnections = 1;
    int m_bLookAtConnectionStrings = 0;
    int m_bMatchCase = 0;
    int m_bMatchWholeWord = 0;
    int m_bApplyFilterAtStartup = 0;
    CFilterComboBox* m_cboFilter = nullptr;
    bool m_bVistaOrLater = false;
    bool m_bCloseAtStart = false;

    std::map<int, QWidget*> m_controls;
    std::map<int, QCheckBox*> m_checks;
    QWidget* m_options = nullptr;
    QLabel* m_labelFiltered = nullptr;
    QPushButton* m_buttonFind = nullptr;
    QPushButton* m_buttonResetAll = nullptr;
    QPushButton* m_buttonToggle = nullptr;
    QToolButton* m_buttonOpenSplit = nullptr;
    QPushButton* m_buttonOpen = nullptr;
    QPushButton* m_buttonOpenAll = nullptr;
    QPushButton* m_buttonClose = nullptr;
};
