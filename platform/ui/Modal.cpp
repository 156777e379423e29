#include "platform/ui/Modal.h"

#include "platform/ui/MessageBox.h"

#include <QDialog>

namespace ui
{
namespace
{
ModalAnswerer& Answerer()
{
    static ModalAnswerer answerer;
    return answerer;
}
} // namespace

ModalAnswerer SetModalAnswerer(ModalAnswerer answerer)
{
    ModalAnswerer previous = std::move(Answerer());
    Answerer() = std::move(answerer);
    return previous;
}

bool HasModalAnswerer()
{
    return static_cast<bool>(Answerer());
}

int RunModal(const ModalRequest& request, const std::function<int()>& showForReal)
{
    if (Answerer())
        return Answerer()(request);
    return showForReal();
}

int RunDialogModal(QDialog& dialog, const QString& kind, const QString& text)
{
    ModalRequest request;
    request.kind = kind;
    request.text = text;
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    return RunModal(request,
                    [&dialog] { return dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL; });
}

} // namespace ui
