// The provider types viewer: the rendering of every rowset column and the
// first-row-wins rule against a scripted rowset, the types of the real
// SQLite and PostgreSQL drivers, Display's failures and the caller's
// connection afterwards, the dialog's list, fields, sorting and keys, the
// report against its golden copy, and a report write that fails part-way.
#include "common/ErrorText.h"
#include "platform/ado/Ado.h"
#include "platform/ado/OdbcDatabase.h"
#include "platform/com/Com.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "prvtypes/ProviderTypes61.h"
#include "prvtypes/ProviderTypesDlg.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/PgCluster.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <map>
#include <string>
#include <vector>

// COM's standard entry points of a server. The ProviderTypesDisplay fixture calls them directly,
// so the object is reached through its class factory without a lookup by CoCreateInstance.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
extern "C" HRESULT DllRegisterServer();

namespace
{

using Row = std::map<std::string, _variant_t>;

// A provider-types rowset from a script: a column missing from a row is a
// column the provider does not return.
class ScriptedRowset : public ADODB::Recordset
{
public:
    explicit ScriptedRowset(std::vector<Row> rows) : m_rows(std::move(rows)) {}
    // True just for an empty script, whatever the position. EndOfFile() is then true as well, and
    // both together are how ADO marks a rowset without rows.
    bool BOF() const override { return m_rows.empty(); }
    bool EndOfFile() const override { return m_next >= m_rows.size(); }
    void MoveNext() override { ++m_next; }
    // The column is looked up by name in the current row, and index must hold a string, because
    // bstrVal is read without a look at the variant's type. A Null value and an absent column are
    // two cases: the first is returned as it is, the second raises a _com_error.
    _variant_t Collect(const _variant_t& index) const override
    {
        // at() throws std::out_of_range if the code under test reads on after the last row, where
        // operator[] would be undefined behaviour.
        const Row& row = m_rows.at(m_next);
        const auto found = row.find(index.bstrVal.toStdString());
        if (found == row.end())
            _com_issue_error(0x800A0CC1); // adErrItemNotFound
        return found->second;
    }

private:
    // A copy owned by the rowset, so a test may change the connection's rows later without
    // touching a rowset already opened.
    std::vector<Row> m_rows;
    // Starts on the first row, so the first Collect needs no MoveNext before it.
    std::size_t m_next = 0;
};

// A connection without a driver. OpenSchema serves the scripted rows or, with rejectSchema set,
// fails the way a provider does; the properties are empty unless a test fills them.
class ScriptedConnection : public ADODB::Connection
{
public:
    std::vector<Row> rows;
    bool rejectSchema = false;
    std::map<QString, _variant_t> properties;

    ADODB::RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>&,
                                   const _variant_t&) override
    {
        // Asking for another schema marks the test as failed, but the call goes on and answers as
        // usual.
        EXPECT_EQ(schema, ADODB::adSchemaProviderTypes);
        if (rejectSchema)
        {
            // The provider's message goes into the error collection before the exception is
            // raised, because E_FAIL by itself carries no such text; the Display test expects the
            // message from this collection. Clearing first leaves only the latest failure in it.
            Errors()->Clear();
            Errors()->Append(std::make_shared<ADODB::Error>(ADODB::Error::Fields{
                static_cast<LONG>(0x80004005), QStringLiteral("Schema not supported"),
                QStringLiteral("Scripted Provider"), QStringLiteral("HY000"), 7, QString(), 0}));
            _com_issue_error(E_FAIL);
        }
        return std::make_shared<ScriptedRowset>(rows);
    }
    ADODB::PropertiesPtr Properties() const override
    {
        // The collection is built anew at each call, so it reflects what the map holds at that
        // moment.
        std::vector<ADODB::PropertyPtr> items;
        for (const auto& [name, value] : properties)
            items.push_back(std::make_shared<ADODB::Property>(name, ADODB::adBSTR, value, 0));
        return std::make_shared<ADODB::Properties>(items);
    }
};

_variant_t Bool(bool value)
{
    return _variant_t(value);
}
// The bytes are read as UTF-8, which matters for the report test's type names outside ASCII.
_variant_t Text(const char* text)
{
    return _variant_t(QString::fromUtf8(text));
}

