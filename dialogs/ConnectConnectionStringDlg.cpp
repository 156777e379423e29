#include "dialogs/ConnectConnectionStringDlg.h"

#include "app/MainApp.h"
#include "app/MainFrame.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ado/Connection.h"
#include "platform/ui/MessageBox.h"
#include "querywindow/ChildFrame.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <optional>

namespace
{
// Clears the typed-string flag when a connect attempt ends, however it ends.
class TypedStringScope
{
public:
    TypedStringScope()
    {
        if (CMainApp* app = GetMainApp())
            app->m_bConnectionStringAsTyped = true;
    }
    ~TypedStringScope()
    {
        if (CMainApp* app = GetMainApp())
            app->m_bConnectionStringAsTyped = false;
    }
    TypedStringScope(const TypedStringScope&) = delete;
    TypedStringScope& operator=(const TypedStringScope&) = delete;
};
} // namespace

CConnectConnectionStringDlg::CConnectConnectionStringDlg(QWidget* parent,
                                                         const QString& connectionString,
                                                         BOOL bChangeMode, CChildFrame* window)
    : QDialog(parent), m_strConnectionString(connectionString), m_bChangeMode(bChangeMode),
      m_pWindow(window)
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

    if (!m_bChangeMode || !m_pWindow)
    {
        CMainApp* app = GetMainApp();
        CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
        if (frame)
        {
            TypedStringScope typed;
            m_pNewFrame = frame->CreateQueryWindow(text);
        }
        m_bDone = TRUE;
        return TRUE;
    }

    {
        TypedStringScope typed;
        m_pWindow->Connect(std::optional<QString>(text), std::nullopt, FALSE, FALSE, FALSE);
    }
    if (m_pWindow->m_pConnection && m_pWindow->m_pConnection->State() == ADODB::adStateOpen)
    {
        m_bDone = TRUE;
        return TRUE;
    }
    m_editConnectionString->setFocus();
    m_editConnectionString->selectAll();
    return FALSE;
}
