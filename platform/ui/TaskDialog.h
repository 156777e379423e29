// The task dialog: a question or notice with a main instruction, content
// with links, command-link buttons (a caption and a note), common buttons,
// an expandable information area, a verification check box and a footer.
// It takes the place of the system's TaskDialogIndirect and keeps its
// configuration record, flags, ids and notifications, so program code that
// drives one reads as it would there.
//
// TaskDialogIndirect runs the dialog through the modal seam (ui::RunModal,
// kind "TaskDialog"): a test answers with a button id instead of a click, and
// may tick the verification box through the request's dialog object first.
//
// UI thread only. The callback runs on the UI thread, from inside
// TaskDialogIndirect; it may call the CTaskDialogWnd operations (the system's
// TDM_* messages) on the window it is given. Nothing here throws.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QTimer;
class QVBoxLayout;
class QToolButton;

// Options (dwFlags).
constexpr unsigned TDF_ENABLE_HYPERLINKS = 0x0001;
constexpr unsigned TDF_USE_HICON_MAIN = 0x0002;
constexpr unsigned TDF_USE_HICON_FOOTER = 0x0004;
constexpr unsigned TDF_ALLOW_DIALOG_CANCELLATION = 0x0008;
constexpr unsigned TDF_USE_COMMAND_LINKS = 0x0010;
constexpr unsigned TDF_USE_COMMAND_LINKS_NO_ICON = 0x0020;
constexpr unsigned TDF_EXPAND_FOOTER_AREA = 0x0040;
constexpr unsigned TDF_EXPANDED_BY_DEFAULT = 0x0080;
constexpr unsigned TDF_VERIFICATION_FLAG_CHECKED = 0x0100;
constexpr unsigned TDF_CALLBACK_TIMER = 0x0800;
constexpr unsigned TDF_POSITION_RELATIVE_TO_WINDOW = 0x1000;

// Common buttons (dwCommonButtons).
constexpr int TDCBF_OK_BUTTON = 0x0001;
constexpr int TDCBF_YES_BUTTON = 0x0002;
constexpr int TDCBF_NO_BUTTON = 0x0004;
constexpr int TDCBF_CANCEL_BUTTON = 0x0008;
constexpr int TDCBF_RETRY_BUTTON = 0x0010;
constexpr int TDCBF_CLOSE_BUTTON = 0x0020;

// The result id of one common-button flag (IDOK 1, IDYES 6, IDNO 7,
// IDCANCEL 2, IDRETRY 4, IDCLOSE 8), and back; 0 for anything else.
int TaskDialogCommonButtonId(int flag);
int TaskDialogCommonButtonFlag(int id);

// Predefined icons (pszMainIcon, pszFooterIcon); 0 shows none.
constexpr std::uintptr_t TD_WARNING_ICON = 0xFFFF;
constexpr std::uintptr_t TD_ERROR_ICON = 0xFFFE;
constexpr std::uintptr_t TD_INFORMATION_ICON = 0xFFFD;
constexpr std::uintptr_t TD_SHIELD_ICON = 0xFFFC;

// Notifications.
constexpr unsigned TDN_CREATED = 0;
constexpr unsigned TDN_NAVIGATED = 1;
constexpr unsigned TDN_BUTTON_CLICKED = 2;
constexpr unsigned TDN_HYPERLINK_CLICKED = 3;
constexpr unsigned TDN_TIMER = 4;
constexpr unsigned TDN_DESTROYED = 5;
constexpr unsigned TDN_RADIO_BUTTON_CLICKED = 6;
constexpr unsigned TDN_DIALOG_CONSTRUCTED = 7;
constexpr unsigned TDN_VERIFICATION_CLICKED = 8;
constexpr unsigned TDN_HELP = 9;
constexpr unsigned TDN_EXPANDO_BUTTON_CLICKED = 10;

// Text elements (SetElementText) and icon elements (UpdateIcon).
constexpr int TDE_CONTENT = 0;
constexpr int TDE_EXPANDED_INFORMATION = 1;
constexpr int TDE_FOOTER = 2;
constexpr int TDE_MAIN_INSTRUCTION = 3;
constexpr int TDIE_ICON_MAIN = 0;
constexpr int TDIE_ICON_FOOTER = 1;

// Callback result: S_OK lets a clicked button close the dialog; any other
// value (S_FALSE) keeps it open, and for TDN_TIMER restarts the count.
constexpr int TASKDIALOG_S_OK = 0;
constexpr int TASKDIALOG_S_FALSE = 1;

struct TASKDIALOG_BUTTON
{
    int nButtonID = 0;
    QString pszButtonText; // with command links: caption "\n" note
};

class CTaskDialogWnd;

// One notification. wParam: the button id (TDN_BUTTON_CLICKED), the new state
// (TDN_VERIFICATION_CLICKED, TDN_EXPANDO_BUTTON_CLICKED: 1 or 0), the
// milliseconds since creation or the last restart (TDN_TIMER); href: the link
// target (TDN_HYPERLINK_CLICKED).
struct TASKDIALOGNOTIFY
{
    unsigned code = TDN_CREATED;
    int wParam = 0;
    QString href;
};