// A complete row for an integer type, so that a test states only what differs from it. Its values
// are rendered as adInteger for DATA_TYPE 3, "Yes" for SEARCHABLE 4 and "Signed" for a false
// UNSIGNED_ATTRIBUTE. The number types differ by column (USHORT, LONG, SHORT), and a changed value
// should keep its column's type unless the type is what is being tested.
Row FullRow(const char* name)
{
    return {{"TYPE_NAME", Text(name)},
            {"LOCAL_TYPE_NAME", Text(name)},
            {"DATA_TYPE", _variant_t(USHORT{3})},
            {"COLUMN_SIZE", _variant_t(LONG{10})},
            {"LITERAL_PREFIX", _variant_t::Null()},
            {"LITERAL_SUFFIX", _variant_t::Null()},
            {"CREATE_PARAMS", _variant_t::Null()},
            {"IS_NULLABLE", Bool(true)},
            {"CASE_SENSITIVE", Bool(false)},
            {"SEARCHABLE", _variant_t(LONG{4})},
            {"UNSIGNED_ATTRIBUTE", Bool(false)},
            {"FIXED_PREC_SCALE", Bool(false)},
            {"AUTO_UNIQUE_VALUE", Bool(false)},
            {"MINIMUM_SCALE", _variant_t(SHORT{0})},
            {"MAXIMUM_SCALE", _variant_t(SHORT{0})},
            {"GUID", _variant_t::Null()},
            {"TYPELIB", _variant_t::Null()},
            {"VERSION", _variant_t::Null()},
            {"IS_LONG", Bool(false)},
            {"BEST_MATCH", Bool(true)},
            {"IS_FIXEDLENGTH", Bool(true)}};
}

// The row is taken by value, so the caller gets a changed copy. A column already there is
// overwritten and a new one is added.
Row With(Row row, const std::map<std::string, _variant_t>& changes)
{
    for (const auto& [name, value] : changes)
        row[name] = value;
    return row;
}

// Makes a column absent, which is not the same as Null: ScriptedRowset::Collect then raises an
// error in place of returning a value.
Row Without(Row row, const char* column)
{
    row.erase(column);
    return row;
}

