#include "dialogs/ConnectConnectionStringDlg.h"

#include "common/ComHelpers.h"
#include "common/CommandIds.h"
#include "common/ConnectionStrings.h"
#include "common/ErrorText.h"
#include "common/WindowHelpers.h"
#include "dialogs/OptionFields.h"
#include "platform/ado/Ado.h"
#include "platform/ado/DataLinks.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace
{
constexpr int IDC_CONNECTION_STRING = 1139;
constexpr int IDC_CHANGE = 1142;
constexpr int IDC_BUILD_SPLIT = 1180;

// Texts that mean the user cancelled the driver's own prompt.
bool IsCancelledPromptText(const QString& text)
{
    return text.contains(QStringLiteral("Operation was canceled.")) ||
           text.contains(QStringLiteral("Operation Canceled")) ||
           text.contains(QStringLiteral("[MySQL][ODBC 3.51 Driver]User cancelled."));
}

// The program's main window, which a leftover Data Link Properties may
// belong to; null without one.
QWidget* MainWindowWidget()
{
    const CWinApp* app = AfxGetApp();
    return (app && app->m_pMainWnd) ? app->m_pMainWnd->GetSafeWidget() : nullptr;
}

QString UnknownIfEmpty(QString text)
{
    return text.isEmpty() ? QStringLiteral("An unknown error has occurred.") : text;
}
} // namespace

