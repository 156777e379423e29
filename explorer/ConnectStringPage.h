// CConnectStringPage: the "Connection String" page of the schema properties
// sheet, added for the root node only: the window's connection string, with
// the value of every credential emptied, in a read-only box whose text can
// be scrolled, selected and copied. The text is set each time the page
// comes to the front. UI thread only; nothing here throws.
#pragma once

#include "platform/ui/PropertySheet.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

class CConnectStringPage : public CPropertyPage
{
public:
    CConnectStringPage();

    // Set by the sheet: the masked connection string.
    QString m_strConnectionString;
    // The box while the page's window exists, else null.
    QPlainTextEdit* GetEdit() const { return m_wndEdit; }

protected:
    void CreateControls(QWidget* pWnd) override;
    BOOL OnSetActive() override;

private:
    QPointer<QPlainTextEdit> m_wndEdit;
};
