/*
 * Scales numbers, measures text and handles window state for the rest of the program. Both
 * TwipsToPixels forms go through MulDiv, so pixels are rounded to the nearest, not cut.
 * SaveRestoreFocus keeps its state in the caller's variables between the save and the restore, and
 * looks the main window up anew at each call.
 */
#include "common/WindowHelpers.h"

#include "common/ErrorText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QPaintDevice>
#include <QScreen>
#include <QStatusBar>

#include <climits>
#include <cstdlib>

namespace
{
const char* const kDataLinkDialogTitle = "Data Link Properties";

// Null while there is no application object or it has no main window yet; callers test for that.
QWidget* MainWindow()
{
    const CWinApp* app = AfxGetApp();
    return (app && app->m_pMainWnd) ? app->m_pMainWnd->GetSafeWidget() : nullptr;
}
} // namespace

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    const long long product = static_cast<long long>(number) * numerator;
    const long long magnitude = std::llabs(denominator);
    // Adding half the divisor to the magnitudes rounds halves away from zero, and the sign is put
    // back after: -5 * 1 / 2 gives (5 + 1) / 2 = 3, then -3.
    long long quotient = (std::llabs(product) + magnitude / 2) / magnitude;
    if ((product < 0) != (denominator < 0))
        quotient = -quotient;
    if (quotient > INT_MAX || quotient < INT_MIN)
        return -1;
    return static_cast<int>(quotient);
}

int GetStatusBarTextWidth(const CStatusBar* pBar, int nIndex, int& nID, unsigned& nStyle,
                          const QString& text)
{
    const QStatusBar* bar = pBar ? pBar->GetControl() : nullptr;
    const int width =
        QFontMetrics(bar ? bar->font() : QApplication::font()).horizontalAdvance(text);
    if (pBar)
    {
        int cxWidth = 0;
        pBar->GetPaneInfo(nIndex, nID, nStyle, cxWidth);
    }
    return width;
}

void TwipsToPixels(const QPaintDevice* pDC, QMargins& margins)
{
    if (!pDC)
        return;
    const int x = pDC->logicalDpiX();
    const int y = pDC->logicalDpiY();
    margins = QMargins(MulDiv(margins.left(), x, 1440), MulDiv(margins.top(), y, 1440),
                       MulDiv(margins.right(), x, 1440), MulDiv(margins.bottom(), y, 1440));
}

void TwipsToPixels(const QPaintDevice* pDC, QRect& rect)
{
    if (!pDC)
        return;
    const int x = pDC->logicalDpiX();
    const int y = pDC->logicalDpiY();
    const int left = MulDiv(rect.left(), x, 1440);
    const int top = MulDiv(rect.top(), y, 1440);
    // Edges are scaled, not the width, so rectangles that touch in twips still touch in pixels. At
    // 96 dpi, left 100 and width 100 give edges 7 and 13, a width of 6, where the width scaled
    // alone would give 7. QRect::right() is one less than left plus width, hence the sum.
    const int right = MulDiv(rect.left() + rect.width(), x, 1440);
    const int bottom = MulDiv(rect.top() + rect.height(), y, 1440);
    rect = QRect(left, top, right - left, bottom - top);
}

bool IsHighDpi()
{
    // Screens exist only under a QGuiApplication; with a plain core application, or none, the cast
    // gives null and the answer is false.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen && screen->logicalDotsPerInchX() > 96;
}

void SaveRestoreFocus(QWidget* pWnd, QPointer<QWidget>& focus, bool& bMainEnabled, bool bRestore)
{
    QWidget* main = MainWindow();
    if (!bRestore)
    {
        // Noted before pWnd is disabled, since Qt takes the focus away from a widget that is
        // disabled.
        focus = QApplication::focusWidget();
        bMainEnabled = main && main->isEnabled();
        if (pWnd)
            pWnd->setEnabled(false);
        return;
    }
    // Enabled ahead of setFocus, because a disabled widget cannot take the focus.
    if (pWnd)
        pWnd->setEnabled(pWnd == main ? bMainEnabled : true);
    if (focus)
        focus->setFocus();
    if (main)
        main->setEnabled(bMainEnabled);
}

HRESULT SetExplorerTheme(QWidget*, bool)
{
    return S_OK;
}

void EndDataLinkDialogAndReportError(QWidget* pWndA, QWidget* pWndB)
{
    QString text;
    try
    {
        // Read before any window is closed, so that the closing cannot change the error to be
        // reported.
        text = GetLastErrorText();
        if (text.isEmpty())
            text = QString::fromLatin1(kUnknownErrorText);
        for (QWidget* window : QApplication::topLevelWidgets())
        {
            if (window->windowTitle() != QLatin1String(kDataLinkDialogTitle))
                continue;
            // Only the first window of that title counts, as a window search finds one.
            QWidget* parent = window->parentWidget();
            if (parent && (parent == pWndA || parent == pWndB))
            {
                if (auto* dialog = qobject_cast<QDialog*>(window))
                    dialog->done(IDCANCEL);
                else
                    window->close();
            }
            break;
        }
    }
    catch (...)
    {
        // A failure after the text was read keeps that text; the general one stands in only when
        // none was obtained.
        if (text.isEmpty())
            text = QString::fromLatin1(kUnknownErrorText);
    }
    try
    {
        AfxMessageBox(text, MB_ICONERROR);
    }
    catch (...)
    {
        // The report is the last step; a failure to show it has nowhere to go.
    }
}

bool BringExcelCompatibilityCheckerToFront()
{
    return false;
}
