// COVTaskDialog: the program's questions and notices as task dialogs: a main
// instruction, content with links into the readme, command links with notes,
// common buttons, an expandable information area, a verification check box
// and a footer. Callers set everything, then call DoModal, which answers the
// id of the button that closed the dialog (0 when the dialog could not be
// shown, which callers treat like Cancel) and leaves the final state of the
// check box in m_bVerificationChecked.
//
// Misuse throws std::invalid_argument (the class library's invalid-argument
// exception): a setter that may not run while the dialog is shown, a
// command-control id that was never added, a default id that is neither a
// custom button nor a common button in the mask, an empty command-link text,
// a check-box state without a check-box text, and DoModal while shown or
// where task dialogs are not supported. Callers set everything before
// showing, so none of these is reached in normal use.
//
// UI thread only. The notification hooks run inside DoModal.
#pragma once

#include "platform/com/ComTypes.h"
#include "platform/ui/TaskDialog.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

class COVTaskDialog
{
public:
    struct CommandControl
    {
        int nId = 0;
        QString strText;
        unsigned char nState = 1; // bit 0: enabled
    };

    // Options: hyperlinks, command links, positioned over the parent.
    COVTaskDialog(const QString& content, const QString& mainInstruction, const QString& title,
                  int commonButtons, const QString& footer = QString());
    virtual ~COVTaskDialog();
    COVTaskDialog(const COVTaskDialog&) = delete;
    COVTaskDialog& operator=(const COVTaskDialog&) = delete;

    // A predefined icon (TD_INFORMATION_ICON, TD_ERROR_ICON, ...).
    void SetMainIcon(std::uintptr_t icon);
    void SetFooterText(const QString& text);
    void SetVerificationCheckboxText(const QString& text);
    void SetExpansionArea(const QString& expandedInformation, const QString& collapsedLabel,
                          const QString& expandedLabel);
    void SetDialogWidth(int width); // dialog units; 0 lets the dialog choose
    // "\n" separates a command link's caption from its note.
    void AddCommandControl(const QString& text, int id);
    void SetCommandControlState(int id, bool enabled);
    void SetDefaultCommandControl(int id);
    void SetVerificationCheckbox(bool checked);

    // Task dialogs need the widget application; it is there whenever the
    // program runs. Never throws.
    static bool IsSupported();

    int DoModal(QWidget* parent);

    // Notification hooks. All answer S_OK and do nothing, except
    // OnHyperlinkClick, which opens the link (blanks as "%20") with the
    // browser the desktop has registered for it and shows the error text in
    // a message box when that fails, and OnHelp, which answers S_FALSE.
    virtual HRESULT OnCreate();
    virtual HRESULT OnInit();
    virtual HRESULT OnDestroy();
    virtual HRESULT OnCommandControlClick(int id);
    virtual HRESULT OnRadioButtonClick(int id);
    virtual HRESULT OnVerificationCheckboxClick(bool checked);
    virtual HRESULT OnExpandButtonClick(bool expanded);
    virtual HRESULT OnHyperlinkClick(const QString& href);
    virtual HRESULT OnHelp();
    virtual HRESULT OnTimer(long milliseconds);
    virtual HRESULT OnNavigatePage();
    virtual int GetCommonButtonId(int flag) const;
    virtual int GetCommonButtonFlag(int id) const;
    virtual int GetCommonButtonCount() const;

    // The dialog's window while it is shown; null otherwise.
    QPointer<CTaskDialogWnd> m_hWnd;
    int m_nCommonButtons = 0;
    unsigned m_nFlags = 0;
    int m_nWidth = 0;
    int m_nDefaultCommandControl = 0;
    std::uintptr_t m_nMainIcon = 0;
    std::vector<CommandControl> m_commandControls;
    QString m_strContent;
    QString m_strMainInstruction;
    QString m_strTitle;
    QString m_strFooter;
    QString m_strVerificationText;
    QString m_strExpandedInformation;
    QString m_strExpandedLabel;
    QString m_strCollapsedLabel;
    bool m_bVerificationChecked = false;
    int m_nClickedButton = 0;

private:
    void EnsureNotShown() const;
    CommandControl* FindCommandControl(int id);
    int HandleNotification(CTaskDialogWnd* hwnd, const TASKDIALOGNOTIFY& notification);
};

// A link target as the browser is given it: every blank becomes "%20".
QString TaskDialogLinkTarget(const QString& href);
