// Files dragged from the desktop onto a window, in place of DragAcceptFiles
// and WM_DROPFILES: a window registered here accepts drags that carry local
// files and, once the drop is over, hands their paths to its handler in the
// order of the drag. Other drags (text, a drag within the window) are left
// to the window as before. Scroll areas (text panes, trees, grids) are
// registered with their viewport, where drops land. UI thread only.
#pragma once

#include <QStringList>

#include <functional>

class QWidget;

namespace ui
{

using DropFilesHandler = std::function<void(const QStringList& files)>;

// Registers window for file drops. The handler runs from the event loop
// after the drop has ended, as the posted drop message would, so it may show
// dialogs; it is not called once the window is gone.
void DragAcceptFiles(QWidget* window, DropFilesHandler handler);

} // namespace ui
