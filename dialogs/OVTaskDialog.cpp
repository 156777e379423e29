/*
 * Gathers the text, buttons and options of a task dialog in members, shows it modally and turns
 * its notifications into calls of virtual hooks. The setters fill the members, DoModal copies them
 * into a TASKDIALOGCONFIG, and HandleNotification receives what happens while TaskDialogIndirect
 * runs. m_hWnd ties the two phases together: it is set once the window is constructed and cleared
 * after OnDestroy. Setters that can change a live dialog pass the new value on through it, while
 * the others refuse through EnsureNotShown.
 */
#include "dialogs/OVTaskDialog.h"

#include "common/StaticLink.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QApplication>

#include <stdexcept>

namespace
{
// OK, Yes, No, Cancel, Retry and Close.
constexpr int kCommonButtonCount = 6;

[[noreturn]] void ThrowMisuse(const char* what)
{
    throw std::invalid_argument(what);
}
} // namespace

QString TaskDialogLinkTarget(const QString& href)
{
    // Only blanks are replaced, so "read me.htm" becomes "read%20me.htm" and a "%20" already in
    // the target stays as it is.
    QString target = href;
    target.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return target;
}

COVTaskDialog::COVTaskDialog(const QString& content, const QString& mainInstruction,
                             const QString& title, int commonButtons, const QString& footer)
    : m_nCommonButtons(commonButtons),
      m_nFlags(TDF_ENABLE_HYPERLINKS | TDF_USE_COMMAND_LINKS | TDF_POSITION_RELATIVE_TO_WINDOW),
      m_strContent(content), m_strMainInstruction(mainInstruction), m_strTitle(title),
      m_strFooter(footer)
{
}

COVTaskDialog::~COVTaskDialog() = default;

void COVTaskDialog::EnsureNotShown() const
{
    if (m_hWnd)
        ThrowMisuse("the task dialog is shown");
}

// The pointer leads into the vector, so it must not be kept across AddCommandControl, which may
// move the elements. With duplicate ids the first one added is found.
COVTaskDialog::CommandControl* COVTaskDialog::FindCommandControl(int id)
{
    for (CommandControl& control : m_commandControls)
    {
        if (control.nId == id)
            return &control;
    }
    return nullptr;
}

void COVTaskDialog::SetMainIcon(std::uintptr_t icon)
{
    // A dialog shown with an icon handle cannot change over to a predefined icon, so this is
    // refused before any member changes. Otherwise the flag is cleared, and the value counts as a
    // predefined icon now and in later runs.
    if (m_hWnd && (m_nFlags & TDF_USE_HICON_MAIN))
        ThrowMisuse("the shown task dialog has an icon handle");
    m_nFlags &= ~TDF_USE_HICON_MAIN;
    m_nMainIcon = icon;
    if (m_hWnd)
        m_hWnd->UpdateIcon(TDIE_ICON_MAIN, icon);
}

void COVTaskDialog::SetFooterText(const QString& text)
{
    // The member is set even while the dialog is shown, so a later DoModal starts with the newest
    // text.
    m_strFooter = text;
    if (m_hWnd)
        m_hWnd->SetElementText(TDE_FOOTER, text);
}

void COVTaskDialog::SetVerificationCheckboxText(const QString& text)
{
    EnsureNotShown();
    m_strVerificationText = text;
}

void COVTaskDialog::SetExpansionArea(const QString& expandedInformation,
                                     const QString& collapsedLabel, const QString& expandedLabel)
{
    // A shown dialog gets only the new information text. The two labels are just stored and take
    // effect at the next DoModal.
    m_strExpandedInformation = expandedInformation;
    m_strCollapsedLabel = collapsedLabel;
    m_strExpandedLabel = expandedLabel;
    if (m_hWnd)
        m_hWnd->SetElementText(TDE_EXPANDED_INFORMATION, expandedInformation);
}

void COVTaskDialog::SetDialogWidth(int width)
{
    EnsureNotShown();
    m_nWidth = width;
}

