// The one seam every modal interaction passes through: message boxes, task
// dialogs, file, folder, font and print dialogs, and the program's own
// dialogs. In normal use a request is shown for real; tests install an
// answerer that replies with a scripted button id instead, so a window test
// never blocks. A request shown for real gives activation back, when it
// closes, to the window and pane the user was in (ActivationKeeper). UI
// thread only.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QObject;
class QWidget;

namespace ui
{

struct ModalRequest
{
    QString kind; // "MessageBox", "TaskDialog", "FontDialog", "FileDialog", or a dialog class name
    QString text; // the prompt, main instruction or title the user would read
    QString caption;           // the window caption
    unsigned type = 0;         // message boxes: the MB_* button and icon bits as finally shown
    QObject* dialog = nullptr; // the dialog object, when there is one, so an answer can fill it
};

using ModalAnswerer = std::function<int(const ModalRequest&)>;

// Installs the answerer; an empty one restores real dialogs. Returns the previous one.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);
bool HasModalAnswerer();

// Where the user is: the widget with the focus, the MDI child window it
// belongs to (or the one its top-level window holds active) and that
// top-level window, taken when made. Restore() (at the latest the
// destructor) gives activation back to them once whatever came up in
// between (a dialog, a sheet, a progress window) has gone: the child is made
// the active one again and the widget gets the focus, so the window manager's
// activation of the main window when a dialog closes lands there rather than
// in another child. What no longer exists, is hidden or disabled is left out.
// A child made while the keeper lived that is the current one when it
// restores (a dialog that opens a window) keeps the activation: the user
// goes on in the new window; one made and closed again changes nothing.
class ActivationKeeper
{
public:
    ActivationKeeper();
    ~ActivationKeeper();
    ActivationKeeper(const ActivationKeeper&) = delete;
    ActivationKeeper& operator=(const ActivationKeeper&) = delete;

    void Restore();

private:
    QPointer<QWidget> m_pFocus;
    QPointer<QMdiSubWindow> m_pSubWindow;
    QPointer<QWidget> m_pWindow;
    // The top-level window's window area, also when it holds no child yet.
    QPointer<QMdiArea> m_pArea;
    // The children of the window area when the keeper was made.
    QList<QPointer<QMdiSubWindow>> m_existing;
    bool m_bRestored = false;
};

// Runs a modal request: asks the answerer when one is installed, else calls showForReal.
int RunModal(const ModalRequest& request, const std::function<int()>& showForReal);

// Runs a dialog as a request of kind, text as the prompt and the dialog's
// title as the caption: shown for real, IDOK when accepted, else IDCANCEL.
int RunDialogModal(QDialog& dialog, const QString& kind, const QString& text);

} // namespace ui