TEST(ProviderTypesLoad, RendersEveryColumnAndKeepsTheFirstRowOfAName)
{
    auto connection = std::make_shared<ScriptedConnection>();
    // The rows are in the order the provider would send them, and that order matters for the two
    // INTEGER rows: they differ in SEARCHABLE (4, then 3) and in the local name, which shows which
    // one was kept. "varchar" and "Varchar" differ in case alone and must remain two entries.
    connection->rows = {
        FullRow("INTEGER"),
        With(FullRow("varchar"), {{"DATA_TYPE", _variant_t(USHORT{200})},
                                  {"COLUMN_SIZE", _variant_t::Null()},
                                  {"LITERAL_PREFIX", Text("'")},
                                  {"LITERAL_SUFFIX", Text("'")},
                                  {"CREATE_PARAMS", Text("max length")},
                                  {"IS_NULLABLE", _variant_t::Null()},
                                  {"CASE_SENSITIVE", _variant_t::Null()},
                                  {"SEARCHABLE", _variant_t(LONG{2})},
                                  {"UNSIGNED_ATTRIBUTE", _variant_t::Null()},
                                  {"IS_FIXEDLENGTH", _variant_t::Null()},
                                  {"IS_LONG", _variant_t(LONG{-1})},
                                  {"BEST_MATCH", _variant_t::Null()}}),
        With(FullRow("Varchar"), {{"SEARCHABLE", _variant_t(LONG{5})},
                                  {"LITERAL_PREFIX", Text("X'")},
                                  {"UNSIGNED_ATTRIBUTE", Bool(true)},
                                  {"DATA_TYPE", _variant_t(USHORT{4242})}}),
        With(FullRow("blob"), {{"LITERAL_SUFFIX", Text("'")},
                               {"SEARCHABLE", _variant_t(LONG{1})},
                               {"DATA_TYPE", _variant_t::Null()}}),
        // Same name again: dropped, the first row's values stay.
        With(FullRow("INTEGER"),
             {{"SEARCHABLE", _variant_t(LONG{3})}, {"LOCAL_TYPE_NAME", Text("second")}}),
        Without(FullRow("money"), "GUID"),
    };
    CProviderTypesDlg dialog;
    // Load reads through this connection, so it has to be set first. The dialog itself is never
    // shown in this test.
    dialog.m_pConnection = connection;
    ASSERT_EQ(dialog.Load(), S_OK);

    QStringList names;
    // Walking the map gives its key order, which the list below pins down: "V" (0x56) sorts before
    // "b" (0x62), so Varchar comes ahead of blob and well apart from varchar.
    for (const auto& entry : dialog.m_mapTypes)
        names << entry.first;
    // Byte order: upper-case names before lower-case ones.
    EXPECT_EQ(names, (QStringList{"INTEGER", "Varchar", "blob", "money", "varchar"}));

    // Null does not read the same in each column: it gives "<Unknown>" for IS_NULLABLE, "<Not
    // applicable>" for UNSIGNED_ATTRIBUTE and "<Not known>" for IS_FIXEDLENGTH, but an empty text
    // for COLUMN_SIZE, CASE_SENSITIVE and BEST_MATCH. SEARCHABLE gives "No" for 1, "Only with
    // LIKE" for 2, "Yes" for 4 and nothing for 5. An IS_LONG that arrives as a LONG and not as a
    // boolean is left empty.
    const struct
    {
        const char* type;
        // A pointer to member lets one table name any text field of the record.
        QString ProviderTypeRecord::*member;
        // Prefix and suffix are rendered as one text with ", " before the suffix: a quote on both
        // sides gives "', '", the prefix X' alone gives "X'", and a suffix alone keeps the
        // separator, ", '".
        const char* expected;
    } cases[] = {
        {"INTEGER", &ProviderTypeRecord::m_strAdoType,
         "(adInteger) A 4-byte signed integer (DBTYPE_I4)."},
        {"INTEGER", &ProviderTypeRecord::m_strLocalTypeName, "INTEGER"},
        {"INTEGER", &ProviderTypeRecord::m_strSearchable, "Yes"},
        {"INTEGER", &ProviderTypeRecord::m_strColumnSize, "10"},
        {"INTEGER", &ProviderTypeRecord::m_strIsNullable, "Yes"},
        {"INTEGER", &ProviderTypeRecord::m_strCaseSensitive, "No"},
        {"INTEGER", &ProviderTypeRecord::m_strUnsignedAttribute, "Signed"},
        {"INTEGER", &ProviderTypeRecord::m_strIsFixedLength, "Yes"},
        {"INTEGER", &ProviderTypeRecord::m_strBestMatch, "Yes"},
        {"INTEGER", &ProviderTypeRecord::m_strMinimumScale, "0"},
        {"INTEGER", &ProviderTypeRecord::m_strLiteralPrefixSuffix, ""},
        {"varchar", &ProviderTypeRecord::m_strLiteralPrefixSuffix, "', '"},
        {"varchar", &ProviderTypeRecord::m_strColumnSize, ""},
        {"varchar", &ProviderTypeRecord::m_strCreateParams, "max length"},
        {"varchar", &ProviderTypeRecord::m_strIsNullable, "<Unknown>"},
        {"varchar", &ProviderTypeRecord::m_strCaseSensitive, ""},
        {"varchar", &ProviderTypeRecord::m_strSearchable, "Only with LIKE"},
        {"varchar", &ProviderTypeRecord::m_strUnsignedAttribute, "<Not applicable>"},
        {"varchar", &ProviderTypeRecord::m_strIsFixedLength, "<Not known>"},
        {"varchar", &ProviderTypeRecord::m_strIsLong, ""},
        {"varchar", &ProviderTypeRecord::m_strBestMatch, ""},
        {"Varchar", &ProviderTypeRecord::m_strSearchable, ""},
        {"Varchar", &ProviderTypeRecord::m_strLiteralPrefixSuffix, "X'"},
        {"Varchar", &ProviderTypeRecord::m_strUnsignedAttribute, "Unsigned"},
        {"Varchar", &ProviderTypeRecord::m_strAdoType, "4242 <new or provider-specific>"},
        {"blob", &ProviderTypeRecord::m_strLiteralPrefixSuffix, ", '"},
        {"blob", &ProviderTypeRecord::m_strSearchable, "No"},
        {"blob", &ProviderTypeRecord::m_strAdoType, ""},
        {"money", &ProviderTypeRecord::m_strGuid, ""},
        {"money", &ProviderTypeRecord::m_strAdoType,
         "(adInteger) A 4-byte signed integer (DBTYPE_I4)."},
    };
    for (const auto& c : cases)
    {
        const auto found = dialog.m_mapTypes.find(QString::fromLatin1(c.type));
        // Stops the test before the iterator is used, since reading through end() is undefined.
        ASSERT_NE(found, dialog.m_mapTypes.end()) << c.type;
        EXPECT_EQ((found->second.*c.member).toStdString(), c.expected) << c.type;
    }
}

