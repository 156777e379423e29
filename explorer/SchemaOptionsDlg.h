// CSchemaOptionsDlg: the "Object Explorer" options dialog. Its constructor
// reads the section "Options\Object Explorer"; it writes nothing itself:
// after OK the program pushes the members into every open explorer
// (CSchemaView::ApplyOptions, and Hide to each window) and stores them
// (StoreSchemaOptions). The three style buttons are one radio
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

class QAbstractButton;

class CSchemaOptionsDlg : public QDialog
{
public:
    // bVistaOrLater: the default of Full Row Select when none is stored.
    CSchemaOptionsDlg(QWidget* parent, bool bVistaOrLater);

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

// Stores the six values after OK, once every open explorer has taken them.
void StoreSchemaOptions(const CSchemaOptionsDlg& dialog);
