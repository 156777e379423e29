#include "platform/ui/Modal.h"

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

bool HasModalAnswerer() { return static_cast<bool>(Answerer()); }

int RunModal(const ModalRequest& request, const std::function<int()>& showForReal)
{
    if (Answerer())
        return Answerer()(request);
    return showForReal();
}

} // namespace ui