TEST(ProviderTypesLoad, AMissingColumnSizeEndsTheLoadAndAnEmptyRowsetLoadsNothing)
{
    auto connection = std::make_shared<ScriptedConnection>();
    // COLUMN_SIZE must be there, whereas the money row of the test above loads without its GUID
    // column. The faulty row comes second so that the first can be seen to survive.
    connection->rows = {FullRow("first"), Without(FullRow("second"), "COLUMN_SIZE")};
    CProviderTypesDlg dialog;
    dialog.m_pConnection = connection;
    EXPECT_THROW(dialog.Load(), _com_error);
    EXPECT_EQ(dialog.m_mapTypes.size(), 1u) << "the rows before the failure stay";

    connection->rows.clear();
    // A second dialog is used because the first still holds the entry from before its failure.
    CProviderTypesDlg empty;
    empty.m_pConnection = connection;
    // No rows at all is a success with an empty map, not an error.
    EXPECT_EQ(empty.Load(), S_OK);
    EXPECT_TRUE(empty.m_mapTypes.empty());
}

// FAIL() returns from this function alone, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well. The message joins the exception's text with the connection's own error collection.
void OpenOrFail(const ADODB::ConnectionPtr& connection, const QString& connect)
{
    try
    {
        connection->Open(connect);
    }
    catch (const _com_error& e)
    {
        FAIL() << connect.toStdString() << ": " << GetComErrorText(e).toStdString() << " "
               << GetAdoErrorsText(connection).toStdString();
    }
}

// The first row of each TYPE_NAME as the driver gives it, straight from the
// rowset.
std::map<QString, std::pair<QString, int>> FirstRows(const ADODB::ConnectionPtr& connection)
{
    // Built without the dialog's code for choosing a row, so it can serve as the measure for what
    // Load keeps.
    std::map<QString, std::pair<QString, int>> first;
    const ADODB::RecordsetPtr rowset = connection->OpenSchema(ADODB::adSchemaProviderTypes);
    for (; !rowset->EndOfFile(); rowset->MoveNext())
    {
        const QString name =
            VariantToText(rowset->Collect(_variant_t(QStringLiteral("TYPE_NAME"))));
        // emplace leaves an existing entry alone, so the first row of a name wins; assigning
        // through operator[] would keep the last. DATA_TYPE is read through uiVal with no check,
        // which relies on it arriving as an unsigned short.
        first.emplace(
            name,
            std::make_pair(
                VariantToText(rowset->Collect(_variant_t(QStringLiteral("LOCAL_TYPE_NAME")))),
                static_cast<int>(rowset->Collect(_variant_t(QStringLiteral("DATA_TYPE"))).uiVal)));
    }
    return first;
}

TEST(ProviderTypesLoad, RealDriversGiveOneEntryPerNameWithTheFirstRowsValues)
{
    // Declared first and so destroyed last, after the connections and the fixture below.
    ADODB::ThreadScope ado;
    testsupport::OdbcFixture fixture(QStringLiteral("OvPrvTypes"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    QString error;
    ASSERT_TRUE(fixture.AddPostgresDsn(QStringLiteral("OvPrvTypesPg"),
                                       testsupport::PgCluster::Shared(), error))
        << error.toStdString();
    // The two drivers name the same type differently, "integer" and "int4", and both must be
    // rendered as adInteger.
    const struct
    {
        const char* connect;
        const char* type;
        const char* adoType;
        const char* isLong;
    } cases[] = {
        {"DSN=OvPrvTypes", "integer", "(adInteger) A 4-byte signed integer (DBTYPE_I4).", "No"},
        {"DSN=OvPrvTypesPg", "int4", "(adInteger) A 4-byte signed integer (DBTYPE_I4).", "No"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.connect);
        auto connection = std::make_shared<ADODB::Connection>();
        ASSERT_NO_FATAL_FAILURE(OpenOrFail(connection, QString::fromLatin1(c.connect)));
        CProviderTypesDlg dialog;
        dialog.m_pConnection = connection;
        ASSERT_EQ(dialog.Load(), S_OK);
        // This opens the rowset a second time on the same connection, so the comparison relies on
        // the driver giving its rows in the same order again.
        const auto first = FirstRows(connection);
        ASSERT_EQ(dialog.m_mapTypes.size(), first.size());
        for (const auto& [name, record] : dialog.m_mapTypes)
        {
            // Equal sizes and every name found mean that both maps hold the same names. The
            // assertion also keeps at() below from throwing.
            ASSERT_TRUE(first.count(name)) << name.toStdString();
            EXPECT_EQ(record.m_strLocalTypeName, first.at(name).first) << name.toStdString();
            EXPECT_EQ(record.m_strAdoType, GetAdoDataTypeText(first.at(name).second))
                << name.toStdString();
        }
        const auto found = dialog.m_mapTypes.find(QString::fromLatin1(c.type));
        ASSERT_NE(found, dialog.m_mapTypes.end());
        EXPECT_EQ(found->second.m_strAdoType.toStdString(), c.adoType);
        EXPECT_EQ(found->second.m_strIsLong.toStdString(), c.isLong);
        EXPECT_FALSE(found->second.m_strSearchable.isEmpty());
    }
}

// Creates the viewer anew for each test in the way a COM client gets it: class object, factory,
// then the interface, which the tests use through types.
class ProviderTypesDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registered, so that the error objects name the class's ProgID.
        ASSERT_EQ(DllRegisterServer(), S_OK);
        IClassFactoryPtr factory;
        // The factory is needed only inside SetUp and is released at its end; the object it makes
        // stays alive through types.
        ASSERT_EQ(DllGetClassObject(CLSID_ProviderTypes61, IID_IClassFactory,
                                    factory.ReleaseAndGetVoidAddressOf()),
                  S_OK);
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IProviderTypes61,
                                          types.ReleaseAndGetVoidAddressOf()),
                  S_OK);
    }

    // The order of the members matters: they are destroyed in reverse, so types lets go of its
    // object first, then the ADO scope ends, and COM last.
    CComInitializer com;
    ADODB::ThreadScope ado;
    ComPtr<IProviderTypes61> types;
};

