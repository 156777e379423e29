// The one seam every modal interaction passes through: message boxes, task
// dialogs, file, folder, font and print dialogs, and the program's own
// dialogs. In normal use a request is shown for real; tests install an
// answerer that replies with a scripted button id instead, so a window test
// never blocks. UI thread only.
#pragma once

#include <QString>
#include <functional>

class QDialog;
class QObject;

namespace ui
{

struct ModalRequest
{
    QString kind;      // "MessageBox", "TaskDialog", "FontDialog", "FileDialog", or a dialog class name
    QString text;      // the prompt, main instruction or title the user would read
    QString caption;   // the window caption
    unsigned type = 0; // message boxes: the MB_* button and icon bits as finally shown
    QObject* dialog = nullptr; // the dialog object, when there is one, so an answer can fill it
};

using ModalAnswerer = std::function<int(const ModalRequest&)>;

// Installs the answerer; an empty one restores real dialogs. Returns the previous one.
ModalAnswerer SetModalAnswerer(ModalAnswerer answerer);
bool HasModalAnswerer();

// Runs a modal request: asks the answerer when one is installed, else calls showForReal.
int RunModal(const ModalRequest& request, const std::function<int()>& showForReal);

// Runs a dialog as a request of kind, text as the prompt and the dialog's
// title as the caption: shown for real, IDOK when accepted, else IDCANCEL.
int RunDialogModal(QDialog& dialog, const QString& kind, const QString& text);

} // namespace ui
