// CSchemaOptionsDlg: the "Object Explorer" options dialog. Its constructor
// reads the section "Options\Object Explorer"; it writes nothing itself:
// after OK the main frame pushes the members into every open explorer and
// stores them (ApplySchemaOptions). The three style buttons are one radio
// group, so exactly one of lines, full-row select and neither is on; with
// "Show Lines" stored, "Full Row Select" is not read and counts as off.
//
// DoModal runs through the modal seam (kind "CSchemaOptionsDlg", the dialog
// in the request): an answerer may set the check boxes and answer IDOK,
// which takes their states as the OK button does. UI thread only; nothing
// here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>

class CMainFrame;
class QAbstractButton;

class CSchemaOptionsDlg : public QDialog
{
public:
    explicit CSchemaOptionsDlg(QWidget* parent);

    // IDOK with the members taken from the controls, else IDCANCEL.
    int DoModal();

    // The control of a control id (1135, 1136, 1042, 1181, 1182, 1040,
    // 1041), or null.
    QAbstractButton* Control(int nID) const;

    int m_bIncludeColNames = 1;
    int m_bIncludeSchemaAndTable = 1;
    int m_bShowLines = 0;
    int m_bFullRowSelect = 0;
    int m_bNeitherStyle = 0;
    int m_bHide = 0;
    int m_bExpandAll = 0;

private:
    // Moves the members into the controls (bSave false) or back.
    void DoDataExchange(bool bSave);
};

// What the main frame does after OK: every open query window's explorer
// takes the options (a window that fails is skipped), a connected window
// hides or shows its explorer as Hide says, and the six values are stored.
void ApplySchemaOptions(CMainFrame* pMainFrame, const CSchemaOptionsDlg& dialog);