TEST_F(ProviderTypesDisplay, FailuresComeBackAsErrorObjectsAndShowNothing)
{
    // A script without answers: it records the modal requests made while it lives, and the last
    // check expects none. It has to be in place before the first Display call.
    testsupport::ScopedModalScript nothing({});
    EXPECT_EQ(types->Display(nullptr), E_POINTER);
    IErrorInfoPtr error;
    // GetErrorInfo hands over the thread's error object and clears it, with S_FALSE when there is
    // none. So each later call sees just the error of the Display call before it.
    EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE) << "a null connection leaves no error";

    // An object that is not an open connection: its rowset cannot open.
    const auto closed = std::make_shared<ADODB::Connection>();
    EXPECT_EQ(types->Display(closed), DISP_E_EXCEPTION);
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    EXPECT_EQ(error->GetSource().toStdString(), kPrvTypesVersionProgId);
    EXPECT_FALSE(error->GetDescription().isEmpty());
    // Only the local pointer is left, so the failed call kept no reference to the caller's
    // connection.
    EXPECT_EQ(closed.use_count(), 1);

    auto rejecting = std::make_shared<ScriptedConnection>();
    rejecting->rejectSchema = true;
    EXPECT_EQ(types->Display(rejecting), DISP_E_EXCEPTION);
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    // The caller gets the provider's message from the error collection, not a general text for the
    // E_FAIL that was thrown.
    EXPECT_EQ(error->GetDescription(), GetAdoErrorsText(rejecting));
    EXPECT_TRUE(error->GetDescription().contains(QLatin1String("Schema not supported")));
    EXPECT_EQ(rejecting.use_count(), 1);
    EXPECT_TRUE(nothing.Requests().empty()) << "no dialog after a failed load";
}

