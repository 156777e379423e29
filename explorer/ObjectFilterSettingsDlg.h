// CObjectFilterSettingsDlg: "Object Explorer Filter Settings", the filter of
// the explorer folder selected in a query window: operator, filter strings
// (";"-separated, each box with the history of typed strings, most recent
// first, at most 21) and the match-case and whole-word boxes, for the name
// and for the schema. Whole word is offered only with an operator other than
// Equals. OK stores the filter in the view's and the application's maps and
// the typed strings in the histories; the caller then reloads the folder.
//
// DoModal runs through the modal seam (kind "CObjectFilterSettingsDlg", the
// dialog in the request): an answerer may fill the controls (Control) and
// answer IDOK, which takes them as the OK button does. UI thread only;
// nothing here throws.
#pragma once

#include <QDialog>

class CSchemaView;

class CObjectFilterSettingsDlg : public QDialog
{
public:
    // view: the explorer whose selected folder the filter is for; parent:
    // its query window.
    CObjectFilterSettingsDlg(CSchemaView* view, QWidget* parent);

    // IDOK when the filter was stored, else IDCANCEL.
    int DoModal();

    // The control of a control id (1117 to 1121, 1145 to 1148), or null.
    QWidget* Control(int nID) const;

private:
    void AddHalf(class QVBoxLayout* layout, const QString& title, int nOperatorId,
                 const QString& operatorText, int nTextId, const QString& textText, int nCaseId,
                 const QString& caseText, int nWordId, const QString& wordText);
    void LoadHalf(const QString& stored, int nOperatorId, int nTextId, int nCaseId, int nWordId);
    void OnOperatorChosen(int nOperatorId, int nWordId);
    void OnResetAll();
    void OnOK();

    CSchemaView* m_pView = nullptr;
    int m_nFolderKind = -1;
};
