/*
 * Sets the icon size once, at construction; other behaviour comes from CToolBar.
 */
#include "querywindow/WrappingToolBar.h"

CWrappingToolBar::CWrappingToolBar()
{
    setIconSize(QSize(17, 19));
}

CWrappingToolBar::~CWrappingToolBar() = default;