TEST_F(ProviderTypesDisplay, TheDialogListsSortsShowsAndKeepsTheConnectionOpen)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvPrvTypesDlg"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    auto connection = std::make_shared<ADODB::Connection>();
    ASSERT_NO_FATAL_FAILURE(OpenOrFail(connection, fixture.ConnectionString()));
    // Taken before Display, so that the count afterwards shows whether the viewer still holds the
    // connection.
    const long references = connection.use_count();

    QStringList ascending, descending, again;
    QString selectedField, shownAfterClick;
    int saves = 0;
    bool stillOpenAfterEnter = false;
    // The answerer is called where a dialog would wait for the user, and calls can nest: the Enter
    // key sent below opens the file dialog while the call for the viewer is still running. What is
    // seen goes into the locals above and is checked after Display returns, when the dialog need
    // no longer exist.
    testsupport::ModalAnswererScope answerer(
        [&](const ui::ModalRequest& request)
        {
            if (request.kind == QStringLiteral("FileDialog"))
            {
                ++saves;
                return IDCANCEL;
            }
            EXPECT_EQ(request.kind.toStdString(), "CProviderTypesDlg");
            // Another kind of dialog gives null here and is cancelled, so the test fails on its
            // checks and does not crash.
            auto* dialog = dynamic_cast<CProviderTypesDlg*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            // Shown explicitly, because isVisible() is what later tells that Enter left the dialog
            // open.
            dialog->show();
            QApplication::processEvents();
            CListCtrl* list = dialog->TypeList();
            const auto rows = [&]
            {
                QStringList texts;
                for (int i = 0; i < list->GetItemCount(); ++i)
                    texts << list->GetItemText(i, 0);
                return texts;
            };
            ascending = rows();
            // Read before the test selects anything, so this is what the dialog shows by itself on
            // opening.
            selectedField = dialog->FieldText(203);
            // Emitting the header's signal has the effect of a click on the caption. The list
            // opens in ascending order, so the first click turns it round and the second brings it
            // back.
            list->header()->sectionClicked(0);
            descending = rows();
            list->header()->sectionClicked(0);
            again = rows();
            const int row = static_cast<int>(ascending.indexOf(QStringLiteral("integer")));
            // The row number was found in the first listing and is valid again only because the
            // two clicks restored that order.
            list->setCurrentItem(list->topLevelItem(row));
            shownAfterClick = dialog->FieldText(204);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(dialog, &enter);
            stillOpenAfterEnter = dialog->isVisible();
            return IDCANCEL;
        });
    EXPECT_EQ(types->Display(connection), S_OK);

    // With just a few types, a list that was never sorted could pass by chance.
    ASSERT_GT(ascending.size(), 5);
    QStringList sorted = ascending;
    // The list ignores case, unlike the map, which puts upper-case names first. std::sort is not
    // stable, so the comparison relies on no two names being equal apart from case.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b)
              { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(ascending, sorted);
    QStringList reversed(sorted.rbegin(), sorted.rend());
    EXPECT_EQ(descending, reversed);
    EXPECT_EQ(again, sorted);
    EXPECT_FALSE(selectedField.isEmpty()) << "row 0 is shown at once";
    EXPECT_EQ(shownAfterClick.toStdString(), "(adInteger) A 4-byte signed integer (DBTYPE_I4).");
    EXPECT_EQ(saves, 1) << "Enter starts Save As...";
    EXPECT_TRUE(stillOpenAfterEnter);
    EXPECT_EQ(connection.use_count(), references);
    EXPECT_EQ(connection->State(), ADODB::adStateOpen);
}

// Each label reads on its field's row, and the right column's fields
// follow one another at one step, whatever height the left column's
// multi-line fields take.
TEST(ProviderTypesLayout, EachLabelSitsBesideItsFieldAndTheRightColumnKeepsItsRows)
{
    // No connection and no Load: the layout is checked with empty fields.
    CProviderTypesDlg dialog;
    dialog.show();
    QApplication::processEvents();
    // All rectangles are brought into the dialog's coordinates, so widgets with different parents
    // can be compared.
    const auto rectOf = [&](const QWidget* widget)
    { return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size()); };
    std::map<int, QRect> fields;
    for (QLabel* label : dialog.findChildren<QLabel*>())
    {
        // The buddy is the link from a label to its field; a label without one stands alone and
        // has no row to check.
        const QWidget* field = label->buddy();
        if (!field)
            continue;
        // The object name is the field's number written as text. A name that is not a number would
        // give 0 and be stored under that key.
        const int nId = field->objectName().toInt();
        const QRect labelRect = rectOf(label);
        const QRect fieldRect = rectOf(field);
        fields[nId] = fieldRect;
        SCOPED_TRACE(label->text().toStdString());
        // The label's text is level with a one-line field, and with the
        // first line of a taller one: where the text is drawn in the label
        // follows its alignment.
        const int textHeight = label->fontMetrics().height();
        const QMargins margins = label->contentsMargins();
        // For a label with top 100, height 40, no margins and a text height of 16, the centre of
        // the text is 108 when aligned to the top, 131 to the bottom (QRect::bottom() is 139) and
        // 119 otherwise.
        const int textCentre =
            label->alignment() & Qt::AlignTop ? labelRect.top() + margins.top() + textHeight / 2
            : label->alignment() & Qt::AlignBottom
                ? labelRect.bottom() - margins.bottom() - textHeight / 2
                : (labelRect.top() + margins.top() + labelRect.bottom() - margins.bottom()) / 2;
        // A one-line field is compared at its own centre, within 3 pixels. In a taller field the
        // first line is taken to begin 4 pixels below the top edge, and since that is an estimate,
        // 6 pixels are allowed.
        if (qobject_cast<const QLineEdit*>(field))
            EXPECT_LE(std::abs(textCentre - fieldRect.center().y()), 3);
        else
            EXPECT_LE(std::abs(textCentre - (fieldRect.top() + 4 + textHeight / 2)), 6);
        EXPECT_LT(labelRect.right(), fieldRect.left());
    }
    // The map is keyed by number, so this count also fails if two fields share one.
    ASSERT_EQ(fields.size(), 19u);
    // 213 to 221, one under the other with no more than a spacing between.
    for (int nId = 214; nId <= 221; ++nId)
    {
        SCOPED_TRACE(nId);
        EXPECT_EQ(fields[nId].left(), fields[213].left());
        // QRect::bottom() is the last pixel row inside the rectangle, so two fields that touch
        // differ by 1. Up to 12 leaves room for the layout's spacing but not for a gap opened by a
        // tall field on the left.
        EXPECT_GE(fields[nId].top(), fields[nId - 1].bottom());
        EXPECT_LE(fields[nId].top() - fields[nId - 1].bottom(), 12);
    }
    // The left column is left of the right one.
    EXPECT_LT(fields[212].right(), fields[213].left());
}

