// Window helpers shared by the program and its components: the width of a
// status-bar text, twips to device pixels, the screen's resolution, focus and
// enabled state around long operations, the list and tree look, and the two
// helpers that deal with dialogs of other programs.
//
// UI thread only. None keeps state. SetExplorerTheme,
// EndDataLinkDialogAndReportError and BringExcelCompatibilityCheckerToFront
// never throw; GetStatusBarTextWidth passes on the bar's std::out_of_range for
// a pane index outside its panes.
#pragma once

#include "platform/com/Com.h"

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QString>

class CStatusBar;
class QPaintDevice;
class QWidget;

// number * numerator / denominator in 64 bits, rounded half away from zero;
// -1 when the denominator is 0 or the result does not fit an int.
int MulDiv(int number, int numerator, int denominator);

// The width in pixels of text in the bar's font (the application's font when
// the bar has no window), and the pane's id and style for the caller to pass
// back to SetPaneInfo with the new width.
int GetStatusBarTextWidth(const CStatusBar* pBar, int nIndex, int& nID, unsigned& nStyle,
                          const QString& text);

// Converts from twips (1440 per inch) to the device's pixels in place: left
// and right with its horizontal resolution, top and bottom with its vertical
// one. The margins form converts four independent values; the rectangle form
// converts its edges, the right and bottom ones taken as exclusive as on
// Windows. A null device leaves the values alone.
void TwipsToPixels(const QPaintDevice* pDC, QMargins& margins);
void TwipsToPixels(const QPaintDevice* pDC, QRect& rect);

// True when the screen has more than 96 logical pixels per inch horizontally;
// false without a screen. With the platform's own scaling of high-resolution
// screens, sizes in logical pixels stay right and this answers false.
bool IsHighDpi();

// Long operations that pump messages wrap themselves in a save and a restore
// with the same focus and enabled variables.
// Save (bRestore false): remembers the focused widget and whether the main
// window is enabled, and disables pWnd when given.
// Restore: enables pWnd again (the main window itself gets its remembered
// state), gives the focus back to the remembered widget if it still exists,
// and sets the main window's enabled state back.
void SaveRestoreFocus(QWidget* pWnd, QPointer<QWidget>& focus, bool& bMainEnabled, bool bRestore);

// The Windows program gave list and tree controls the "explorer" visual
// theme. Qt's styles draw item views in one look of their own, so nothing
// changes here; the answer is the theme call's success, S_OK (0), which is
// also the answer for a null window.
HRESULT SetExplorerTheme(QWidget* pWnd, bool bOn);

// After opening a connection through the Data Link Properties dialog failed:
// ends that dialog (a top-level window titled "Data Link Properties" whose
// parent is one of the two windows) with IDCANCEL, and shows the calling
// thread's last error text (or "An unknown error has occurred.") in a message
// box with the error icon.
void EndDataLinkDialogAndReportError(QWidget* pWndA, QWidget* pWndB);

// Excel's Compatibility Checker is a window of Excel on Windows; Excel does
// not run on this platform, so there is never such a window: false.
bool BringExcelCompatibilityCheckerToFront();