using PFTASKDIALOGCALLBACK = std::function<int(CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY&)>;

// An empty text leaves its part out.
struct TASKDIALOGCONFIG
{
    QWidget* hwndParent = nullptr;
    unsigned dwFlags = 0;
    int dwCommonButtons = 0;
    QString pszWindowTitle;
    std::uintptr_t pszMainIcon = 0; // a TD_*_ICON
    QIcon hMainIcon;                // used instead with TDF_USE_HICON_MAIN
    QString pszMainInstruction;
    QString pszContent; // links as <a href="target">text</a> with TDF_ENABLE_HYPERLINKS
    std::vector<TASKDIALOG_BUTTON> buttons;
    int nDefaultButton = 0; // 0: the first button
    QString pszVerificationText;
    QString pszExpandedInformation;
    QString pszExpandedControlText;
    QString pszCollapsedControlText;
    std::uintptr_t pszFooterIcon = 0;
    QIcon hFooterIcon; // used instead with TDF_USE_HICON_FOOTER
    QString pszFooter;
    PFTASKDIALOGCALLBACK pfCallback;
    unsigned cxWidth = 0; // client width in dialog units; 0 lets the dialog choose
};

// Shows the dialog modally and answers the clicked button's id, and the final
// state of the verification check box. FALSE (and *pnButton 0) when no
// widget application runs, or a scripted answer names no enabled button of
// the dialog. Radio buttons are not offered; *pnRadioButton is set to 0.
bool TaskDialogIndirect(const TASKDIALOGCONFIG& config, int* pnButton, int* pnRadioButton,
                        bool* pfVerificationFlagChecked);

// The dialog window. Constructed from a configuration, it sends
// TDN_DIALOG_CONSTRUCTED before it returns and TDN_DESTROYED when destroyed.
class CTaskDialogWnd final : public QDialog
{
    Q_OBJECT
public:
    CTaskDialogWnd(const TASKDIALOGCONFIG& config, QWidget* parent);
    ~CTaskDialogWnd() override;

    // The operations of a live dialog.
    void ClickButton(int id);
    void EnableButton(int id, bool enable);
    void SetElementText(int element, const QString& text);
    void ClickVerification(bool checked, bool setFocus = false);
    void UpdateIcon(int element, std::uintptr_t icon);

    // The button with that id (custom or common), or null.
    QAbstractButton* GetButton(int id) const;
    // Whether a click on that id could close the dialog: an enabled button,
    // or IDCANCEL when the dialog can be cancelled.
    bool CanClose(int id) const;
    bool IsVerificationChecked() const;
    bool IsExpanded() const;
    int GetClickedButton() const { return m_nClickedButton; }

    // Sends a notification to the callback and answers its result.
    int Notify(unsigned code, int wParam = 0, const QString& href = QString());

    // Records a decided click (a scripted answer): sends TDN_BUTTON_CLICKED
    // and takes the id whatever the callback answers.
    void TakeAnswer(int id);

    // Escape and the title bar's close button: Cancel when the dialog offers
    // cancelling (a Cancel button or TDF_ALLOW_DIALOG_CANCELLATION), else nothing.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The parts the constructor lays out: the main area (icon, instruction,
    // content, command links, details), the button row with the check box and
    // the footer under its rule (returned, shown only with a footer), the
    // buttons' clicks and default, and the callback timer.
    QWidget* BuildMainArea(bool useLinks);
    QFrame* BuildButtonsAndFooter(QVBoxLayout* outer, bool useLinks);
    void ConnectButtons();
    void StartCallbackTimer();
    QLabel* MakeTextLabel(const QString& text);
    void SetLabelText(QLabel* label, const QString& text);
    void SetExpanded(bool expanded);
    bool IsCancellable() const;

    TASKDIALOGCONFIG m_config;
    QLabel* m_mainIcon = nullptr;
    QLabel* m_mainInstruction = nullptr;
    QLabel* m_content = nullptr;
    QLabel* m_expandedInformation = nullptr;
    QToolButton* m_expando = nullptr;
    QLabel* m_footerIcon = nullptr;
    QLabel* m_footer = nullptr;
    QCheckBox* m_verification = nullptr;
    QTimer* m_timer = nullptr;
    std::vector<std::pair<int, QAbstractButton*>> m_buttons;
    qint64 m_timerStart = 0;
    int m_nClickedButton = 0;
    bool m_bExpanded = false;
};

// Converts a content or footer text to rich text: the anchors stay links,
// everything else is shown as typed (escaped), line ends become breaks.
QString TaskDialogTextToHtml(const QString& text);

// The pixel width of a width in dialog units, for the application's font.
int TaskDialogUnitsToPixels(unsigned dialogUnits, const QFont& font);
