#include "explorer/SchemaListPage.h"

#include "common/ComHelpers.h"
#include "common/ErrorText.h"
#include "common/Identifiers.h"
#include "common/ListHelpers.h"
#include "common/ListSortHelper.h"
#include "explorer/SchemaPropertiesSheet.h"
#include "explorer/SchemaView.h"
#include "platform/ui/Commands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WinApp.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace
{
// A class-library message is read into a buffer of this many characters,
// the terminator included.
constexpr int kExceptionMessageMax = 520;
} // namespace

CSchemaListPage::CSchemaListPage(const QString& caption, bool bSortAscendingAtStart)
    : CPropertyPage(caption), m_bSortAscending(bSortAscendingAtStart ? 1 : 0),
      m_bSortAscendingAtStart(bSortAscendingAtStart ? 1 : 0)
{
}

CSchemaListPage::~CSchemaListPage() = default;

void CSchemaListPage::ReleaseInputs()
{
    m_pObjectInfo = nullptr;
    m_pConnection.reset();
    m_pSchemaView = nullptr;
}

CListCtrl* CSchemaListPage::MakeList(QWidget* parent)
{
    m_list = new CListCtrl(parent);
    m_list->ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    m_list->setContextMenuPolicy(Qt::DefaultContextMenu);
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    QHeaderView* header = m_list->header();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int nColumn) { OnListColumnClick(nColumn); });
    return m_list;
}

CImageComboBoxEx* CSchemaListPage::MakeCombo(QWidget* parent)
{
    m_combo = new CImageComboBoxEx(parent);
    m_combo->installEventFilter(this);
    // A choice of the user's, by mouse or arrow keys, runs the page's
    // selection handler.
    connect(m_combo, &QComboBox::activated, this, [this] { OnSelChangeName(); });
    return m_combo;
}

void CSchemaListPage::ApplyListStyles()
{
    if (!m_list)
        return;
    m_list->SetExtendedStyle(m_list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP |
                             LVS_EX_DOUBLEBUFFER);
}

void CSchemaListPage::OnListColumnClick(int nColumn)
{
    if (!m_list)
        return;
    CListSortHelper helper(m_list, nColumn);
    m_bSortAscending = m_bSortAscending ? 0 : 1;
    helper.Sort(m_bSortAscending != 0);
}

void CSchemaListPage::ShowListContextMenu(QPoint screenPoint)
{
    if (!m_list)
        return;
    QMenu menu(m_list);
    menu.setTitle(QStringLiteral("Properties"));
    QAction* copy = menu.addAction(QStringLiteral("Copy"));
    CCommandManager::SetCommandId(copy, ID_SCHEMA_PAGE_COPY);
    copy->setEnabled(m_list->GetNextItem(-1, LVNI_SELECTED) != -1);
    connect(copy, &QAction::triggered, this, [this] { OnCopy(); });
    menu.exec(screenPoint);
}

void CSchemaListPage::OnCopy()
{
    CopyListRowToClipboard(m_list);
}