void COVTaskDialog::AddCommandControl(const QString& text, int id)
{
    EnsureNotShown();
    if (text.isEmpty())
        ThrowMisuse("a command control needs a text");
    m_commandControls.push_back(CommandControl{id, text, 1});
}

void COVTaskDialog::SetCommandControlState(int id, bool enabled)
{
    // Works before and during display, but only for buttons added with AddCommandControl; the id
    // of a common button throws.
    CommandControl* control = FindCommandControl(id);
    if (!control)
        ThrowMisuse("no command control has this id");
    // Only bit 0 changes and other bits survive: a state of 1 becomes 0 when disabled and 1 again
    // when enabled.
    control->nState = enabled ? (control->nState | 1) : (control->nState & ~1);
    if (m_hWnd)
        m_hWnd->EnableButton(id, enabled);
}

void COVTaskDialog::SetDefaultCommandControl(int id)
{
    EnsureNotShown();
    // A command control must be added before it can be made the default. A common button counts
    // only if its flag is in the mask given to the constructor.
    const int flag = GetCommonButtonFlag(id);
    if (!FindCommandControl(id) && !(flag != 0 && (m_nCommonButtons & flag)))
        ThrowMisuse("the default button is not on the dialog");
    m_nDefaultCommandControl = id;
}

void COVTaskDialog::SetVerificationCheckbox(bool checked)
{
    // The text has to be set first, because DoModal leaves the check box out when there is none.
    if (m_strVerificationText.isEmpty())
        ThrowMisuse("the verification check box has no text");
    m_bVerificationChecked = checked;
    if (checked)
        m_nFlags |= TDF_VERIFICATION_FLAG_CHECKED;
    else
        m_nFlags &= ~TDF_VERIFICATION_FLAG_CHECKED;
    if (m_hWnd)
        m_hWnd->ClickVerification(checked);
}

