// CEditGridFindDlg: the modal "Find in Grid" dialog, which asks for the
// text to look for in a result grid and how: match case, match the entire
// cell, and search by rows or by columns. The text comes with its history
// (Options\Results\Grid\Find "Find_0".."Find_20", most recent first) and
// the options start from the same section ("Match Case", "Match Entire
// Cell Contents", "Search by Rows", each 0 when none is stored). Find Next
// stores the text at the top of the history and the three options there,
// and closes the dialog; it is offered only while the text is not empty.
//
// DoModal runs through ui::RunModal (kind "CEditGridFindDlg", the dialog in
// the request): an answerer may fill the controls and answer IDOK, which
// acts as the Find Next button. UI thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;

class CEditGridFindDlg : public QDialog
{
public:
    // strCellText is the grid's current cell text, proposed as the text to
    // find when bPopulateFindWhat is set and it is not empty; otherwise the
    // most recent history entry is.
    CEditGridFindDlg(QWidget* parent, const QString& strCellText, bool bPopulateFindWhat);

    // IDOK after Find Next, else IDCANCEL.
    int DoModal();

    QComboBox* FindCombo() const { return m_comboFind; }
    QCheckBox* MatchCaseCheck() const { return m_pMatchCase; }
    QCheckBox* EntireCellCheck() const { return m_pEntireCell; }
    QRadioButton* RowsRadio() const { return m_pRows; }
    QRadioButton* ColumnsRadio() const { return m_pColumns; }
    QPushButton* FindNextButton() const { return m_pFindNext; }

    QString m_strFind;
    int m_bEntireCell = 0;
    int m_bMatchCase = 0;
    int m_bByRows = 0;

private:
    // Find Next: FALSE (the dialog stays) while there is no text.
    BOOL OnOK();
    void OnFindTextChange();

    QComboBox* m_comboFind = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QCheckBox* m_pEntireCell = nullptr;
    QRadioButton* m_pRows = nullptr;
    QRadioButton* m_pColumns = nullptr;
    QPushButton* m_pFindNext = nullptr;
    BOOL m_bDone = FALSE;
};
