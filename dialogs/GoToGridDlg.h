// CGoToGridDlg: the "Go To Grid" dialog, in which the user types the number
// of the result grid to show. It starts with the number of the grid shown
// (1 when none is). OK refuses an empty text and otherwise takes the text's
// leading decimal number into m_nGrid (2147483647 for a number of 2^31 or
// more); the caller fits the number to the grids that exist.
//
// DoModal runs through ui::RunModal (kind "CGoToGridDlg", the dialog in the
// request): an answerer may fill GridEdit() and answer IDOK, which acts as
// the OK button; a refused OK asks again. UI thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QLineEdit;

class CGoToGridDlg : public QDialog
{
public:
    CGoToGridDlg(QWidget* parent, int nCurrentGrid);

    // IDOK when OK took a number, else IDCANCEL.
    int DoModal();

    QLineEdit* GridEdit() const { return m_editGrid; }

    // The grid number as OK reads it from a text: leading blanks, an
    // optional sign and the leading digits (none read as 0), taken as a
    // 64-bit number; 2^31 or more gives 2147483647, anything else keeps its
    // low 32 bits.
    static int ParseGridNumber(const QString& text);

    int m_nGrid = 1;
    QString m_strGrid;

private:
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    QLineEdit* m_editGrid = nullptr;
    BOOL m_bDone = FALSE;
};
