// CGoToLineDlg: the main window's modeless "Go To" dialog. It moves the
// active query window to a line of whichever pane is active: the SQL
// editor or the output pane's text (the line is selected and its number
// and length shown in the window's position pane as "Ln %d, Col %d"), or
// the current result grid (the row is scrolled into view and selected).
// A typed number goes to that line (beyond the last: the last line, 0: the
// first, and the clamped number is put in the box); with the box empty
// the button reads "&Next" and steps to the next line, and "&Previous"
// steps back. Numbers read as CGoToGridDlg reads them (2147483647 at most).
//
// There is one dialog for the program; the window and pane it acts on are
// asked for anew (the finder given at construction) whenever the dialog is
// activated or a button is pressed, so switching panes and coming back
// shows the new place. Without a usable pane (no window, or the object
// explorer) the box and buttons are disabled. Close and Esc close the
// dialog, which then deletes itself. UI thread only; failures of the grid
// are swallowed and leave it as it was.
#pragma once

#include "platform/ui/RichEdit.h"
#include "platform/ui/WinTypes.h"

#include <QDialog>
#include <QString>

#include <functional>

class CMSHFlexGrid;
class QKeyEvent;
class QLineEdit;
class QPushButton;

// The pane Go To acts on: a text (edit attached), a grid (pGrid), or
// nothing.
struct GoToLineTarget
{
    CRichEditCtrl edit;
    CMSHFlexGrid* pGrid = nullptr;
    bool bGridHasRows = false; // the results pane holds data rows for pGrid
    // The row has been fetched into the grid (a run may still fill it).
    std::function<bool(long)> isRowFetched;
    // Shows text in the window's position pane.
    std::function<void(const QString&)> showLineCol;
};

class CGoToLineDlg : public QDialog
{
public:
    using TargetFinder = std::function<GoToLineTarget()>;

    CGoToLineDlg(QWidget* pMainWnd, TargetFinder finder);

    // Shows the dialog centred over the main window, filled for the pane
    // that is active now.
    void ShowCentred();

    QLineEdit* LineEdit() const { return m_pLineEdit; }
    QPushButton* GoToButton() const { return m_pGoTo; }
    QPushButton* PreviousButton() const { return m_pPrevious; }
    QPushButton* CloseButton() const { return m_pClose; }

    // The box is filled for the active pane: what activation does.
    void OnActivate();
    void OnGoTo();
    void OnPrevious();

    QString m_strLine;
    unsigned char m_bPrevious = 0;
    unsigned char m_bStepMode = 0;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnLineNumberChange();
    void EnableControls(bool bEnable);
    // Puts text in the box, selected.
    void SetBoxText(const QString& text);
    // The wanted line fitted to 1..nLast, the box telling the user what
    // was done: the clamped number, or empty (step mode) when the line
    // was there.
    long FitLine(long nWanted, long nLast);
    void GoToTextLine(const GoToLineTarget& target, long nTyped);
    void GoToGridRow(const GoToLineTarget& target, long nTyped);

    TargetFinder m_finder;
    QLineEdit* m_pLineEdit = nullptr;
    QPushButton* m_pGoTo = nullptr;
    QPushButton* m_pPrevious = nullptr;
    QPushButton* m_pClose = nullptr;
};
