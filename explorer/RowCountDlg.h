// CRowCountDlg: the "Number of Rows" dialog of Return Top..., in which the
// user types the most rows to fetch. It starts with the window's current
// limit. OK refuses an empty text and otherwise keeps the trimmed text in
// m_strRows; the caller reads it with ParseRowLimit.
//
// DoModal runs through ui::RunModal (kind "CRowCountDlg", the dialog in the
// request): an answerer may fill RowsEdit() and answer IDOK, which acts as
// the OK button; a refused OK asks again. UI thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class QLineEdit;

class CRowCountDlg : public QDialog
{
public:
    CRowCountDlg(QWidget* parent, int nMaxRecords);

    // IDOK when OK took a text, else IDCANCEL.
    int DoModal();

    QLineEdit* RowsEdit() const { return m_editRows; }

    QString m_strRows;

private:
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    QLineEdit* m_editRows = nullptr;
    BOOL m_bDone = FALSE;
};
