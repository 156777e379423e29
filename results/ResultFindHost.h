// CResultFindHost: what the results pane's find (ResultViewFind.cpp) needs
// of the program: the grid find settings that every query window shares and
// the Find in Grid dialog that sets them, and the program's one text find
// state and find dialog, which the SQL editors share too. The main window
// implements it as part of CResultViewProgramHost, so the results code
// reaches neither the dialogs nor the editor.
//
// UI thread only. The dialog verbs may run the event loop (the Find in Grid
// dialog is modal). Nothing here throws.
#pragma once

#include "common/TextFindSettings.h"

#include <QString>

#include <functional>

class QWidget;

// The grid search's text and options: the last OK of the Find in Grid
// dialog, or the stored ones until then.
struct GridFindSettings
{
    QString strFind;
    bool bMatchCase = false;
    bool bEntireCell = false;
    bool bByRows = true;
};

// A text search as the shared find state or the open find dialog holds it.
struct TextFindRequest
{
    QString strFind;
    bool bNext = true; // searching down
    bool bCase = false;
    bool bWord = false;
};

class CResultFindHost
{
public:
    virtual ~CResultFindHost() = default;

    virtual GridFindSettings GetGridFindSettings() const = 0;
    virtual void SetGridFindSettings(const GridFindSettings& settings) = 0;
    // Runs the modal Find in Grid dialog over pOwner; strCellText is the
    // current cell's text, proposed when Populate Find What is on. On
    // Find Next the dialog has stored its history and options, settings
    // holds its choice and the answer is true.
    virtual bool RunGridFindDialog(QWidget* pOwner, const QString& strCellText,
                                   GridFindSettings& settings) = 0;

    // The text find options and the last find text kept from the previous
    // run of the program.
    virtual TextFindSettings GetTextFindSettings() const = 0;
    // The process's text find state: the last search of any editor or pane.
    virtual TextFindRequest GetTextFindState() const = 0;
    virtual void SetTextFindState(const TextFindRequest& request) = 0;

    // The shared find dialog. A find-only dialog that pPane opened is
    // brought up again and the answer is true; any other open dialog is
    // closed and the answer is false.
    virtual bool ActivateTextFindDialog(QWidget* pPane) = 0;
    // Opens a find-only dialog over pPane proposing strFind; each Find
    // Next of it calls onFindNext with the dialog's text and options (the
    // dialog hidden first when Close Find Dialog is on, its history
    // updated after). False when no dialog was made.
    virtual bool CreateTextFindDialog(QWidget* pPane, const QString& strFind,
                                      std::function<void(const TextFindRequest&)> onFindNext) = 0;
    // Closes the shared find dialog, when one is open.
    virtual void CloseTextFindDialog() = 0;
    // The open dialog's text and options; false when none is open.
    // bFindOnly tells a Find dialog from a Replace dialog.
    virtual bool GetTextFindDialog(TextFindRequest& request, bool& bFindOnly) const = 0;
    // Sets a Find dialog's Up and Down buttons.
    virtual void SetTextFindDialogDirection(bool bDown) = 0;
};
