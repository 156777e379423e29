#include "dialogs/CurrentConnectionOptionsDlg.h"

#include "common/ErrorText.h"
#include "dialogs/OptionFields.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ValidatedModal.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <utility>

namespace
{
constexpr int IDC_RESET_ALL = 3;
constexpr int IDC_USE_QUOTED_IDENTIFIERS = 1013;
constexpr int IDC_QUERY_TIMEOUT = 1029;
constexpr int IDC_CACHE_SIZE = 1030;
constexpr int IDC_PRIORITY = 1031;
constexpr int IDC_STOP_ON_BATCH_FAILURE = 1032;
constexpr int IDC_BATCH_SEPARATOR = 1034;

constexpr int kMaxNumberChars = 10;
constexpr int kMaxSeparatorChars = 8;

// The priorities in the order of the list, with their thread priority values.
const std::pair<const char*, int> kPriorities[] = {{"Time critical", 15}, {"Highest", 2},
                                                   {"Above Normal", 1},   {"Normal", 0},
                                                   {"Below Normal", -1},  {"Lowest", -2}};
const QString kNormal = QStringLiteral("Normal");
} // namespace

CCurrentConnectionOptionsDlg::CCurrentConnectionOptionsDlg(
    QWidget* parent, CConnectionOptionsHost& host, const CurrentConnectionSettings& settings)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(QStringLiteral("Current Connection Options"));
    auto* layout = new QVBoxLayout(this);
    auto* dataSource = new QGroupBox(QStringLiteral("Data Source"), this);
    auto* grid = new QGridLayout(dataSource);
    int nRow = 0;
    auto addEdit = [this, grid, &nRow](const QString& label, int nID, int nMaxChars, bool bDigits)
    {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(nMaxChars);
        if (bDigits)
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        SetControlId(edit, nID);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(edit);
        grid->addWidget(caption, nRow, 0);
        grid->addWidget(edit, nRow, 1);
        ++nRow;
    };
    auto addCheck = [this, grid, &nRow](const QString& text, int nID)
    {
        auto* check = new QCheckBox(text, this);
        SetControlId(check, nID);
        grid->addWidget(check, nRow++, 0, 1, 2);
    };
    addEdit(QStringLiteral("Query &Time-out (secs)*:"), IDC_QUERY_TIMEOUT, kMaxNumberChars, true);
    addEdit(QStringLiteral("&Cache size:"), IDC_CACHE_SIZE, kMaxNumberChars, true);
    addEdit(QStringLiteral("&Query batch separator:"), IDC_BATCH_SEPARATOR, kMaxSeparatorChars,
            false);
    addCheck(QStringLiteral("&When a query batch fails do not execute subsequent query batches"),
             IDC_STOP_ON_BATCH_FAILURE);
    addCheck(QStringLiteral("&Use quoted identifiers"), IDC_USE_QUOTED_IDENTIFIERS);
    layout->addWidget(dataSource);

    auto* other = new QGroupBox(QStringLiteral("Other"), this);
    auto* otherGrid = new QGridLayout(other);
    m_cboPriority = new QComboBox(this);
    SetControlId(m_cboPriority, IDC_PRIORITY);
    auto* priorityLabel = new QLabel(QStringLiteral("Query execution thread &priority:"), this);
    priorityLabel->setBuddy(m_cboPriority);
    otherGrid->addWidget(priorityLabel, 0, 0);
    otherGrid->addWidget(m_cboPriority, 0, 1);
    layout->addWidget(other);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* resetAll =
        buttons->addButton(QStringLiteral("&Reset All"), QDialogButtonBox::ResetRole);
    SetControlId(resetAll, IDC_RESET_ALL);
    layout->addWidget(new QLabel(QStringLiteral("*A value of 0 means \"transfinite\"."), this));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this,
            [this]
            {
                if (OnOK())
                    accept();
            });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(resetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
    connect(m_cboPriority, &QComboBox::activated, this, [this] { OnPriorityChosen(); });
    OnInitDialog(settings);
}

