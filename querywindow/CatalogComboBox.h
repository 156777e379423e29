// CCatalogComboBox: the catalog (database) selector of a query window, an
// extended combo box with images that sits in a band of the window's
// re-bar with control id 1130. Filling it and switching the database come
// with the catalog code; until a connection has given a database list, its
// owner is null. UI thread only.
#pragma once

#include "common/ImageComboBoxEx.h"

class CChildFrame;

class CCatalogComboBox : public CImageComboBoxEx
{
public:
    CCatalogComboBox() : CImageComboBoxEx(nullptr) {}
    ~CCatalogComboBox() override;

    CChildFrame* m_pOwner = nullptr;
};