// A file that cannot be opened and an empty one both give an empty string, so a caller for whom
// this matters has to check. The file is read without text translation, which keeps line ends as
// they were written.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The report's header values that change with the installed driver.
QString Normalised(QString report)
{
    // The first word of the value stays and the rest of the line is replaced: "   Driver Name: abc
    // 1.2" becomes "   Driver Name: abc <version>". MultilineOption makes ^ and $ match at each
    // line, and the golden copy has to hold the same placeholder.
    report.replace(QRegularExpression(QStringLiteral("^(   Driver Name: \\S+) .*$"),
                                      QRegularExpression::MultilineOption),
                   QStringLiteral("\\1 <version>"));
    report.replace(QRegularExpression(QStringLiteral("^(     DBMS Name: \\S+) .*$"),
                                      QRegularExpression::MultilineOption),
                   QStringLiteral("\\1 <version>"));
    return report;
}

TEST_F(ProviderTypesDisplay, SaveAsWritesTheReportAndProposesItsName)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvPrvTypesReport"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    auto connection = std::make_shared<ADODB::Connection>();
    ASSERT_NO_FATAL_FAILURE(OpenOrFail(connection, fixture.ConnectionString()));
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("prvtypes"));
    const QString target = folder + QStringLiteral("/types.txt");
    const QString previous = QDir::currentPath();
    // The current folder is the new temporary one, so a file left over from trying out a name
    // would show in the listing below.
    ASSERT_TRUE(QDir::setCurrent(folder));
    QStringList proposals;
    testsupport::ModalAnswererScope answerer(
        [&](const ui::ModalRequest& request)
        {
            if (request.kind == QStringLiteral("FileDialog"))
            {
                auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                // The proposal is read before selectFile replaces it. value(0) gives an empty
                // string when nothing is selected, where an index would fail.
                proposals << QFileInfo(dialog->selectedFiles().value(0)).fileName();
                dialog->selectFile(target);
                return IDOK;
            }
            auto* dialog = dynamic_cast<CProviderTypesDlg*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            dialog->show();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Save &As..."))
                {
                    // Two saves in one run of the dialog: the second must propose the original
                    // name again and not the one picked for the first. Both write to the same
                    // target.
                    button->click();
                    button->click();
                }
            return IDCANCEL;
        });
    EXPECT_EQ(types->Display(connection), S_OK);
    // Put back before the first assertion, since an early return would leave later tests in the
    // temporary folder.
    QDir::setCurrent(previous);

    ASSERT_EQ(proposals.size(), 2);
    EXPECT_EQ(proposals[0], proposals[1]) << "a second save proposes the same name";
    // Version numbers are left open, but they may hold only digits and underscores, so each dot
    // must have been replaced.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral(
                        "^\\[SQLITE_[0-9_]+_MSDASQL_[0-9_]+_sqlite3odbc_[0-9_]+_Types\\]\\.txt$"))
                    .match(proposals[0])
                    .hasMatch())
        << proposals[0].toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"types.txt"})
        << "proposing a name created nothing in the current folder";
    const QString golden = ReadText(QStringLiteral(OV_PRVTYPES_GOLDEN_DIR "/sqlite-types.txt"));
    // ReadText gives an empty string for a missing file, so this tells a golden copy that was not
    // found from a report that differs.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(Normalised(ReadText(target)).toStdString(), golden.toStdString());
}

