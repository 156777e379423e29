// CEditorOptionsDlg: the "Editor" options dialog. Its constructor reads the
// Options\Editor values (a stored tab size outside 1..64 shows 4, an undo
// limit outside 1..700 shows 700); it writes nothing itself except the undo
// limit an editor could not take. OK checks both numbers first (empty, or
// not a number from 1 to 64 / 1 to 700: an information box and the focus
// back on the field), then gives the undo limit to every open editor
// through the caller's setter; when an editor takes less, that limit is
// stored and shown, the user is told, and the dialog stays open. After IDOK
// the main frame's command pushes the members into the open windows and
// stores them.
//
// DoModal runs through the modal seam (kind "CEditorOptionsDlg", the dialog
// in the request): an answerer may set the controls and answer IDOK, which
// acts as the OK button; a refused OK asks again. UI thread only; nothing
// here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

class CEditorOptionsDlg : public QDialog
{
public:
    // Gives nLimit to every open editor in the order of the window list and
    // answers the limit the first editor that took less took, or nLimit.
    using UndoLimitSetter = std::function<int(int nLimit)>;

    CEditorOptionsDlg(QWidget* parent, UndoLimitSetter setUndoLimit);

    // IDOK with the members taken from the controls, else IDCANCEL.
    int DoModal();

    // The control of a control id (edits 1047 and 1045, checks 1043, 1041
    // and 1042), or null.
    QWidget* Control(int nID) const;

    int m_bDefaultEditor = 0;
    int m_bWordWrap = 0;
    QString m_strTabSize;
    QString m_strMaxUndoLimit;
    int m_nTabSize = 4;
    int m_bSaveTabsAsSpaces = 0;
    int m_nMaxUndoLimit = 700;

private:
    // Moves the members into the controls (bSave false) or back.
    void DoDataExchange(bool bSave);
    // The OK button: FALSE when the dialog stays open.
    BOOL OnOK();
    // An information box and the focus on the edit; always FALSE.
    BOOL Refuse(const QString& text, QLineEdit* edit);

    UndoLimitSetter m_setUndoLimit;
    QLineEdit* m_editTabSize = nullptr;
    QLineEdit* m_editMaxUndoLimit = nullptr;
    BOOL m_bDone = FALSE;
};
