// CImportFromV5Dlg: the "Import OVADO 5.0 Settings" dialog, offered at
// start-up when only the version-5 settings exist. Only the shape its
// callers use exists so far; DoModal imports nothing and answers IDCANCEL,
// so the version-5 settings stay where they are.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>

class QWidget;

class CImportFromV5Dlg
{
public:
    explicit CImportFromV5Dlg(QWidget* parent);

    int DoModal();

    BOOL m_bAtStartup = FALSE;
    int m_bSaveCurrentSettings = 0;
    QString m_strSettingsFile;

private:
    QWidget* m_pParent = nullptr;
};
