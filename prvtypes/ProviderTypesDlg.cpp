// The provider types dialog: loading the provider-types rowset, the list and
// its fields, sorting, and the text report.
#include "prvtypes/ProviderTypesDlg.h"

#include "common/ErrorText.h"
#include "common/FileHelpers.h"
#include "common/ListHelpers.h"
#include "common/ListSortHelper.h"
#include "platform/ado/Ado.h"
#include "platform/ado/ValueText.h"
#include "platform/com/ComError.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <climits>
#include <unistd.h>

namespace
{

// Message boxes of this library carry its file name as their caption.
const QString kCaption = QStringLiteral("PRVTYPES61.so");

// The longest base a proposed report name keeps whole, and what a longer
// one is cut to.
constexpr int kMaxBaseLength = 260;
// A base of 260 characters passes whole while one of 261 drops to 244. With the leading "[" and
// the trailing "_Types]" that MakeDefaultFileName adds, 8 characters in all, a cut base comes to
// 252 as long as making it safe does not change its length.
constexpr int kCutBaseLength = 244;

// Ties a control id to a record member and a label, so that the constructor and ShowType can walk
// all fields in one loop. An entry's index in kFields is also its index in m_fields, and the
// constructor derives the grid row from it, so the order of the entries matters as much as their
// ids.
struct FieldSpec
{
    int nId;
    QString ProviderTypeRecord::*pMember;
    const char* pszLabel;
};

// The nineteen fields in their place on the dialog: 203 to 212 in the left
// column, 213 to 221 in the right.
const std::array<FieldSpec, 19> kFields{{
    {203, &ProviderTypeRecord::m_strLocalTypeName, "Local type name:"},
    {204, &ProviderTypeRecord::m_strAdoType, "ADO/OLE DB type:"},
    {205, &ProviderTypeRecord::m_strColumnSize, "Column size:"},
    {206, &ProviderTypeRecord::m_strLiteralPrefixSuffix, "Literal prefix, suffix:"},
    {207, &ProviderTypeRecord::m_strCreateParams, "Create parameters:"},
    {208, &ProviderTypeRecord::m_strIsNullable, "Is nullable:"},
    {209, &ProviderTypeRecord::m_strCaseSensitive, "Case sensitive:"},
    {210, &ProviderTypeRecord::m_strSearchable, "Searchable:"},
    {211, &ProviderTypeRecord::m_strUnsignedAttribute, "Unsigned attribute:"},
    {212, &ProviderTypeRecord::m_strFixedPrecScale, "Fixed prec, scale:"},
    {213, &ProviderTypeRecord::m_strAutoUniqueValue, "Auto unique value:"},
    {214, &ProviderTypeRecord::m_strMinimumScale, "Minimum scale:"},
    {215, &ProviderTypeRecord::m_strMaximumScale, "Maximum scale:"},
    {216, &ProviderTypeRecord::m_strGuid, "GUID:"},
    {217, &ProviderTypeRecord::m_strTypeLib, "Type library:"},
    {218, &ProviderTypeRecord::m_strVersion, "Version:"},
    {219, &ProviderTypeRecord::m_strIsLong, "Is long:"},
    {220, &ProviderTypeRecord::m_strBestMatch, "Best match:"},
    {221, &ProviderTypeRecord::m_strIsFixedLength, "Is fixed length:"},
}};

// The report's block lines, in their order.
const std::array<std::pair<const char*, QString ProviderTypeRecord::*>, 19> kReportLines{{
    {"       Local type name: ", &ProviderTypeRecord::m_strLocalTypeName},
    {"              ADO type: ", &ProviderTypeRecord::m_strAdoType},
    {"           Column size: ", &ProviderTypeRecord::m_strColumnSize},
    {"Literal prefix, suffix: ", &ProviderTypeRecord::m_strLiteralPrefixSuffix},
    {"     Create parameters: ", &ProviderTypeRecord::m_strCreateParams},
    {"           Is nullable: ", &ProviderTypeRecord::m_strIsNullable},
    {"        Case sensitive: ", &ProviderTypeRecord::m_strCaseSensitive},
    {"            Searchable: ", &ProviderTypeRecord::m_strSearchable},
    {"    Unsigned attribute: ", &ProviderTypeRecord::m_strUnsignedAttribute},
    {"     Fixed prec, scale: ", &ProviderTypeRecord::m_strFixedPrecScale},
    {"     Auto unique value: ", &ProviderTypeRecord::m_strAutoUniqueValue},
    {"         Minimum scale: ", &ProviderTypeRecord::m_strMinimumScale},
    {"         Maximum scale: ", &ProviderTypeRecord::m_strMaximumScale},
    {"                  GUID: ", &ProviderTypeRecord::m_strGuid},
    {"          Type library: ", &ProviderTypeRecord::m_strTypeLib},
    {"               Version: ", &ProviderTypeRecord::m_strVersion},
    {"               Is long: ", &ProviderTypeRecord::m_strIsLong},
    {"            Best match: ", &ProviderTypeRecord::m_strBestMatch},
    {"       Is fixed length: ", &ProviderTypeRecord::m_strIsFixedLength},
}};

// The VARIANT change to an integer without flags: integers, booleans and
// numeric texts convert; NULL, empty and anything else raise
// DISP_E_TYPEMISMATCH.
qint64 ChangeToInteger(const VARIANT& value)
{
    // Each case reads the union member that belongs to its vt; reading another one would give
    // unrelated bits. The callers check the range they need afterwards, since the result may be
    // any 64-bit value.
    switch (value.vt)
    {
    case VT_I1:
        return value.cVal;
    case VT_UI1:
        return value.bVal;
    case VT_I2:
        return value.iVal;
    case VT_UI2:
        return value.uiVal;
    case VT_I4:
        return value.lVal;
    case VT_INT:
        return value.intVal;
    case VT_UI4:
        return value.ulVal;
    case VT_UINT:
        return value.uintVal;
    case VT_I8:
        return value.llVal;
    case VT_UI8:
        // An unsigned value above LLONG_MAX would turn negative in the cast, so it is refused
        // first.
        if (value.ullVal > static_cast<ULONGLONG>(LLONG_MAX))
            _com_issue_error(DISP_E_OVERFLOW);
        return static_cast<qint64>(value.ullVal);
    case VT_BOOL:
        // VARIANT_TRUE is -1, so a true value arrives as -1 and not as 1.
        return value.boolVal;
    case VT_BSTR:
    {
        bool ok = false;
        // Only a whole decimal number passes: " 129 " gives 129, while "12.5", an empty text or a
        // number beyond 64 bits clears ok and raises.
        const qint64 number = value.bstrVal.trimmed().toLongLong(&ok);
        if (!ok)
            _com_issue_error(DISP_E_TYPEMISMATCH);
        return number;
    }
    default:
        _com_issue_error(DISP_E_TYPEMISMATCH);
    }
}

// A boolean column: true and false only for a VARIANT_BOOL, else other.
QString BooleanText(const VARIANT& value, const char* pszTrue, const char* pszFalse,
                    const char* pszOther)
{
    // The type is tested along with the value, so an integer 1 or a NULL gives the third text
    // instead of being taken for true or false.
    if (value.vt == VT_BOOL && value.boolVal == VARIANT_TRUE)
        return QString::fromLatin1(pszTrue);
    if (value.vt == VT_BOOL && value.boolVal == VARIANT_FALSE)
        return QString::fromLatin1(pszFalse);
    return QString::fromLatin1(pszOther);
}

// Turns the rowset's SEARCHABLE code into words. Any value outside 1 to 4 gives an empty text,
// which the dialog shows just like a column that could not be read.
QString SearchableText(qint64 searchable)
{
    switch (searchable)
    {
    case 1:
        return QStringLiteral("No");
    case 2:
        return QStringLiteral("Only with LIKE");
    case 3:
        return QStringLiteral("All except LIKE");
    case 4:
        return QStringLiteral("Yes");
    default:
        return QString();
    }
}

// One column's read as a step of its own: a column the provider lacks or a
// value that does not convert leaves the target as it was.
template <class Step> void Guarded(Step step)
{
    // Catches everything, not only _com_error. The steps passed in do their assignment last, after
    // reading and converting, which is what keeps the target unchanged when one of them throws.
    try
    {
        step();
    }
    catch (...)
    {
    }
}

// A connection property's value, or nothing when it cannot be read.
_variant_t PropertyValue(const ADODB::PropertiesPtr& properties, const char* pszName)
{
    // Starts as VT_EMPTY and stays so when the lookup throws, so a caller sees a missing property
    // as an empty value.
    _variant_t value;
    Guarded([&] { value = properties->Item(QString::fromLatin1(pszName))->Value(); });
    return value;
}

// The standard change to a string: NULL and kinds without text give empty.
QString ChangedText(const VARIANT& value)
{
    QString text;
    // The answer decides, not the content of text: whatever a failed conversion may have left
    // there is not used.
    return ADODB::TryValueToText(value, text) ? text : QString();
}

QString UpToLastDot(const QString& name)
{
    // Only the last extension goes: "prov.1.dll" gives "prov.1", a name without a dot is returned
    // whole, and ".dll" gives an empty text.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Whether a file of this name could be created in the current folder
// without creating or removing anything there: an existing file must be
// writable, a new one needs a writable folder and a name the file system
// takes.
bool CanCreateInCurrentFolder(const QString& name)
{
    // NAME_MAX counts bytes, so the encoded name is measured: a name of 200 two-byte letters takes
    // 400 bytes and is refused although it has only 200 characters.
    const QByteArray local = QFile::encodeName(name);
    if (local.isEmpty() || local.size() > NAME_MAX)
        return false;
    const QFileInfo info(QDir::current(), name);
    // A folder or device of that name is refused even when it is writable. The relative path given
    // to access resolves against the same current folder as info does.
    if (info.exists())
        return info.isFile() && ::access(local.constData(), W_OK) == 0;
    // Adding an entry to a folder needs search permission as well as write permission on it.
    return ::access(".", W_OK | X_OK) == 0;
}

} // namespace

// Builds the widgets and connects them but puts in no data; the list is filled from m_mapTypes
// when the dialog is first shown, so Load has to run between construction and showing. Widgets
// created here have the dialog as their parent, which deletes them.
CProviderTypesDlg::CProviderTypesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("OLE DB Provider Types"));
    setObjectName(QStringLiteral("CProviderTypesDlg"));

    m_listTypes = new CListCtrl(this);
    m_listTypes->setObjectName(QStringLiteral("201"));
    m_listTypes->ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);

    // Two columns of their own, each a label beside its field from the top
    // down: the left column's tall fields do not push the right column's
    // rows apart, and no label sits apart from its field.
    auto* leftFields = new QGridLayout;
    auto* rightFields = new QGridLayout;
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        const FieldSpec& spec = kFields[i];
        QWidget* edit = nullptr;
        // These two are plain text editors and all others are line edits. ShowType and FieldText
        // tell the kinds apart by cast, so a third kind of widget would have to be added there
        // too.
        const bool multiLine = spec.nId == 204 || spec.nId == 206;
        if (multiLine)
        {
            auto* text = new QPlainTextEdit(this);
            text->setReadOnly(true);
            text->setFixedHeight(spec.nId == 204 ? 84 : 36);
            edit = text;
        }
        else
        {
            auto* line = new QLineEdit(this);
            line->setReadOnly(true);
            edit = line;
        }
        edit->setObjectName(QString::number(spec.nId));
        m_fields[i] = edit;
        auto* label = new QLabel(QString::fromLatin1(spec.pszLabel), this);
        // A label reads level with a one-line field, and with the first
        // line of a taller one.
        label->setAlignment(Qt::AlignRight | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
        label->setBuddy(edit);
        const bool left = spec.nId <= 212;
        QGridLayout* column = left ? leftFields : rightFields;
        // The left column takes indexes 0 to 9 as its rows, and the right one starts again at
        // index 10: id 216 has index 13 and lands in row 3. A field moved between the columns
        // changes both this offset and the id limit above.
        const int row = left ? static_cast<int>(i) : static_cast<int>(i) - 10;
        if (multiLine)
        {
            label->setContentsMargins(0, 4, 0, 0);
            column->addWidget(label, row, 0, Qt::AlignTop);
        }
        else
            column->addWidget(label, row, 0);
        column->addWidget(edit, row, 1);
    }
    // Rows 10 and 9 are the empty ones below the last fields. They take up the spare height, so
    // the fields stay together at the top when the dialog grows.
    leftFields->setRowStretch(10, 1);
    rightFields->setRowStretch(9, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_listTypes, 4);
    top->addLayout(leftFields, 5);
    top->addLayout(rightFields, 5);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_saveAs = new QPushButton(QStringLiteral("Save &As..."), this);
    // Enter triggers this button. Buttons in a QDialog are auto-default unless told otherwise, so
    // Close has that turned off below; otherwise it would take over Enter while it has the focus.
    m_saveAs->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);
    connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    // reject ends in done, where the connection reference is released.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_saveAs);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);

    connect(m_listTypes, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current)
            {
                // Without a current row the fields keep the type they last showed.
                if (current)
                    ShowType(m_listTypes->indexOfTopLevelItem(current));
            });
    // The section number is ignored because the list has a single column.
    connect(m_listTypes->header(), &QHeaderView::sectionClicked, this,
            [this](int) { OnColumnClickTypes(); });
}

