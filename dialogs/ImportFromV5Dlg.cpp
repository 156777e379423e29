#include "dialogs/ImportFromV5Dlg.h"

#include "platform/ui/MessageBox.h"

CImportFromV5Dlg::CImportFromV5Dlg(QWidget* parent) : m_pParent(parent) {}

int CImportFromV5Dlg::DoModal() { return IDCANCEL; }
