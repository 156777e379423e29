// The pictures of the program's commands in menus and on toolbars. A
// command that has one is known by a freedesktop icon name: the desktop's
// icon theme draws it when the theme has that name, else the copy compiled
// into the program (resources/icons, SVG) does. Qt greys an icon itself
// for a disabled item, so one icon serves every state.
//
// UI thread only; never throws.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QIcon>
#include <QString>

// The icon name of command nID; empty for a command without a picture.
QString CommandIconName(UINT nID);
// The icon of command nID; a null icon for a command without a picture.
QIcon CommandIcon(UINT nID);
