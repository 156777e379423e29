// The catalog selector from the keyboard: Alt+D gives it the focus; in the
// closed selector a letter or digit selects the next database that starts
// with it (Shift+comma the next "<Refresh>" or "<Unknown>") and switches to
// it at once, F4 opens the list, and every other key gives the focus back to
// the pane the user works in before the window's own keys see it, so F5 and
// the other accelerators run from the selector as from that pane. Tab, Esc
// and Ctrl+Break end there, with the current database selected again. The
// keys that move in the list (arrows, page keys, Home, End, Enter) stay the
// selector's own. UI thread only.
#include "querywindow/ChildFrame.h"

#include "common/ImageComboBoxEx.h"
#include "results/ResultView.h"

#include <QKeyEvent>

namespace
{
// The keys the selector itself answers: moving in its list and choosing.
bool IsListKey(int nKey)
{
    switch (nKey)
    {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return true;
    default:
        return false;
    }
}

// The character a key selects by: its letter or digit, and "<" for
// Shift+comma, so the "<Refresh>" and "<Unknown>" items are reachable; empty
// for any other key.
QString SearchCharacter(int nKey, bool bShift)
{
    if ((nKey >= Qt::Key_A && nKey <= Qt::Key_Z) || (nKey >= Qt::Key_0 && nKey <= Qt::Key_9))
        return QString(QChar(nKey));
    if (nKey == Qt::Key_Less || (nKey == Qt::Key_Comma && bShift))
        return QStringLiteral("<");
    return QString();
}
} // namespace

void CChildFrame::OnFocusCatalogCombo()
{
    m_wndCatalogCombo.setFocus(Qt::ShortcutFocusReason);
}

CatalogKey CChildFrame::OnCatalogComboKey(const QKeyEvent& key)
{
    const int nKey = key.key();
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    // Alt keys are the window's accelerators (Alt+D, Alt+X) or the
    // selector's Alt+Down, untouched.
    if (modifiers & Qt::AltModifier)
        return CatalogKey::Own;
    const bool bCtrl = modifiers & Qt::ControlModifier;
    if (!bCtrl && IsListKey(nKey))
        return CatalogKey::Own;
    if (!bCtrl && nKey == Qt::Key_F4)
        return CatalogKey::DropDown;
    const QString character =
        bCtrl ? QString() : SearchCharacter(nKey, modifiers & Qt::ShiftModifier);
    if (!character.isEmpty() && FindNextComboBoxExItem(m_wndCatalogCombo, character) >= 0)
        return CatalogKey::Switch;

    if (GetActiveView())
    {
        // F5 runs the editor's text, not the output's.
        if (GetActiveView() == m_pResultView)
        {
            if (nKey == Qt::Key_F5)
                ActivateEditorPane();
            else
                RepaintOutput();
        }
        if (CView* view = GetActiveView(); view && view->GetSafeWidget())
            view->GetSafeWidget()->setFocus(Qt::OtherFocusReason);
    }
    const bool bBreak = bCtrl && (nKey == Qt::Key_Pause || nKey == Qt::Key_Cancel);
    if (nKey == Qt::Key_Tab || nKey == Qt::Key_Backtab || nKey == Qt::Key_Escape || bBreak)
    {
        SelectCurrentCatalogItem();
        return CatalogKey::Consumed;
    }
    return CatalogKey::PassedOn;
}