CProviderTypesDlg::~CProviderTypesDlg() = default;

// Needs m_pConnection set beforehand. A failure comes out as an exception, so a normal return is
// S_OK.
HRESULT CProviderTypesDlg::Load()
{
    return ReadTypes(m_pConnection, m_mapTypes);
}

// Walks the rowset once and turns each row into a record of display texts. Most columns are read
// under Guarded, so one bad column costs only its own text. Failures of the open, of the moves
// through the rowset and of the second COLUMN_SIZE read go to the caller, and the rows stored
// until then stay in types. The map is not cleared first.
HRESULT CProviderTypesDlg::ReadTypes(const ADODB::ConnectionPtr& connection,
                                     std::map<QString, ProviderTypeRecord>& types)
{
    if (!connection)
        _com_issue_error(E_POINTER);
    ADODB::RecordsetPtr rowset = connection->OpenSchema(ADODB::adSchemaProviderTypes);
    // A newly opened rowset that stands at BOF has no rows; types is then left alone and the
    // answer is still S_OK.
    if (!rowset->BOF())
    {
        while (!rowset->EndOfFile())
        {
            // Created anew for each row, so a column that fails leaves an empty text and not the
            // previous row's value.
            ProviderTypeRecord record;
            QString prefix;
            QString suffix;
            QString key;
            const auto column = [&](const char* pszName)
            { return rowset->Collect(_variant_t(QString::fromLatin1(pszName))); };
            const auto text = [&](const char* pszName, QString& target)
            { Guarded([&] { target = VariantToText(column(pszName)); }); };
            // The third text stands for a value that was read but is no boolean, such as NULL.
            // When the read itself throws, the target stays empty: a NULL in IS_NULLABLE shows
            // "<Unknown>", a missing column shows nothing.
            const auto boolean = [&](const char* pszName, QString& target, const char* pszOther)
            { Guarded([&] { target = BooleanText(column(pszName), "Yes", "No", pszOther); }); };

            text("LOCAL_TYPE_NAME", record.m_strLocalTypeName);
            Guarded(
                [&]
                {
                    const qint64 type = ChangeToInteger(column("DATA_TYPE"));
                    // Checked before the narrowing cast, since a type indicator is a 16-bit
                    // number: 129 passes, while 70000 raises and Guarded leaves the ADO type
                    // empty.
                    if (type < 0 || type > 0xFFFF)
                        _com_issue_error(DISP_E_OVERFLOW);
                    record.m_strAdoType = GetAdoDataTypeText(static_cast<int>(type));
                });
            try
            {
                QString size;
                // A conversion that merely answers false is raised as an error, so that it takes
                // the same way into the second read as a column that could not be fetched.
                if (!ADODB::TryValueToText(column("COLUMN_SIZE"), size))
                    _com_issue_error(DISP_E_TYPEMISMATCH);
                record.m_strColumnSize = size;
            }
            catch (...)
            {
                // The second read is not guarded: a rowset without the
                // column ends the load here.
                record.m_strColumnSize = VariantToText(column("COLUMN_SIZE"));
            }
            text("LITERAL_PREFIX", prefix);
            text("LITERAL_SUFFIX", suffix);
            text("CREATE_PARAMS", record.m_strCreateParams);
            boolean("IS_NULLABLE", record.m_strIsNullable, "<Unknown>");
            boolean("CASE_SENSITIVE", record.m_strCaseSensitive, "");
            Guarded(
                [&]
                {
                    const qint64 searchable = ChangeToInteger(column("SEARCHABLE"));
                    // Keeps to the 32-bit range of the column; a value beyond it leaves the text
                    // empty, as an unknown code does.
                    if (searchable < INT_MIN || searchable > INT_MAX)
                        _com_issue_error(DISP_E_OVERFLOW);
                    record.m_strSearchable = SearchableText(searchable);
                });
            Guarded(
                [&]
                {
                    // Written out because the boolean helper has "Yes" and "No" built in.
                    record.m_strUnsignedAttribute = BooleanText(
                        column("UNSIGNED_ATTRIBUTE"), "Unsigned", "Signed", "<Not applicable>");
                });
            boolean("FIXED_PREC_SCALE", record.m_strFixedPrecScale, "");
            boolean("AUTO_UNIQUE_VALUE", record.m_strAutoUniqueValue, "");
            text("MINIMUM_SCALE", record.m_strMinimumScale);
            text("MAXIMUM_SCALE", record.m_strMaximumScale);
            text("GUID", record.m_strGuid);
            text("TYPELIB", record.m_strTypeLib);
            text("VERSION", record.m_strVersion);
            boolean("IS_LONG", record.m_strIsLong, "");
            boolean("BEST_MATCH", record.m_strBestMatch, "");
            boolean("IS_FIXEDLENGTH", record.m_strIsFixedLength, "<Not known>");
            // When the name cannot be read the key stays empty, and the row is stored under the
            // empty name.
            text("TYPE_NAME", key);

            // The separator appears only with a suffix: "(" and ")" give "(, )", "(" alone stays
            // "(", and ")" without a prefix gives ", )".
            if (!suffix.isEmpty())
                prefix += QStringLiteral(", ") + suffix;
            record.m_strLiteralPrefixSuffix = prefix;
            // emplace does not overwrite, so the first row with a name wins.
            types.emplace(key, record);
            // Left unguarded on purpose of the loop: if a failed move were swallowed, the same row
            // would be read again without end.
            rowset->MoveNext();
        }
    }
    return S_OK;
}

