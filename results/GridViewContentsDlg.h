// CGridViewContentsDlg: the "View Contents" dialog, which shows the whole
// value of one result-grid cell: a long text the grid shows shortened comes
// back whole from the grid's facts (FullCellText), and a binary value shows
// as the grid shows it. Next and Previous step through the cell's column,
// the grid's current row following them; "Word wrap" switches between two
// read-only texts at the same place, one wrapping and one not, and is kept
// as Grid "Wrap contents" when the dialog goes. A very long line shows in
// pieces of bounded length (CContentsText), so showing it stays quick.
//
// The caller sets m_pGrid before DoModal, which runs through the modal seam
// (kind "CGridViewContentsDlg", the dialog in the request) with the first
// cell shown, so an answerer may press Next, Previous and Word wrap and read
// the text shown before it answers. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

class CContentsText;
class CMSHFlexGrid;
class CResultViewHost;
class QAbstractButton;
class QCheckBox;
class QMenu;
class QPushButton;

// Control ids of the dialog.
constexpr int IDC_CONTENTS_PLAIN = 1111;
constexpr int IDC_CONTENTS_WRAPPED = 1112;
constexpr int IDC_CONTENTS_NEXT = 1101;
constexpr int IDC_CONTENTS_PREVIOUS = 1102;
constexpr int IDC_CONTENTS_WORD_WRAP = 1042;

class CGridViewContentsDlg : public QDialog
{
public:
    // pFrame is the query window whose position pane follows the steps; it
    // may be null and must outlive the dialog.
    CGridViewContentsDlg(QWidget* parent, CResultViewHost* pFrame);
    ~CGridViewContentsDlg() override;

    // Shows the grid's current cell and runs the dialog; IDOK when it was
    // closed.
    int DoModal();

    // The text control shown, and the controls by id (the two texts, Next,
    // Previous and Word wrap); null for another id.
    CContentsText* VisibleEdit() const;
    QWidget* Control(int nID) const;
    // The context menu of the text shown: "Rich Edit CM", with Copy and
    // Select All enabled as the text allows. The caller owns it.
    QMenu* CreateEditMenu();

    CMSHFlexGrid* m_pGrid = nullptr;
    CContentsText* m_editPlain = nullptr;
    CContentsText* m_editWrapped = nullptr;
    int m_nCol = 1;
    int m_nRow = 1;
    int m_bWrap = 0;
    CResultViewHost* m_pFrame = nullptr;

private:
    void OnInitDialog();
    // Next and Previous as the row allows; the grid's current row follows.
    void UpdateButtons();
    // Shows the cell in the text control the word-wrap choice picks.
    void OnWordWrap();
    void OnNextOrPrevious(int nStep);
    // The cell's whole text.
    QString CellText(long row) const;

    QPushButton* m_btnNext = nullptr;
    QPushButton* m_btnPrevious = nullptr;
    QCheckBox* m_checkWrap = nullptr;
    QString m_strTemplateCaption;
};
