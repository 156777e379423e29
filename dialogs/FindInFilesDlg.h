// CFindInFilesDlg: the "Find in Files" dialog: the text to find, the file
// patterns ("Files of type", separated by ';'), the folders to look in
// (separated by ';', or added one by one with the "..." folder picker) and
// the five options. Its histories and options are the user's profile:
// section "Find In Files" for the options, and "Find In Files\Find What",
// "Find In Files\Files Of Type", "Find In Files\Find In Folder" for the three
// histories (values "Find_0" .. "Find_20", most recent first).
//
// OK checks the three fields in order and keeps the dialog open with a
// message on the first that fails; when all pass, m_patterns and m_folders
// hold the distinct pieces in entered order and the histories and options
// are saved. DoModal runs through the modal seam as kind "CFindInFilesDlg"
// with the dialog in the request: an answerer may fill the combos and answer
// IDOK, which acts as the Find button. UI thread only; nothing throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;

class CFindInFilesDlg : public QDialog
{
public:
    // proposed: the text to offer as find-what (the editor's or the
    // output's selection); ignored when empty or when it spans lines.
    CFindInFilesDlg(QWidget* parent, const QString& proposed);

    // IDOK when Find took valid input, else IDCANCEL.
    int DoModal();

    QComboBox* FindWhatCombo() const { return m_comboFindWhat; }
    QComboBox* FilesOfTypeCombo() const { return m_comboFilesOfType; }
    QComboBox* LookInCombo() const { return m_comboLookIn; }
    QCheckBox* SubfoldersCheck() const { return m_checkSubfolders; }
    QCheckBox* MatchCaseCheck() const { return m_checkMatchCase; }
    QCheckBox* WholeWordCheck() const { return m_checkWholeWord; }
    QCheckBox* FileNamesOnlyCheck() const { return m_checkFileNamesOnly; }
    QCheckBox* SkipBinaryCheck() const { return m_checkSkipBinary; }

    // The "..." button: adds a picked folder to the look-in text.
    void OnBrowse();

    QString m_strFindWhat;
    QString m_strFilesOfType;
    QString m_strLookIn;
    QStringList m_patterns;
    QStringList m_folders;
    int m_bLookInSubfolders = 1;
    int m_bMatchCase = 0;
    int m_bMatchWholeWord = 0;
    int m_bFileNamesOnly = 0;
    int m_bSkipBinaryFiles = 1;

private:
    // The Find button: FALSE when the dialog stays open.
    BOOL OnOK();
    void OnInitDialog(const QString& proposed);

    QComboBox* m_comboFindWhat = nullptr;
    QComboBox* m_comboFilesOfType = nullptr;
    QComboBox* m_comboLookIn = nullptr;
    QCheckBox* m_checkSubfolders = nullptr;
    QCheckBox* m_checkMatchCase = nullptr;
    QCheckBox* m_checkWholeWord = nullptr;
    QCheckBox* m_checkFileNamesOnly = nullptr;
    QCheckBox* m_checkSkipBinary = nullptr;
    BOOL m_bDone = FALSE;
};
