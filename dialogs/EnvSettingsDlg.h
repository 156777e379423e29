// CEnvSettingsDlg: the "Environment" options dialog. Its constructor reads
// the six values of Options\Environment (Connections, Find and Replace,
// Other); OK takes the check states into the members and closes. It writes
// nothing: after IDOK the main frame's command keeps the values, pushes the
// Explorer theme into every open explorer and stores them. The Explorer
// theme check box is offered only on systems that have the theme (Vista or
// later), and defaults to on exactly there.
//
// DoModal runs through the modal seam (kind "CEnvSettingsDlg", the dialog in
// the request): an answerer may set the controls and answer IDOK, which acts
// as the OK button. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>

class QWidget;

class CEnvSettingsDlg : public QDialog
{
public:
    CEnvSettingsDlg(QWidget* parent, bool bVistaOrLater);

    // IDOK with the members taken from the controls, else IDCANCEL.
    int DoModal();

    // The check box of a control id (1153, 1175, 1150, 1151, 1152, 1179), or
    // null.
    QWidget* Control(int nID) const;

    int m_bDisplayOpenConnections = 0;
    int m_bDisplayDisconnectPrompt = 1;
    int m_bPopulateFindWhat = 1;
    int m_bCloseFindDialog = 0;
    int m_bDisplayInfoMessages = 1;
    int m_bExplorerTheme = 1;

private:
    void OnInitDialog(bool bVistaOrLater);
    // The OK button: the check states into the members; always TRUE.
    BOOL OnBnClickedOk();
    void DoDataExchange(bool bSave);

    BOOL m_bDone = FALSE;
};

// Where each environment value lives: section and value name, in the order
// the command stores them.
struct EnvSettingValue
{
    const char* section;
    const char* name;
};
inline constexpr EnvSettingValue kEnvDisplayOpenConnections{"Options\\Environment\\Connections",
                                                            "Display OC in CM"};
inline constexpr EnvSettingValue kEnvDisplayDisconnectPrompt{"Options\\Environment\\Connections",
                                                             "Display Disconnect Prompt"};
inline constexpr EnvSettingValue kEnvPopulateFindWhat{"Options\\Environment\\Find and Replace",
                                                      "Populate Find What"};
inline constexpr EnvSettingValue kEnvCloseFindDialog{"Options\\Environment\\Find and Replace",
                                                     "Close Find Dialog"};
inline constexpr EnvSettingValue kEnvDisplayInfoMessages{"Options\\Environment\\Find and Replace",
                                                         "Display Info Messages"};
inline constexpr EnvSettingValue kEnvExplorerTheme{"Options\\Environment\\Other",
                                                   "Explorer Theme"};