void CProviderTypesDlg::showEvent(QShowEvent* event)
{
    // The list is filled before the base class handles the event. Show events can come more than
    // once, for instance after the dialog was hidden, which is why OnInitDialog keeps a flag.
    OnInitDialog();
    QDialog::showEvent(event);
}

void CProviderTypesDlg::OnInitDialog()
{
    if (m_bInitialized)
        return;
    // Set before the work, so an exception on the way does not lead to a second column at the next
    // show.
    m_bInitialized = true;
    m_listTypes->InsertColumn(0, QStringLiteral("Type Name"), LVCFMT_LEFT,
                              m_listTypes->viewport()->width());
    m_listTypes->SetExtendedStyle(m_listTypes->GetExtendedStyle() | LVS_EX_FULLROWSELECT |
                                  LVS_EX_INFOTIP | LVS_EX_DOUBLEBUFFER);
    m_listTypes->SetImageList({style()->standardIcon(QStyle::SP_FileIcon)});
    // FillTypeList also answers 1 for an empty map, so the row count is tested too before row 0 is
    // touched. ShowType is called directly, which fills the fields whether or not the selection
    // raises currentItemChanged.
    if (FillTypeList() == 1 && m_listTypes->GetItemCount() > 0)
    {
        m_listTypes->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ShowType(0);
    }
}