bool COVTaskDialog::IsSupported()
{
    // The cast gives null both when no application object exists yet and when it is not a widget
    // application, so either case answers false.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

int COVTaskDialog::DoModal(QWidget* parent)
{
    EnsureNotShown();
    if (!IsSupported())
        ThrowMisuse("task dialogs are not available");

    TASKDIALOGCONFIG config;
    config.hwndParent = parent;
    config.dwFlags = m_nFlags;
    config.dwCommonButtons = m_nCommonButtons;
    config.pszWindowTitle = m_strTitle;
    config.pszMainInstruction = m_strMainInstruction;
    config.pszContent = m_strContent;
    config.pszFooter = m_strFooter;
    config.pszExpandedInformation = m_strExpandedInformation;
    config.pszExpandedControlText = m_strExpandedLabel;
    config.pszCollapsedControlText = m_strCollapsedLabel;
    config.pszMainIcon = m_nMainIcon;
    // A negative width counts as 0 here; cast directly, -1 would turn into 4294967295.
    config.cxWidth = m_nWidth > 0 ? static_cast<unsigned>(m_nWidth) : 0;
    config.nDefaultButton = m_nDefaultCommandControl;
    // The callback captures this, so the object must outlive the dialog. Its return value is the
    // hook's answer, handed back to the dialog.
    config.pfCallback = [this](CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& notification)
    { return HandleNotification(hwnd, notification); };

    // Without custom buttons there is nothing to show as a command link.
    if (m_commandControls.empty())
        config.dwFlags &= ~(TDF_USE_COMMAND_LINKS | TDF_USE_COMMAND_LINKS_NO_ICON);
    // The flag is removed from the config only; m_nFlags keeps it for a later run that has a text.
    if (m_strVerificationText.isEmpty())
        config.dwFlags &= ~TDF_VERIFICATION_FLAG_CHECKED;
    else
        config.pszVerificationText = m_strVerificationText;

    // The config carries only id and text. The enabled state is applied later, when the
    // constructed window reports itself to HandleNotification.
    for (const CommandControl& control : m_commandControls)
        config.buttons.push_back(TASKDIALOG_BUTTON{control.nId, control.strText});

    int clicked = 0;
    int radio = 0;
    // Starts from the stored state, and the members take over these locals only after a successful
    // run.
    bool checked = m_bVerificationChecked;
    if (!TaskDialogIndirect(config, &clicked, &radio, &checked))
        return 0;
    m_nClickedButton = clicked;
    m_bVerificationChecked = checked;
    return m_nClickedButton;
}

int COVTaskDialog::HandleNotification(CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& notification)
{
    switch (notification.code)
    {
    case TDN_DIALOG_CONSTRUCTED:
        // Stored before OnInit runs, so an override can already use the setters that act on the
        // live window.
        m_hWnd = hwnd;
        for (const CommandControl& control : m_commandControls)
        {
            if (!(control.nState & 1))
                hwnd->EnableButton(control.nId, false);
        }
        return OnInit();
    case TDN_CREATED:
        return OnCreate();
    case TDN_BUTTON_CLICKED:
        // Stored before the hook runs, so an override can read the clicked id from the member as
        // well as from its argument.
        m_nClickedButton = notification.wParam;
        return OnCommandControlClick(notification.wParam);
    case TDN_HYPERLINK_CLICKED:
        return OnHyperlinkClick(notification.href);
    case TDN_VERIFICATION_CLICKED:
        m_bVerificationChecked = notification.wParam != 0;
        return OnVerificationCheckboxClick(m_bVerificationChecked);
    case TDN_EXPANDO_BUTTON_CLICKED:
        return OnExpandButtonClick(notification.wParam != 0);
    case TDN_RADIO_BUTTON_CLICKED:
        return OnRadioButtonClick(notification.wParam);
    case TDN_TIMER:
        return OnTimer(notification.wParam);
    case TDN_HELP:
        return OnHelp();
    case TDN_NAVIGATED:
        return OnNavigatePage();
    case TDN_DESTROYED:
    {
        // OnDestroy still sees the window. Clearing m_hWnd afterwards is what lets DoModal and the
        // setters guarded by EnsureNotShown run again on the same object.
        const HRESULT hr = OnDestroy();
        m_hWnd = nullptr;
        return hr;
    }
    default:
        return S_OK;
    }
}

HRESULT COVTaskDialog::OnCreate()
{
    return S_OK;
}
HRESULT COVTaskDialog::OnInit()
{
    return S_OK;
}
HRESULT COVTaskDialog::OnDestroy()
{
    return S_OK;
}
HRESULT COVTaskDialog::OnCommandControlClick(int)
{
    return S_OK;
}
HRESULT COVTaskDialog::OnRadioButtonClick(int)
{
    return S_OK;
}
HRESULT COVTaskDialog::OnVerificationCheckboxClick(bool)
{
    return S_OK;
}
HRESULT COVTaskDialog::OnExpandButtonClick(bool)
{
    return S_OK;
}
HRESULT COVTaskDialog::OnHelp()
{
    return S_FALSE;
}
HRESULT COVTaskDialog::OnTimer(long)
{
    return S_OK;
}
HRESULT COVTaskDialog::OnNavigatePage()
{
    return S_OK;
}

HRESULT COVTaskDialog::OnHyperlinkClick(const QString& href)
{
    QString error;
    bool opened = false;
    {
        // The inner block ends the wait cursor before a message box can appear.
        CWaitCursor wait;
        // The desktop hands the address to the browser registered for it.
        opened = OpenLink(TaskDialogLinkTarget(href), error);
    }
    if (!opened)
        AfxMessageBox(error, MB_ICONERROR);
    return S_OK;
}

int COVTaskDialog::GetCommonButtonId(int flag) const
{
    return TaskDialogCommonButtonId(flag);
}

// SetDefaultCommandControl asks this hook, so an override also changes which ids are accepted as
// the default.
int COVTaskDialog::GetCommonButtonFlag(int id) const
{
    return TaskDialogCommonButtonFlag(id);
}

int COVTaskDialog::GetCommonButtonCount() const
{
    return kCommonButtonCount;
}
