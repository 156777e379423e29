#include "querywindow/CatalogComboBox.h"

CCatalogComboBox::~CCatalogComboBox() = default;
