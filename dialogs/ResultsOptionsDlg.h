// CResultsOptionsDlg: the "Results" options dialog. Its constructor reads
// the Options\Results values (General, Grid and Text); it writes nothing
// itself: after OK the program pushes the members into every open query
// window (CChildFrame::ApplyResultsOptions) and then stores them
// (StoreResultsOptions). The two column-header radio buttons are opposites,
// and "Automatically adjust the column width" is offered only while sorting
// is chosen. OK refuses a tab size that is empty or not a number from 1 to
// 64, with the focus back on its edit.
//
// DoModal runs through the modal seam (kind "CResultsOptionsDlg", the
// dialog in the request): an answerer may set the controls and answer IDOK,
// which acts as the OK button; a refused OK asks again. UI thread only;
// nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QWidget;

class CResultsOptionsDlg : public QDialog
{
public:
    explicit CResultsOptionsDlg(QWidget* parent);

    // IDOK with the members taken from the controls, else IDCANCEL.
    int DoModal();

    // The control of a control id (edit 1047, radios 1104 and 1105, checks
    // 1117, 1022, 1116, 1156, 1176, 1118, 1042, 1043), or null.
    QWidget* Control(int nID) const;

    QString m_strTabSize;
    int m_nTabSize = 4;
    int m_bSelectColumn = 0;
    int m_bSortColumn = 1;
    int m_bTrimTrailingWhitespace = 1;
    int m_bBeep = 0;
    int m_bMsAccuracy = 1;
    int m_bAutoAdjustColWidth = 0;
    int m_bCheckMemoryUsage = 1;
    int m_bSizeColsToFit = 1;
    int m_bWordWrap = 0;
    int m_bSaveTabsAsSpaces = 0;

private:
    // Moves the members into the controls (bSave false) or back.
    void DoDataExchange(bool bSave);
    // A click on either radio button; bSort for "Select and sort".
    void OnColumnHeaderChoice(bool bSort);
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    QLineEdit* m_editTabSize = nullptr;
    BOOL m_bDone = FALSE;
};

// Stores the dialog's values after OK, once every open window has taken them.
void StoreResultsOptions(const CResultsOptionsDlg& dialog);
