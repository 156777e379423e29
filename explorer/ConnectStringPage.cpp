/*
 * Builds a read-only text box when the page's window is created and copies m_strConnectionString
 * into it on each activation, so a string assigned later appears the next time the page is
 * activated.
 */
#include "explorer/ConnectStringPage.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

CConnectStringPage::CConnectStringPage() : CPropertyPage(QStringLiteral("Connection String")) {}

void CConnectStringPage::CreateControls(QWidget* pWnd)
{
    auto* layout = new QVBoxLayout(pWnd);
    m_wndEdit = new QPlainTextEdit(pWnd);
    m_wndEdit->setObjectName(QStringLiteral("1016"));
    m_wndEdit->setReadOnly(true);
    m_wndEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_wndEdit);
}

BOOL CConnectStringPage::OnSetActive()
{
    if (m_wndEdit)
        m_wndEdit->setPlainText(m_strConnectionString);
    return TRUE;
}
