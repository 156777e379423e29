// CResourcePropertiesDlg: one link of the Help > Resources list, its name
// and address. In add mode (the default, caption "Add") a name that a row
// of the Organize list already holds, in any letter case, is refused; in
// edit mode (m_bAdd FALSE, caption "Properties") it is not. Both modes
// refuse a blank name or address, and a name holding "|", which the stored
// list uses to end the name. After IDOK m_strName and m_strUrl hold the
// trimmed texts.
//
// DoModal runs through ui::RunModal (kind "CResourcePropertiesDlg", the
// dialog in the request): an answerer fills NameEdit() and UrlEdit() and
// answers IDOK, which acts as the OK button; a refused OK asks again.
// UI thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class CListCtrl;
class QLineEdit;

class CResourcePropertiesDlg : public QDialog
{
public:
    // pList: the Organize dialog's list searched for names in add mode (not
    // owned; may be null).
    CResourcePropertiesDlg(QWidget* parent, CListCtrl* pList);

    int DoModal();

    QLineEdit* NameEdit() const { return m_editName; }
    QLineEdit* UrlEdit() const { return m_editUrl; }

    BOOL m_bAdd = TRUE;
    CListCtrl* m_pList;
    QString m_strName;
    QString m_strUrl;

private:
    void OnInitDialog();
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();

    QLineEdit* m_editName = nullptr;
    QLineEdit* m_editUrl = nullptr;
    BOOL m_bDone = FALSE;
};