QWidget* CCurrentConnectionOptionsDlg::Control(int nID) const
{
    return FindControl(*this, nID);
}

int CCurrentConnectionOptionsDlg::PriorityOfText(const QString& text)
{
    for (const auto& [name, nValue] : kPriorities)
    {
        if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return nValue;
    }
    return 0;
}

void CCurrentConnectionOptionsDlg::OnInitDialog(const CurrentConnectionSettings& settings)
{
    m_bCacheSizeFixed = settings.bCacheSizeFixed;
    m_bTSqlFamily = settings.bTSqlFamily;
    m_strQueryTimeout = QString::number(settings.nCommandTimeout);
    m_strCacheSize = QString::number(settings.nCacheSize < 1 ? 100 : settings.nCacheSize);
    Control(IDC_CACHE_SIZE)->setEnabled(!m_bCacheSizeFixed);
    m_strBatchSeparator = settings.strBatchSeparator;
    m_bStopOnBatchFailure = settings.bStopOnFailedBatch;
    if (!settings.strLiteralQuote.isEmpty())
    {
        m_bUseQuotedIdentifiers = settings.bUseQuotedIdentifiers;
        m_bQuotedIdentifiersSupported = 1;
    }
    else
    {
        m_bUseQuotedIdentifiers = 0;
        m_bQuotedIdentifiersSupported = 0;
        Control(IDC_USE_QUOTED_IDENTIFIERS)->setEnabled(false);
    }
    for (const auto& [name, nValue] : kPriorities)
    {
        m_cboPriority->addItem(QLatin1String(name));
        if (nValue == settings.nQueryThreadPriority)
            m_cboPriority->setCurrentIndex(m_cboPriority->count() - 1);
    }
    DoDataExchange(false);
}

void CCurrentConnectionOptionsDlg::DoDataExchange(bool bSave)
{
    const std::pair<int, int*> checks[] = {{IDC_STOP_ON_BATCH_FAILURE, &m_bStopOnBatchFailure},
                                           {IDC_USE_QUOTED_IDENTIFIERS, &m_bUseQuotedIdentifiers}};
    for (const auto& [nID, pValue] : checks)
    {
        auto* check = static_cast<QCheckBox*>(Control(nID));
        if (bSave)
            *pValue = check->isChecked() ? 1 : 0;
        else
            check->setChecked(*pValue != 0);
    }
    const std::pair<int, QString*> edits[] = {{IDC_QUERY_TIMEOUT, &m_strQueryTimeout},
                                              {IDC_CACHE_SIZE, &m_strCacheSize},
                                              {IDC_BATCH_SEPARATOR, &m_strBatchSeparator}};
    for (const auto& [nID, pText] : edits)
    {
        auto* edit = static_cast<QLineEdit*>(Control(nID));
        if (bSave)
            *pText = edit->text();
        else
            edit->setText(*pText);
    }
}

void CCurrentConnectionOptionsDlg::OnPriorityChosen()
{
    if (m_cboPriority->currentText().compare(kNormal, Qt::CaseInsensitive) == 0)
        return;
    const int answer = AfxMessageBox(
        QStringLiteral("Warning: Changing the query execution thread priority class ") +
            QStringLiteral("may cause undesired results including system instability. Are ") +
            QStringLiteral("you sure you want to change the priority class?"),
        MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES)
        m_cboPriority->setCurrentIndex(m_cboPriority->findText(kNormal));
}

void CCurrentConnectionOptionsDlg::OnResetAll()
{
    m_strQueryTimeout = QStringLiteral("0");
    m_strCacheSize = m_bCacheSizeFixed ? QStringLiteral("1") : QStringLiteral("100");
    m_strBatchSeparator = QStringLiteral("GO");
    m_bStopOnBatchFailure = 1;
    m_bUseQuotedIdentifiers = m_bQuotedIdentifiersSupported ? 1 : 0;
    m_cboPriority->setCurrentIndex(m_cboPriority->findText(kNormal));
    DoDataExchange(false);
}