TEST(ProviderTypesReport, ProposedNamesAndTheHeaderOfAConnectionWithoutProperties)
{
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("prvnames"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    EXPECT_EQ(CProviderTypesDlg::MakeDefaultFileName(QStringLiteral("SQLITE_3.40.1_MSDASQL_02.80")),
              QStringLiteral("[SQLITE_3_40_1_MSDASQL_02_80_Types]"));
    // Underscores in the name are kept, and one more belongs to the ending: three and one make the
    // four seen here.
    EXPECT_EQ(CProviderTypesDlg::MakeDefaultFileName(QStringLiteral("___")),
              QStringLiteral("[____Types]"));
    // A name longer than the file system takes cannot be created, by the
    // superuser either.
    const QString guid = CProviderTypesDlg::MakeDefaultFileName(QString(250, u'x'));
    QDir::setCurrent(previous);
    // 250 characters and the 8 of "[", "_Types" and "]" make 258, over the 255 bytes that common
    // file systems allow for a name. A GUID with underscores for its hyphens takes the place of
    // the long name.
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^\\[[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}_Types\\]$"))
            .match(guid)
            .hasMatch())
        << guid.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{});

    // The scripted connection has no properties, so the three names in the header stay blank after
    // their labels, while the ADO version is still printed.
    auto connection = std::make_shared<ScriptedConnection>();
    connection->rows = {FullRow("abc"), FullRow("d\u00e5t\u00f8"), FullRow("\u65e5\u4ed8")};
    CProviderTypesDlg dialog;
    dialog.m_pConnection = connection;
    ASSERT_EQ(dialog.Load(), S_OK);
    const QString report = dialog.ReportText();
    EXPECT_TRUE(report.startsWith(QStringLiteral(
        "Provider Types\n--------------\n Provider Name:  \n   Driver Name:  \n"
        "     DBMS Name:  \n   ADO Version: 2.8\n\nabc\n---\n       Local type name: abc\n")))
        << report.toStdString();
    // A name is underlined with one hyphen per byte of the file's text
    // (UTF-8): four characters of six bytes, two of six.
    EXPECT_TRUE(
        report.contains(QStringLiteral("\nd\u00e5t\u00f8\n------\n       Local type name: ")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\n\u65e5\u4ed8\n------\n       Local type name: ")))
        << report.toStdString();
}

TEST(ProviderTypesReport, AFailedWriteIsReportedAndLeavesNoPartialFile)
{
    auto connection = std::make_shared<ScriptedConnection>();
    // Each type adds more than 20 bytes to the report, so 200 of them go past the 4096 bytes
    // allowed below and the write breaks off after it has begun.
    for (int i = 0; i < 200; ++i)
        connection->rows.push_back(FullRow(QStringLiteral("type%1").arg(i).toLatin1().constData()));
    CProviderTypesDlg dialog;
    dialog.m_pConnection = connection;
    ASSERT_EQ(dialog.Load(), S_OK);
    const QString folder = testsupport::MakeTempFolder(QStringLiteral("prvfail"));
    const QString target = folder + QStringLiteral("/types.txt");
    {
        // An earlier report at the target shows whether a failed save leaves the old contents
        // whole. The inner scope closes the file, so its text is written out before the save
        // starts.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report\n");
    }
    QString error;
    // Starts as true, so the false checked below can only come from SaveReport.
    bool saved = true;
    {
        // The limit ends with this scope, before the test reads the files back. The result is kept
        // in a local so that the checks run without the limit.
        testsupport::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        saved = dialog.SaveReport(target, error);
    }
    EXPECT_FALSE(saved);
    // The message opens with the quoted path on a line of its own, and the reason follows.
    EXPECT_TRUE(error.startsWith(u'\'' + target + QStringLiteral("'\n"))) << error.toStdString();
    EXPECT_EQ(ReadText(target), QStringLiteral("old report\n"));
    // The old report is the only file, so no half-written or temporary file was left beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"types.txt"});

    QString missing;
    // Here the folder does not exist, so the save fails before anything is written, and this path
    // must report an error too.
    EXPECT_FALSE(dialog.SaveReport(folder + QStringLiteral("/no/such/types.txt"), missing));
    EXPECT_FALSE(missing.isEmpty());
}

} // namespace