int CProviderTypesDlg::FillTypeList()
{
    try
    {
        // The map compares names by character code, which puts "Zeta" before "alpha"; the sort
        // below is needed to get the order the list shows.
        for (const auto& [name, record] : m_mapTypes)
            InsertListRow(ListRowText({name}), m_listTypes, 0);
        // The list keeps its rows in ascending order, without regard to case.
        CListSortHelper sorter(m_listTypes, 0);
        sorter.Sort(true);
        m_listTypes->resizeColumnToContents(0);
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// Finds the record by the row's text and not by its position, so it works in either sort
// direction. It relies on that text being equal to the map key. When nothing is found the fields
// keep their former content.
int CProviderTypesDlg::ShowType(int nItem)
{
    try
    {
        const auto found = m_mapTypes.find(m_listTypes->GetItemText(nItem, 0));
        if (nItem < 0 || found == m_mapTypes.end())
            return 0;
        const ProviderTypeRecord record = found->second;
        for (size_t i = 0; i < kFields.size(); ++i)
        {
            const QString& value = record.*kFields[i].pMember;
            if (auto* line = qobject_cast<QLineEdit*>(m_fields[i]))
            {
                line->setText(value);
                // Setting the text leaves the cursor at the end; moving it to the start shows the
                // beginning of a text longer than the field.
                line->setCursorPosition(0);
            }
            else if (auto* text = qobject_cast<QPlainTextEdit*>(m_fields[i]))
                text->setPlainText(value);
        }
        return 1;
    }
    catch (...)
    {
        return 0;
    }
}

// Reads the widget and not the record, so it gives what is on display. An unknown id gives an
// empty text, the same as an empty field.
QString CProviderTypesDlg::FieldText(int nId) const
{
    for (size_t i = 0; i < kFields.size(); ++i)
    {
        if (kFields[i].nId != nId)
            continue;
        if (auto* line = qobject_cast<QLineEdit*>(m_fields[i]))
            return line->text();
        if (auto* text = qobject_cast<QPlainTextEdit*>(m_fields[i]))
            return text->toPlainText();
    }
    return QString();
}

void CProviderTypesDlg::OnColumnClickTypes()
{
    CListSortHelper sorter(m_listTypes, 0);
    // The flag starts as true to match the ascending sort in FillTypeList, so the first click
    // sorts descending. It has to follow each sort, or a click would repeat the present order.
    m_bSortAscending = !m_bSortAscending;
    sorter.Sort(m_bSortAscending);
}

void CProviderTypesDlg::done(int result)
{
    // The window closes: the caller's connection is given back here, never
    // closed.
    m_pConnection.reset();
    QDialog::done(result);
}

// Each property is read on its own, so one that is missing leaves only its own text empty. The ADO
// version comes from the connection itself and is read even when the property collection is not
// available. After done has released the connection, all texts are empty.
CProviderTypesDlg::ReportHeader CProviderTypesDlg::ReadHeader() const
{
    ReportHeader header;
    if (!m_pConnection)
        return header;
    ADODB::PropertiesPtr properties;
    Guarded([&] { properties = m_pConnection->Properties(); });
    if (properties)
    {
        header.providerName = ChangedText(PropertyValue(properties, "Provider Name")).trimmed();
        header.providerVersion =
            ChangedText(PropertyValue(properties, "Provider Version")).trimmed();
        header.driverName = ChangedText(PropertyValue(properties, "Driver Name")).trimmed();
        header.driverVersion = VariantToText(PropertyValue(properties, "Driver Version")).trimmed();
        header.dbmsName = VariantToText(PropertyValue(properties, "DBMS Name")).trimmed().toUpper();
        header.dbmsVersion = VariantToText(PropertyValue(properties, "DBMS Version")).trimmed();
    }
    Guarded([&] { header.adoVersion = m_pConnection->Version(); });
    return header;
}

// Joins names and versions with underscores: "SALES", "9.1", "prov.dll", "2.0", "drv.so" and "3.4"
// give "SALES_9.1_prov_2.0_drv_3.4". The driver part is left out without a driver name, but the
// other separators stay, so an empty header gives "___".
QString CProviderTypesDlg::DefaultReportBase(const ReportHeader& header)
{
    QString base = header.dbmsName + u'_' + header.dbmsVersion + u'_' +
                   UpToLastDot(header.providerName) + u'_' + header.providerVersion;
    if (!header.driverName.isEmpty())
        base += u'_' + UpToLastDot(header.driverName) + u'_' + header.driverVersion;
    return base;
}

QString CProviderTypesDlg::ReportText() const
{
    // Read afresh for every report, so the connection must still be held; the types come from the
    // map and are not read again.
    const ReportHeader header = ReadHeader();
    QString report = QStringLiteral("Provider Types\n--------------\n");
    report += QStringLiteral(" Provider Name: ") + header.providerName + u' ' +
              header.providerVersion + u'\n';
    report += QStringLiteral("   Driver Name: ") + header.driverName + u' ' + header.driverVersion +
              u'\n';
    report +=
        QStringLiteral("     DBMS Name: ") + header.dbmsName + u' ' + header.dbmsVersion + u'\n';
    report += QStringLiteral("   ADO Version: ") + header.adoVersion + QStringLiteral("\n\n");
    WriteTypes(report);
    return report;
}

void CProviderTypesDlg::WriteTypes(QString& report) const
{
    for (const auto& [name, record] : m_mapTypes)
    {
        report += name + u'\n';
        // One dash per UTF-8 byte, not per character: "int" gets three, and a name with one
        // two-byte letter gets one dash more than it has characters.
        report += QString(name.toUtf8().size(), u'-') + u'\n';
        // Empty texts are written too, so every type shows the same labels in the same order.
        for (const auto& [pszLabel, pMember] : kReportLines)
            report += QString::fromLatin1(pszLabel) + record.*pMember + u'\n';
        report += u'\n';
    }
}

QString CProviderTypesDlg::MakeDefaultFileName(const QString& base)
{
    // The brackets and "_Types" are part of the name that is tested, so their length counts. The
    // test also fails when the current folder is not writable, and the GUID name is then proposed
    // without a further test.
    const QString name = u'[' + MakeSafeFileName(base) + QStringLiteral("_Types]");
    if (CanCreateInCurrentFolder(name))
        return name;
    return u'[' + CreateGuidText() + QStringLiteral("_Types]");
}

bool CProviderTypesDlg::SaveReport(const QString& path, QString& error) const
{
    return WriteFileWhole(path, ReportText().toUtf8(), error);
}

void CProviderTypesDlg::OnSaveAs()
{
    QString proposed;
    {
        // The inner block ends the wait cursor before the file dialog opens.
        CWaitCursor wait;
        QString base = DefaultReportBase(ReadHeader());
        if (base.size() > kMaxBaseLength)
            base.truncate(kCutBaseLength);
        proposed = MakeDefaultFileName(base);
    }
    const QString title = QStringLiteral("Save As");
    QFileDialog dialog(
        this, title, proposed,
        QStringLiteral("OLE DB Provider Type Information Files (*.txt);;All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposed);
    if (ui::RunDialogModal(dialog, QStringLiteral("FileDialog"), title) != IDOK)
        return;
    // value(0) gives an empty text when the selection is empty, where indexing would be out of
    // range.
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty())
        return;
    QString error;
    bool saved = false;
    {
        CWaitCursor wait;
        // Redraws at once the area the file dialog covered, because the write below holds up the
        // event loop.
        repaint();
        saved = SaveReport(path, error);
    }
    if (!saved)
        MessageBox(this, error, kCaption, MB_OK | MB_ICONERROR);
}
