// CEditDatabaseObjFindDlg: the "Find in Object Explorer" dialog of the
// explorer's Find command. It offers the text to find with its history
// ("Find_0" to "Find_20" of Options\Object Explorer\Find), Match case,
// Match whole word and Look at columns and parameters; the start values of
// the check boxes come from the same section. Populate sets the text from a
// selected object or column node. After the dialog is accepted, TakeValues
// reads the controls, puts the text first in the history and writes the
// check boxes back. UI thread only; nothing throws.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;

class CEditDatabaseObjFindDlg : public QDialog
{
public:
    explicit CEditDatabaseObjFindDlg(QWidget* parent);

    // Fills the combo with the history and, when populate is asked and the
    // node's kind names an object or a column, the node's name from its
    // text; else selects the first history entry.
    void InitFind(bool bPopulate, int nSelectedKind, const QString& selectedText);
    // Reads the controls after OK and stores the history and the options.
    void TakeValues();

    // The name a node text stands for: cut before ";", else " (", else
    // " [", without at signs, trimmed.
    static QString NameFromNodeText(const QString& text);

    QString m_strFind;
    int m_bWholeWord = 0;
    int m_bMatchCase = 0;
    int m_bIncludeColumns = 0;
    QComboBox* m_comboFind = nullptr;
    QCheckBox* m_checkMatchCase = nullptr;
    QCheckBox* m_checkWholeWord = nullptr;
    QCheckBox* m_checkColumns = nullptr;
    QPushButton* m_buttonFindNext = nullptr;

private:
    void OnTextChanged();
};