CConnectConnectionStringDlg::CConnectConnectionStringDlg(QWidget* parent, BOOL bChangeMode,
                                                         ConnectFunction connectFunction,
                                                         CConnectionStringSources* pSources)
    : QDialog(parent), m_bChangeMode(bChangeMode), m_connect(std::move(connectFunction)),
      m_pSources(pSources)
{
    setWindowTitle(QStringLiteral("Connection String - Connect"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Connection &string:"), this);
    m_editConnectionString = new QPlainTextEdit(this);
    SetControlId(m_editConnectionString, IDC_CONNECTION_STRING);
    m_editConnectionString->installEventFilter(this);
    label->setBuddy(m_editConnectionString);

    // This platform always offers the split button; its click builds, its
    // arrow opens the drop-down of the other sources.
    m_btnBuild = new QToolButton(this);
    m_btnBuild->setText(QStringLiteral("&Build..."));
    m_btnBuild->setPopupMode(QToolButton::MenuButtonPopup);
    SetControlId(m_btnBuild, IDC_BUILD_SPLIT);
    m_menuBuild = new QMenu(m_btnBuild);
    m_btnBuild->setMenu(m_menuBuild);
    m_btnChange = new QPushButton(QStringLiteral("&Change..."), this);
    SetControlId(m_btnChange, IDC_CHANGE);
    auto* sourceButtons = new QHBoxLayout();
    sourceButtons->addWidget(m_btnBuild);
    sourceButtons->addWidget(m_btnChange);
    sourceButtons->addStretch();

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(label);
    layout->addWidget(m_editConnectionString);
    layout->addLayout(sourceButtons);
    layout->addWidget(line);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnBnClickedOk())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_btnBuild, &QToolButton::clicked, this, [this] { OnBuild(); });
    connect(m_btnChange, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(m_menuBuild, &QMenu::aboutToShow, this, [this] { OnBuildDropDown(); });
    connect(m_editConnectionString, &QPlainTextEdit::textChanged, this,
            [this] { OnEnChangeConnectionString(); });
    resize(520, 220);
}

CConnectConnectionStringDlg::~CConnectConnectionStringDlg()
{
    FreeUnusedComLibraries();
}

QWidget* CConnectConnectionStringDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

int CConnectConnectionStringDlg::DoModal()
{
    OnInitDialog();
    return RunValidatedModal(*this, QStringLiteral("CConnectConnectionStringDlg"), m_bDone,
                             [this] { return OnBnClickedOk(); });
}

void CConnectConnectionStringDlg::OnInitDialog()
{
    DoDataExchange(false);
    if (m_bChangeMode)
        setWindowTitle(QStringLiteral("Change Connection - Connection String"));
    DoDataExchange(true);
    Trim();
    m_strGivenText = m_strConnectionString;
    m_strLoadedText.clear();
    UpdateChangeButton();
}

void CConnectConnectionStringDlg::DoDataExchange(bool bSave)
{
    if (bSave)
        m_strConnectionString = m_editConnectionString->toPlainText();
    else
    {
        const QSignalBlocker quiet(m_editConnectionString);
        m_editConnectionString->setPlainText(m_strConnectionString);
    }
}

void CConnectConnectionStringDlg::Trim()
{
    m_strConnectionString = m_strConnectionString.trimmed();
}

void CConnectConnectionStringDlg::UpdateChangeButton()
{
    m_btnChange->setEnabled(!m_strConnectionString.isEmpty());
}

void CConnectConnectionStringDlg::SelectAllText()
{
    m_editConnectionString->selectAll();
    m_editConnectionString->ensureCursorVisible();
    m_editConnectionString->setFocus();
}

void CConnectConnectionStringDlg::Busy(bool bRestore)
{
    SaveRestoreFocus(this, m_focus, m_bMainEnabled, bRestore);
}

bool CConnectConnectionStringDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editConnectionString && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_A && mods == Qt::ControlModifier)
        {
            m_editConnectionString->selectAll();
            m_editConnectionString->ensureCursorVisible();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QMenu* CConnectConnectionStringDlg::DropDownMenu()
{
    OnBuildDropDown();
    return m_menuBuild;
}

void CConnectConnectionStringDlg::OnBuildDropDown()
{
    m_menuBuild->clear();
    auto addItem = [this](QMenu* menu, UINT nID, const QString& text, std::function<void()> handler)
    {
        QAction* item = menu->addAction(text);
        CCommandManager::SetCommandId(item, nID);
        if (handler)
            connect(item, &QAction::triggered, this, std::move(handler));
        return item;
    };
    addItem(m_menuBuild, res::ID_NEW_QUERY_DATALINK, QStringLiteral("Data Link &Properties..."),
            [this] { OnBuild(); });
    addItem(m_menuBuild, res::ID_NEW_QUERY_DATALINK_FILE, QStringLiteral("From Data Link Fil&e..."),
            [this] { OnFromDataLinkFile(); });
    if (m_pSources && m_pSources->IsOdbcProviderAvailable())
    {
        m_menuBuild->addSeparator();
        addItem(m_menuBuild, res::ID_NEW_QUERY_ODBC, QStringLiteral("&ODBC Data Sources..."),
                [this] { OnOdbcDataSources(); });
        QMenu* drivers = m_menuBuild->addMenu(QStringLiteral("ODBC \"DSN-&less\" Logins"));
        const std::map<int, QString> items = m_pSources->GetOdbcDriverItems();
        if (items.empty())
            addItem(drivers, res::ID_DSNLESS_EMPTY, QStringLiteral("(Empty)"), {})
                ->setEnabled(false);
        for (const auto& [nID, text] : items)
            addItem(drivers, static_cast<UINT>(nID), text,
                    [this, nID] { OnOdbcDriver(static_cast<UINT>(nID)); });
    }
    m_menuBuild->addSeparator();
    QMenu* tools = m_menuBuild->addMenu(QStringLiteral("&Tools"));
    // The dialog does not handle the tools; the program does.
    for (const auto& [nID, text] :
         {std::pair<UINT, QString>{res::ID_TOOL_ODBC_ADMINISTRATOR,
                                   QStringLiteral("ODBC Data Source &Administrator")},
          std::pair<UINT, QString>{res::ID_TOOL_SERVICES, QStringLiteral("S&ervices")}})
        addItem(tools, nID, text,
                [this, nID = nID]
                {
                    if (m_pSources)
                        m_pSources->RouteCommand(nID);
                });
}

void CConnectConnectionStringDlg::OnEnChangeConnectionString()
{
    DoDataExchange(true);
    Trim();
    UpdateChangeButton();
}

void CConnectConnectionStringDlg::OnBuild()
{
    // Data Link Properties always starts from scratch; the typed text is
    // replaced only when the user confirms.
    BuildConnectionString(true, false, false);
}

void CConnectConnectionStringDlg::OnChange()
{
    DoDataExchange(true);
    if (IsDsnLessOdbcConnectionString(m_strConnectionString))
    {
        if (m_pSources)
        {
            QString adjusted = m_strConnectionString;
            if (m_pSources->AdjustDb2ConnectionString(adjusted))
                m_strConnectionString = adjusted;
        }
        BuildConnectionString(false, true, false);
    }
    else
        BuildConnectionString(false, false, true);
}

void CConnectConnectionStringDlg::OnOdbcDataSources()
{
    m_strConnectionString =
        QStringLiteral("Provider=MSDASQL") + QStringLiteral(";Persist Security Info=False");
    BuildConnectionString(false, true, false);
}

void CConnectConnectionStringDlg::OnOdbcDriver(UINT nID)
{
    if (!m_pSources)
        return;
    m_strConnectionString = m_pSources->GetOdbcDriverConnectionString(nID);
    BuildConnectionString(false, true, false);
}

void CConnectConnectionStringDlg::OnFromDataLinkFile()
{
    if (!m_pSources)
        return;
    CWaitCursor wait;
    QString failure;
    try
    {
        Busy(false);
        QString path;
        try
        {
            path = m_pSources->ChooseDataLinkFile().trimmed();
        }
        catch (...)
        {
            Busy(true);
            throw;
        }
        Busy(true);
        if (!path.isEmpty())
        {
            QString loaded;
            const HRESULT hr = m_pSources->LoadDataLinkFile(path, loaded);
            if (FAILED(hr))
                _com_issue_errorex(hr);
            m_strConnectionString = loaded;
            if (!m_strConnectionString.isEmpty())
            {
                m_strLoadedText = loaded.trimmed();
                DoDataExchange(false);
                SelectAllText();
                UpdateChangeButton();
            }
        }
    }
    catch (const _com_error& e)
    {
        failure = UnknownIfEmpty(GetComErrorText(e));
    }
    catch (const std::exception& e)
    {
        failure = UnknownIfEmpty(QString::fromUtf8(e.what()));
    }
    catch (...)
    {
        failure = UnknownIfEmpty(GetLastErrorText());
    }
    if (!failure.isEmpty())
        AfxMessageBox(failure, MB_ICONERROR);
    FreeUnusedComLibraries();
}

void CConnectConnectionStringDlg::BuildConnectionString(bool bNew, bool bDirect, bool bReadFirst)
{
    CWaitCursor wait;
    if (bReadFirst)
        DoDataExchange(true);
    Trim();
    Busy(false);
    QString error;
    m_strConnectionString = OpenConnection(bNew, bDirect, error);
    Busy(true);
    if (!m_strConnectionString.isEmpty())
    {
        DoDataExchange(false);
        SelectAllText();
    }
    else if (!error.isEmpty() && !(bDirect && IsCancelledPromptText(error)))
        AfxMessageBox(error, MB_ICONERROR);
    // After a cancel or a failure the member holds the edit's text again.
    DoDataExchange(true);
    Trim();
    UpdateChangeButton();
    FreeUnusedComLibraries();
}

QString CConnectConnectionStringDlg::OpenConnection(bool bNew, bool bDirect, QString& error)
{
    QString result;
    error.clear();
    ADODB::ConnectionPtr connection;
    try
    {
        if (bNew || m_strConnectionString.isEmpty())
            result = PromptNewConnectionString();
        else if (bDirect)
        {
            connection = std::make_shared<ADODB::Connection>();
            if (const ADODB::PropertiesPtr properties = connection->Properties())
            {
                // A provider without the property prompts as it would anyway.
                if (const ADODB::PropertyPtr prompt = properties->Item(QStringLiteral("Prompt")))
                    prompt->PutValue(_variant_t(static_cast<long>(ADODB::adPromptAlways)));
            }
            connection->Open(m_strConnectionString, QString(), QString(), -1);
            CacheAdoVersion(connection->Version());
            result = connection->ConnectionString();
            QString extended;
            if (const ADODB::PropertiesPtr properties = connection->Properties())
                if (const ADODB::PropertyPtr item =
                        properties->Item(QStringLiteral("Extended Properties")))
                    extended = VariantToText(item->Value());
            AppendExtendedProperties(result, extended);
        }
        else
        {
            QString edited = m_strConnectionString;
            ADODB::DataLinks locator;
            HRESULT hr = S_FALSE;
            try
            {
                hr = locator.PromptEdit(this, edited);
            }
            catch (const _com_error&)
            {
                throw;
            }
            catch (...)
            {
                EndDataLinkDialogAndReportError(this, MainWindowWidget());
            }
            if (FAILED(hr))
                _com_issue_errorex(hr);
            if (hr == S_OK)
            {
                CacheAdoVersion(ADODB::Connection().Version());
                result = edited;
            }
        }
    }
    catch (const _com_error& e)
    {
        error = UnknownIfEmpty(GetComErrorText(e));
    }
    catch (...)
    {
        error = UnknownIfEmpty(GetLastErrorText());
    }
    if (connection)
    {
        try
        {
            connection->Close();
        }
        catch (...)
        {
            // Only the completed string was wanted; a failing close loses nothing.
        }
    }
    return result;
}

QString CConnectConnectionStringDlg::PromptNewConnectionString()
{
    ADODB::DataLinks locator;
    QString composed;
    HRESULT hr = S_FALSE;
    try
    {
        hr = locator.PromptNew(this, composed);
    }
    catch (const _com_error&)
    {
        throw;
    }
    catch (...)
    {
        EndDataLinkDialogAndReportError(this, MainWindowWidget());
    }
    if (FAILED(hr))
        _com_issue_errorex(hr);
    if (hr != S_OK)
        return QString();
    CacheAdoVersion(ADODB::Connection().Version());
    return composed;
}

void CConnectConnectionStringDlg::CacheAdoVersion(const QString& version)
{
    try
    {
        if (m_pSources && m_pSources->GetAdoVersion().isEmpty())
            m_pSources->SetAdoVersion(version);
    }
    catch (...)
    {
        // The version is only shown; a failure to learn it changes nothing else.
    }
}

BOOL CConnectConnectionStringDlg::OnBnClickedOk()
{
    CWaitCursor wait;
    DoDataExchange(true);
    Trim();
    if (m_strConnectionString.isEmpty())
    {
        AfxMessageBox(QStringLiteral("Connection string is a required field."), MB_ICONINFORMATION);
        SelectAllText();
        return FALSE;
    }
    bool bDone = !m_connect;
    if (m_connect)
    {
        Busy(false);
        try
        {
            const bool typed =
                m_strConnectionString != m_strGivenText && m_strConnectionString != m_strLoadedText;
            bDone = m_connect(m_strConnectionString, typed);
        }
        catch (...)
        {
            Busy(true);
            throw;
        }
        Busy(true);
    }
    if (bDone)
    {
        m_bDone = TRUE;
        return TRUE;
    }
    SelectAllText();
    return FALSE;
}
