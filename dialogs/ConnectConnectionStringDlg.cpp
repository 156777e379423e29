#include "dialogs/ConnectConnectionStringDlg.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WinApp.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <utility>

CConnectConnectionStringDlg::CConnectConnectionStringDlg(QWidget* parent,
                                                         const QString& connectionString,
                                                         ConnectFunction connectFunction)
    : QDialog(parent), m_strConnectionString(connectionString),
      m_connect(std::move(connectFunction))
{
    setWindowTitle(QStringLiteral("Connection String - Connect"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("&Connection string:"), this);
    m_editConnectionString = new QPlainTextEdit(this);
    m_editConnectionString->setPlainText(connectionString);
    label->setBuddy(m_editConnectionString);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(label);
    layout->addWidget(m_editConnectionString);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(520, 200);
}

int CConnectConnectionStringDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CConnectConnectionStringDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CConnectConnectionStringDlg::OnOK()
{
    const QString text = m_editConnectionString->toPlainText().trimmed();
    if (text.isEmpty())
    {
        AfxMessageBox(QStringLiteral("Connection string is a required field."), MB_ICONEXCLAMATION);
        m_editConnectionString->setFocus();
        return FALSE;
    }
    m_strConnectionString = text;
    if (!m_connect || m_connect(text))
    {
        m_bDone = TRUE;
        return TRUE;
    }
    m_editConnectionString->setFocus();
    m_editConnectionString->selectAll();
    return FALSE;
}