bool CSchemaListPage::eventFilter(QObject* watched, QEvent* event)
{
    // Only a menu request and a key are the page's. Every other event goes by
    // untouched, as it may come while the list or the combo box is being
    // destroyed, when neither is one of our widgets any longer (a property
    // page's window goes down before the page itself).
    if (event->type() != QEvent::ContextMenu && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu && m_list &&
        (watched == m_list || watched == m_list->viewport()))
    {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        QPoint point = menuEvent->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                          : menuEvent->globalPos();
        GetListContextMenuPoint(point, m_list);
        ShowListContextMenu(point);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (m_list && watched == m_list && key->key() == Qt::Key_C &&
        (key->modifiers() & Qt::ControlModifier))
    {
        OnCopy();
        return true;
    }
    if (m_list && watched == m_list && key->key() == Qt::Key_F10 &&
        (key->modifiers() & Qt::ShiftModifier))
    {
        QPoint point(-1, -1);
        GetListContextMenuPoint(point, m_list);
        ShowListContextMenu(point);
        return true;
    }
    if (m_combo && watched == m_combo)
    {
        // The character of the key, as the virtual-key code's low byte
        // gives it: letters and digits only.
        const int nKey = key->key();
        const bool bLetter = nKey >= Qt::Key_A && nKey <= Qt::Key_Z;
        const bool bDigit = nKey >= Qt::Key_0 && nKey <= Qt::Key_9;
        if ((bLetter || bDigit) && FindNextComboBoxExItem(*m_combo, QString(QChar(nKey))) != -1)
        {
            OnSelChangeName();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

ExplorerFacts CSchemaListPage::Facts() const
{
    if (m_pSchemaView && m_pSchemaView->GetExplorerHost())
        return m_pSchemaView->GetExplorerHost()->GetExplorerFacts();
    return ExplorerFacts();
}

QString CSchemaListPage::RestrictionName(const QString& name) const
{
    const ExplorerFacts facts = Facts();
    if (!facts.bDbmsMySql || !m_pObjectInfo)
        return name;
    return MySqlObjectName(name, m_pObjectInfo->m_strCatalog, facts.strCatalogSeparator);
}

_variant_t CSchemaListPage::TextOrEmpty(const QString& text)
{
    return text.isEmpty() ? _variant_t() : _variant_t(text);
}

ADODB::RecordsetPtr CSchemaListPage::OpenSchemaRowset(int schema,
                                                      const std::vector<_variant_t>& restrictions)
{
    std::vector<_variant_t> packed;
    const HRESULT hr = BuildRestrictionArray(restrictions, packed);
    if (FAILED(hr))
        _com_raise_error(hr);
    if (!m_pConnection)
        _com_raise_error(E_POINTER);
    // The explorer's own loads use the same connection: none may run now.
    if (m_pSchemaView)
        m_pSchemaView->StopLoading();
    // The rowset is read off the window's thread, as the window's own calls
    // are; a read given up has given the connection up and said so.
    CExplorerHost* host = m_pSchemaView ? m_pSchemaView->GetExplorerHost() : nullptr;
    auto rowset = std::make_shared<ADODB::RecordsetPtr>();
    auto open = [connection = m_pConnection, schema, packed, rowset]
    { *rowset = connection->OpenSchema(schema, packed); };
    if (!host)
        open();
    else if (!host->CallExplorerDriver(open))
        _com_raise_error(E_ABORT);
    return *rowset;
}

std::optional<_variant_t> CSchemaListPage::ReadField(const ADODB::Recordset& rowset,
                                                     const char* name)
{
    try
    {
        const ADODB::FieldsPtr fields = rowset.Fields();
        if (!fields)
            return std::nullopt;
        const ADODB::FieldPtr field = fields->Item(QString::fromLatin1(name));
        if (!field)
            return std::nullopt;
        return field->Value();
    }
    catch (...)
    {
        // A field that cannot be read leaves its value unread; the row goes on.
        return std::nullopt;
    }
}

std::optional<QString> CSchemaListPage::ReadText(const ADODB::Recordset& rowset, const char* name)
{
    const std::optional<_variant_t> value = ReadField(rowset, name);
    if (!value)
        return std::nullopt;
    return VariantToText(*value);
}

bool CSchemaListPage::IsTrue(const std::optional<_variant_t>& value)
{
    return value && value->boolVal == VARIANT_TRUE;
}

void CSchemaListPage::BeginLoad()
{
    m_pWait = std::make_unique<CWaitCursor>();
    if (m_pSchemaView && m_pSchemaView->GetExplorerHost())
        m_pSchemaView->GetExplorerHost()->SetStatusPaneText(QStringLiteral("Please wait..."));
}

void CSchemaListPage::EndLoad()
{
    if (m_pSchemaView && m_pSchemaView->GetExplorerHost())
        m_pSchemaView->GetExplorerHost()->SetStatusPaneText(QString());
    m_pWait.reset();
}

QString CSchemaListPage::LoadErrorText(std::exception_ptr error) const
{
    QString text;
    try
    {
        std::rethrow_exception(error);
    }
    catch (const _com_error& e)
    {
        text = GetAdoErrorsText(m_pConnection);
        if (text.isEmpty())
            text = GetComErrorText(e);
    }
    catch (const std::exception& e)
    {
        text = QString::fromLocal8Bit(e.what()).left(kExceptionMessageMax - 1);
    }
    catch (...)
    {
        text = GetErrorText(0);
    }
    if (text.isEmpty())
        text = QString::fromLatin1(kUnknownErrorText);
    return text;
}

void CSchemaListPage::ReportLoadError(const QString& text)
{
    RevealSchemaPropertiesSheet(dynamic_cast<CSchemaPropertiesSheet*>(GetSheet()));
    // The box shows the arrow; the wait cursor comes back after it.
    AfxMessageBox(text, MB_ICONERROR | MB_OK);
    if (m_pWait)
        m_pWait->Restore();
}

void CSchemaListPage::ShowComboLoadFailure(std::exception_ptr error)
{
    ReportLoadError(LoadErrorText(error));
    m_combo->ResetContent();
    InsertComboBoxExItem(QString::fromLatin1(kExceptionItemText), sheetImageError, *m_combo, -1, 0);
    m_combo->setEnabled(false);
}