int CCurrentConnectionOptionsDlg::DoModal()
{
    return RunValidatedModal(*this, QStringLiteral("CCurrentConnectionOptionsDlg"), m_bDone,
                             [this] { return OnOK(); });
}

BOOL CCurrentConnectionOptionsDlg::OnOK()
{
    CWaitCursor wait;
    if (!ValidateAndApply())
        return FALSE;
    m_bDone = TRUE;
    return TRUE;
}

BOOL CCurrentConnectionOptionsDlg::ValidateAndApply()
{
    DoDataExchange(true);
    auto* timeoutEdit = static_cast<QLineEdit*>(Control(IDC_QUERY_TIMEOUT));
    auto* cacheEdit = static_cast<QLineEdit*>(Control(IDC_CACHE_SIZE));
    const QString timeout = m_strQueryTimeout.trimmed();
    const QString cacheSize = m_strCacheSize.trimmed();
    int nQueryTimeout = 0;
    int nCacheSize = 0;
    if (!CheckRequiredField(
            timeoutEdit, timeout,
            QStringLiteral("Query Time-out is a required field. The default value is Zero.")) ||
        !CheckRequiredField(
            cacheEdit, cacheSize,
            QStringLiteral("Cache size is a required field. The default value is 100.")) ||
        !CheckNumberRange(timeoutEdit, timeout, 0, nQueryTimeout) ||
        !CheckNumberRange(cacheEdit, cacheSize, 1, nCacheSize))
        return FALSE;
    m_nQueryTimeout = nQueryTimeout;
    m_nCacheSize = nCacheSize;

    // The two numbers go to the connection as soon as they are valid: a
    // separator refused after them leaves them applied (the window's own
    // values follow, so the dialog shows them when it opens again).
    if (!m_host.SetCommandTimeout(m_nQueryTimeout))
    {
        timeoutEdit->setFocus();
        return FALSE;
    }
    if (!m_host.SetCacheSize(m_nCacheSize))
    {
        cacheEdit->setFocus();
        return FALSE;
    }
    if (!CheckBatchSeparator(static_cast<QLineEdit*>(Control(IDC_BATCH_SEPARATOR)),
                             m_strBatchSeparator))
        return FALSE;
    if (m_bTSqlFamily && m_bQuotedIdentifiersSupported && !ApplyQuotedIdentifiers())
        return FALSE;
    m_nThreadPriority = PriorityOfText(m_cboPriority->currentText());
    return TRUE;
}

BOOL CCurrentConnectionOptionsDlg::ApplyQuotedIdentifiers()
{
    m_host.CloseRecordset();
    const QString sql = m_bUseQuotedIdentifiers ? QStringLiteral("SET QUOTED_IDENTIFIER ON")
                                                : QStringLiteral("SET QUOTED_IDENTIFIER OFF");
    QString failure;
    try
    {
        const ADODB::RecordsetPtr recordset = m_host.GetRecordset();
        if (!recordset)
            _com_issue_error(E_POINTER);
        recordset->Open(sql, m_host.GetConnection(), ADODB::adOpenForwardOnly,
                        ADODB::adLockReadOnly, ADODB::adCmdText);
        m_host.CloseRecordset();
        return TRUE;
    }
    catch (const _com_error& e)
    {
        failure = GetAdoErrorsText(m_host.GetConnection());
        if (failure.isEmpty())
            failure = GetComErrorText(e);
    }
    catch (...)
    {
        failure = GetErrorText(0);
    }
    if (failure.isEmpty())
        failure = QStringLiteral("An unknown error has occurred.");
    AfxMessageBox(failure, MB_ICONERROR);
    m_host.CloseRecordset();
    return FALSE;
}
