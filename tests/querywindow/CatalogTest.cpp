// The catalog selector and the current database. Against the throwaway
// PostgreSQL server: the list of databases, and a switch by reconnecting
// with another DATABASE= (asked, refusable, blocked by the commit question,
// a name that needs braces). Against scripted connection and recordset
// objects that answer as a MySQL server or a generic ODBC source would: the
// SQL sent for the current name, the list and a switch (names quoted, never
// spliced), the fallbacks, the selector's contents and SelectCurrentCatalog.
#include "common/ConnectionStrings.h"
#include "editor/QryView.h"
#include "platform/ui/MessageBox.h"
#include "results/MSHFlexGrid.h"
#include "tests/querywindow/TransactionTestSupport.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/KeyPress.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QStringList>

#include <map>
#include <memory>
#include <thread>

namespace
{
using transtest::PgDsnLess;
using transtest::QueryWindowFixture;

// A default-constructed _variant_t is VT_EMPTY, so the type is set by hand to get a database NULL.
// The scripts use it both as the current name of a session with no database and as a list row that
// has to be dropped.
_variant_t NullValue()
{
    _variant_t value;
    value.vt = VT_NULL;
    return value;
}

// What the scripted server answers: rows of one column per statement; a
// statement without an answer fails as the provider would.
struct Script
{
    // Keyed by the exact statement text, so one differing blank or quote counts as unanswered. An
    // empty vector is a statement that succeeds without rows, as a "use" does. The key "schema
    // catalogs" is no statement: it holds the rows OpenSchema hands out.
    std::map<QString, std::vector<_variant_t>> answers;
    // Statements are logged in the order they arrive and before the answer is looked up, so failed
    // attempts show here too. Schema requests appear as "schema" and their number. The recordset
    // and the connection write to the same list.
    QStringList sent;
    QStringList catalogProperty; // every value given to "Current Catalog"
    QString currentCatalog;      // what "Current Catalog" reads
    // Makes writing "Current Catalog" fail while reading it still works. A refused value is not
    // added to catalogProperty, because the setter throws first.
    bool propertyRefuses = false;
};

// A forward-only cursor over rows of one column. It shares its Script with the connection, so a
// test can change the answers or clear the log between two calls without replacing the objects the
// window holds.
class ScriptedRecordset : public ADODB::Recordset
{
public:
    explicit ScriptedRecordset(std::shared_ptr<Script> script) : m_script(std::move(script)) {}

    // The connection, cursor type, lock type and options are ignored; the source text alone
    // decides the answer. An unanswered statement throws after it was logged, and leaves the rows
    // and the open state of the previous Open as they were.
    void Open(const QString& source, const ADODB::ConnectionPtr&, ADODB::CursorTypeEnum,
              ADODB::LockTypeEnum, long) override
    {
        m_script->sent << source;
        const auto answer = m_script->answers.find(source);
        if (answer == m_script->answers.end())
            throw _com_error(E_FAIL);
        Load(answer->second);
    }
    // Puts rows in place without logging anything, which is why OpenSchema can use it after making
    // its own log entry. Resetting the row to 0 lets one recordset be opened again and again, as
    // the window does with its single m_pRecordset.
    void Load(const std::vector<_variant_t>& rows)
    {
        m_rows = rows;
        m_row = 0;
        m_open = true;
    }
    void Close() override { m_open = false; }
    long State() const override { return m_open ? ADODB::adStateOpen : ADODB::adStateClosed; }
    // True for an empty rowset, whatever the position. Together with EndOfFile, which is then true
    // as well, this is ADO's usual sign of no rows.
    bool BOF() const override { return m_rows.empty(); }
    bool EndOfFile() const override { return m_row >= m_rows.size(); }
    void MoveNext() override { ++m_row; }
    // The column asked for is ignored, as there is one value per row. Reading past the last row
    // throws std::out_of_range from at(), not a _com_error, so a missing EndOfFile check does not
    // pass for a provider error.
    _variant_t Collect(const _variant_t&) const override { return m_rows.at(m_row); }

private:
    std::shared_ptr<Script> m_script;
    std::vector<_variant_t> m_rows;
    size_t m_row = 0;
    bool m_open = false;
};

// Offers the parts of a connection the catalog code is tested on: the "Current Catalog" property,
// the schema rowset and the connection string. Ordinary statements go through
// ScriptedRecordset::Open instead, and both log to the shared Script.
class ScriptedConnection : public ADODB::Connection
{
public:
    explicit ScriptedConnection(std::shared_ptr<Script> script) : m_script(std::move(script))
    {
        // The two lambdas capture the script by shared_ptr and not the connection, so the property
        // stays usable for as long as someone holds it. Writing logs the value but does not change
        // currentCatalog: a later read still gives what the test scripted.
        auto catalog = std::make_shared<ADODB::Property>(
            QStringLiteral("Current Catalog"), ADODB::adBSTR, _variant_t(),
            ADODB::adPropRead | ADODB::adPropWrite,
            [script = m_script](const _variant_t& value)
            {
                if (script->propertyRefuses)
                    throw _com_error(E_FAIL);
                script->catalogProperty << ADODB::ValueToText(value);
            },
            [script = m_script] { return _variant_t(script->currentCatalog); });
        m_properties =
            std::make_shared<ADODB::Properties>(std::vector<ADODB::PropertyPtr>{catalog});
    }

    ADODB::PropertiesPtr Properties() const override { return m_properties; }
    // The request is logged under its real number, but its rows are looked up under the fixed key
    // "schema catalogs". Any schema other than the catalogs, or a script without that key, fails
    // with E_FAIL. Each success returns a new recordset that is already open on its first row.
    ADODB::RecordsetPtr OpenSchema(int schema, const std::vector<_variant_t>&,
                                   const _variant_t&) override
    {
        m_script->sent << QStringLiteral("schema %1").arg(schema);
        const auto answer = m_script->answers.find(QStringLiteral("schema catalogs"));
        if (schema != ADODB::adSchemaCatalogs || answer == m_script->answers.end())
            throw _com_error(E_FAIL);
        auto rowset = std::make_shared<ScriptedRecordset>(m_script);
        rowset->Load(answer->second);
        return rowset;
    }
    QString ConnectionString() const override { return m_connectionString; }

    // Public so that a test can set it directly. It stays empty unless the test is about a keyword
    // in the connection string.
    QString m_connectionString;

private:
    std::shared_ptr<Script> m_script;
    ADODB::PropertiesPtr m_properties;
};

// Returns the item texts in display order, including the closing "<Refresh>" entry, so comparing
// with a whole list checks order, duplicates and the refresh entry at once.
QStringList ComboItems(CChildFrame* window)
{
    QStringList items;
    for (int i = 0; i < WindowStateOf(*window).m_wndCatalogCombo.GetCount(); ++i)
        items << WindowStateOf(*window).m_wndCatalogCombo.itemText(i);
    return items;
}

// Uses a real query window but swaps its connection and recordset for scripted ones. The state
// that connecting would have to find out, such as the server kind and the quote characters, is
// therefore set by hand in each test.
class ScriptedCatalogTest : public QueryWindowFixture
{
protected:
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        window = frame->CreateQueryWindow(QString(), QString(), QString(), TRUE);
        ASSERT_NE(window, nullptr);
        script = std::make_shared<Script>();
        connection = std::make_shared<ScriptedConnection>(script);
        // Both objects get the same script, so statements sent through the recordset and schema
        // requests made on the connection end up in one log in their true order.
        WindowStateOf(*window).m_pConnection = connection;
        WindowStateOf(*window).m_pRecordset = std::make_shared<ScriptedRecordset>(script);
        WindowStateOf(*window).m_bMsdasqlProvider = 1;
    }

    void TearDown() override
    {
        // The window lets go of the scripted objects before the base fixture takes the window
        // down, in the reverse order of SetUp. The fixture's own script and connection pointers
        // keep those two alive a little longer.
        WindowStateOf(*window).m_pConnection.reset();
        WindowStateOf(*window).m_pRecordset.reset();
        QueryWindowFixture::TearDown();
    }

    // Sets the server flag together with the backtick pair, as both shape what is sent: with them
    // a switch to shop becomes use `shop`. Tests that need other quote characters overwrite the
    // two strings afterwards.
    void AsMySql()
    {
        WindowStateOf(*window).m_bDbmsMySql = 1;
        WindowStateOf(*window).m_strQuotePrefix = QStringLiteral("`");
        WindowStateOf(*window).m_strQuoteSuffix = QStringLiteral("`");
    }

    CChildFrame* window = nullptr;
    std::shared_ptr<Script> script;
    std::shared_ptr<ScriptedConnection> connection;
};

TEST_F(ScriptedCatalogTest, CurrentNameQueriesAndFallbacksByDbms)
{
    struct Case
    {
        const char* name;
        // Points at the window's own flag that the case switches on. Null leaves the MySQL and
        // T-SQL flags off, which means a generic source, or PostgreSQL if the case has that name.
        int* flag;
        std::map<QString, std::vector<_variant_t>> answers;
        QString property;
        // The full log expected, in order. Statements that fail on the way to a fallback belong in
        // it, so the property case lists both forms of the ODBC function although neither is
        // answered.
        QStringList sent;
        QString expected;
    };
    // When SELECT DATABASE() answers NULL, the session has no database and the window is expected
    // to move to this one, then report its name. The statement needs an answer in the script, even
    // an empty one, or it would fail.
    const QString use = QStringLiteral("use `MySQL`");
    const Case cases[] = {
        {"mysql with a database",
         &WindowStateOf(*window).m_bDbmsMySql,
         {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("  shop  "))}}},
         QString(),
         {QStringLiteral("SELECT DATABASE();")},
         QStringLiteral("shop")},
        {"mysql without a database takes its own",
         &WindowStateOf(*window).m_bDbmsMySql,
         {{QStringLiteral("SELECT DATABASE();"), {NullValue()}}, {use, {}}},
         QString(),
         {QStringLiteral("SELECT DATABASE();"), use},
         QStringLiteral("MySQL")},
        {"t-sql",
         &WindowStateOf(*window).m_bTSqlFamily,
         {{QStringLiteral("select db_name() dbname"), {_variant_t(QStringLiteral("master"))}}},
         QString(),
         {QStringLiteral("select db_name() dbname")},
         QStringLiteral("master")},
        {"postgresql",
         nullptr,
         {{QStringLiteral("SELECT CURRENT_DATABASE();"), {_variant_t(QStringLiteral("ovtest"))}}},
         QString(),
         {QStringLiteral("SELECT CURRENT_DATABASE();")},
         QStringLiteral("ovtest")},
        {"generic: the ODBC function",
         nullptr,
         {{QStringLiteral("SELECT {fn DATABASE()}"), {_variant_t(QStringLiteral("db1"))}}},
         QString(),
         {QStringLiteral("SELECT {fn DATABASE()}")},
         QStringLiteral("db1")},
        {"generic: the function with a semicolon",
         nullptr,
         {{QStringLiteral("SELECT {fn DATABASE()};"), {_variant_t(QStringLiteral("db2"))}}},
         QString(),
         {QStringLiteral("SELECT {fn DATABASE()}"), QStringLiteral("SELECT {fn DATABASE()};")},
         QStringLiteral("db2")},
        {"generic: only the property",
         nullptr,
         {},
         QStringLiteral(" fromprop "),
         {QStringLiteral("SELECT {fn DATABASE()}"), QStringLiteral("SELECT {fn DATABASE()};")},
         QStringLiteral("fromprop")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one window, so the flags of the previous case are cleared before the new
        // one is set. A leftover flag would send the next case down the wrong branch.
        WindowStateOf(*window).m_bDbmsMySql = WindowStateOf(*window).m_bTSqlFamily = 0;
        // PostgreSQL is picked by comparing the case's name, since its flag has no pointer in the
        // table. Renaming that case would turn it into a generic source and change the statements
        // it expects.
        WindowStateOf(*window).m_bPostgreSqlViaMsdasql =
            QString::fromLatin1(c.name) == "postgresql";
        if (c.flag)
            *c.flag = 1;
        // A failed function call clears its flag, so both are set again for each case. Without
        // this, the failure of the plain form in the semicolon case would keep it from being sent
        // in the property case, whose log expects both forms.
        WindowStateOf(*window).m_bTryFnDatabase = WindowStateOf(*window).m_bTryFnDatabaseSemicolon =
            1;
        script->answers = c.answers;
        script->sent.clear();
        script->catalogProperty.clear();
        script->currentCatalog = c.property;
        QString name;
        // TRUE asks for the name to be written to the connection's property as well. The name
        // comes back twice, as the return value and in the argument, and both must be trimmed: "
        // shop  " gives "shop".
        EXPECT_EQ(window->GetCurrentCatalogName(name, TRUE), c.expected);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(script->sent, c.sent);
        // Reading in step sets the connection's property to the name, except
        // for PostgreSQL, whose property does not carry the database.
        if (WindowStateOf(*window).m_bPostgreSqlViaMsdasql)
            EXPECT_TRUE(script->catalogProperty.isEmpty());
        else
            EXPECT_EQ(script->catalogProperty.value(script->catalogProperty.size() - 1),
                      c.expected);
    }
}

// With no answers scripted, the first call tries both forms of the function, fails twice and falls
// back to the property. The cleared flags then make the second call go straight to the property,
// which spares the server two statements known to fail.
TEST_F(ScriptedCatalogTest, FailedOdbcFunctionIsNotSentAgainOnTheConnection)
{
    script->currentCatalog = QStringLiteral("prop");
    WindowStateOf(*window).m_bTryFnDatabase = WindowStateOf(*window).m_bTryFnDatabaseSemicolon = 1;
    QString name;
    window->GetCurrentCatalogName(name, FALSE);
    EXPECT_EQ(name, QStringLiteral("prop"));
    EXPECT_EQ(WindowStateOf(*window).m_bTryFnDatabase, 0);
    EXPECT_EQ(WindowStateOf(*window).m_bTryFnDatabaseSemicolon, 0);
    script->sent.clear();
    window->GetCurrentCatalogName(name, FALSE);
    EXPECT_TRUE(script->sent.isEmpty()) << script->sent.join(u'|').toStdString();
    EXPECT_EQ(name, QStringLiteral("prop"));
}

// The return value and the mode belong together. With TRUE, a name the property would not take
// comes back as empty although the server answered "a". With FALSE, the property is not written,
// so the refusal does not matter and "a" is returned.
TEST_F(ScriptedCatalogTest, SyncedNameIsEmptyWhenThePropertyRefusesIt)
{
    AsMySql();
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("a"))}}};
    script->propertyRefuses = true;
    QString name;
    EXPECT_EQ(window->GetCurrentCatalogName(name, TRUE), QString());
    EXPECT_EQ(window->GetCurrentCatalogName(name, FALSE), QStringLiteral("a"));
}

TEST_F(ScriptedCatalogTest, MySqlSwitchQuotesTheNameAsAnIdentifier)
{
    AsMySql();
    struct Case
    {
        QString prefix;
        QString suffix;
        QString name;
        QString sent;
    };
    // In the second case the name holds two backticks. Each is doubled and the whole is put in one
    // more pair, so the name ends in three backticks and the drop statement stays part of the
    // identifier.
    const Case cases[] = {
        {QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("shop"),
         QStringLiteral("use `shop`")},
        {QStringLiteral("`"), QStringLiteral("`"), QStringLiteral("a`; drop database x; `"),
         QStringLiteral("use `a``; drop database x; ```")},
        // Quoted identifiers off: MySQL's own quote still protects the name.
        {QString(), QString(), QStringLiteral("we`ird"), QStringLiteral("use `we``ird`")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        WindowStateOf(*window).m_strQuotePrefix = c.prefix;
        WindowStateOf(*window).m_strQuoteSuffix = c.suffix;
        // The expected statement is the one text with an answer. If the name were quoted in
        // another way, the statement would fail and SwitchCatalog would throw instead of returning
        // S_OK.
        script->answers = {{c.sent, {}}};
        script->sent.clear();
        script->catalogProperty.clear();
        EXPECT_EQ(window->SwitchCatalog(c.name), S_OK);
        EXPECT_EQ(script->sent, QStringList{c.sent});
        // The property gets the plain name, without the quotes or the doubling that the SQL needs,
        // so the third case sends use `we``ird` but sets we`ird.
        EXPECT_EQ(script->catalogProperty, QStringList{c.name});
    }
    // A refused "use" throws, and TrySwitchCatalog says so.
    script->answers.clear();
    EXPECT_THROW(window->SwitchCatalog(QStringLiteral("nope")), _com_error);
    EXPECT_FALSE(window->TrySwitchCatalog(QStringLiteral("nope")));
}

TEST_F(ScriptedCatalogTest, CatalogPropertyValueIsBracketedOnlyWhereTheProviderNeedsIt)
{
    struct Case
    {
        int sqlServer7;
        QString provider;
        int msdasql;
        QString connectionString;
        QString expected;
    };
    // The name a]b shows both steps of bracketing: the closing bracket is doubled and the whole
    // enclosed, giving [a]]b]. The two MSDASQL rows differ in QuotedId=No alone, and the last row
    // matches the first but for the server flag, so each condition is tested by itself.
    const Case cases[] = {
        {1, QStringLiteral("SQLOLEDB.DLL"), 0, QString(), QStringLiteral("[a]]b]")},
        {1, QStringLiteral("sqlncli.dll"), 0, QString(), QStringLiteral("[a]]b]")},
        {1, QStringLiteral("MSDASQL.DLL"), 1, QStringLiteral("DSN=x;QuotedId=No"),
         QStringLiteral("[a]]b]")},
        {1, QStringLiteral("MSDASQL.DLL"), 1, QStringLiteral("DSN=x"), QStringLiteral("a]b")},
        {0, QStringLiteral("SQLOLEDB.DLL"), 0, QString(), QStringLiteral("a]b")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.provider.toStdString() + " " + c.connectionString.toStdString());
        WindowStateOf(*window).m_bSqlServer7 = c.sqlServer7;
        WindowStateOf(*window).m_strProviderName = c.provider;
        WindowStateOf(*window).m_bMsdasqlProvider = c.msdasql;
        connection->m_connectionString = c.connectionString;
        EXPECT_EQ(window->FormatCatalogPropertyValue(QStringLiteral("a]b")), c.expected);
    }
}

TEST_F(ScriptedCatalogTest, SelectorListsEachNameOnceWithRefreshLastAndTheCurrentOneSelected)
{
    AsMySql();
    const auto text = [](const char* s) { return _variant_t(QString::fromLatin1(s)); };
    struct Case
    {
        const char* name;
        std::map<QString, std::vector<_variant_t>> answers;
        QStringList items;
        // The text the box shows after filling. An empty string stands for no selection, the
        // outcome when the current name is not among the items.
        QString selected;
    };
    const QString current = QStringLiteral("SELECT DATABASE();");
    const QString list = QStringLiteral("SHOW DATABASES;");
    const QString schema = QStringLiteral("schema catalogs");
    // In the first case "Dup" wins over the later "dup", " shop " is trimmed and the NULL row is
    // dropped. The current name "Shop" then selects the item "shop". In the second case a row
    // containing the query's own text makes the whole list unusable, so the schema rowset supplies
    // the items.
    const Case cases[] = {
        {"names differing in case appear once",
         {{current, {text("Shop")}},
          {list, {text("Dup"), text("dup"), text(" shop "), NullValue()}}},
         {QStringLiteral("Dup"), QStringLiteral("shop"), QStringLiteral("<Refresh>")},
         QStringLiteral("shop")},
        {"a list echoing its query falls back to the schema rowset",
         {{current, {text("b")}},
          {list, {text("a"), text("x SHOW DATABASES; y")}},
          {schema, {text("a"), text("b")}}},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("<Refresh>")},
         QStringLiteral("b")},
        {"one database shows only the current name",
         {{current, {text("solo")}}, {list, {text("SOLO")}}},
         {QStringLiteral("solo"), QStringLiteral("<Refresh>")},
         QStringLiteral("solo")},
        {"an unknown current name selects nothing",
         {{current, {text("c")}}, {list, {text("a"), text("b")}}},
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("<Refresh>")},
         QString()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        script->answers = c.answers;
        // Cleared so that a name left by the previous case cannot satisfy the check at the end of
        // this one.
        WindowStateOf(*window).m_strCurrentCatalog.clear();
        ASSERT_TRUE(window->FillCatalogCombo(TRUE));
        EXPECT_EQ(ComboItems(window), c.items);
        EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), c.selected);
        EXPECT_TRUE(WindowStateOf(*window).m_wndCatalogCombo.isEnabled());
        // The window keeps the server's spelling of the current name while the box shows the
        // item's: in the first case "Shop" is remembered and "shop" is displayed. Code comparing
        // the two has to ignore case.
        EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog,
                  ADODB::ValueToText(c.answers.at(current).front()));
    }

    // A schema list with a "create procedure" row is no list at all.
    script->answers = {{current, {text("a")}}, {schema, {text("a"), text("x CREATE PROCEDURE y")}}};
    // SHOW DATABASES has no answer here, so the list has to come from the schema rowset, and one
    // unsuitable row there rejects all of it. With neither source left, filling fails and the box
    // is disabled.
    EXPECT_FALSE(window->FillCatalogCombo(TRUE));
    EXPECT_FALSE(WindowStateOf(*window).m_wndCatalogCombo.isEnabled());
    // Without a current name there is nothing to show when one is needed.
    script->answers = {{list, {text("a"), text("b")}}};
    // Neither the query nor the property can now give a current name. The argument of
    // FillCatalogCombo decides what follows: TRUE needs the name and fails, FALSE fills the list
    // anyway and leaves "<Unknown>" as the current name.
    script->propertyRefuses = true;
    EXPECT_FALSE(window->FillCatalogCombo(TRUE));
    EXPECT_TRUE(window->FillCatalogCombo(FALSE));
    EXPECT_EQ(ComboItems(window),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("<Refresh>")}));
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("<Unknown>"));
}

TEST_F(ScriptedCatalogTest, ChoosingADatabaseSwitchesAndTheCurrentOneSendsNothing)
{
    AsMySql();
    const QString current = QStringLiteral("SELECT DATABASE();");
    script->answers = {{current, {_variant_t(QStringLiteral("a"))}},
                       {QStringLiteral("SHOW DATABASES;"),
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b"))}},
                       {QStringLiteral("use `b`"), {}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
    // An empty list of answers means that no message box is expected. The check of Requests() at
    // the end of the test confirms that none was asked for.
    testsupport::ScopedModalScript noDialog({});

    script->sent.clear();
    // The item is respelled to "A" while the current database is "a". Nothing may be sent for it,
    // which shows that a choice is compared with the current name without regard to case.
    combo.setItemText(0, QStringLiteral("A"));
    combo.setCurrentIndex(0);
    window->OnCatalogSelEndOk();
    EXPECT_TRUE(script->sent.isEmpty());

    combo.setCurrentIndex(1);
    // Moving the index does not switch by itself; this handler reads the item shown and acts on
    // it. A successful switch sends the one "use" and updates the name without asking the server
    // again.
    window->OnCatalogSelEndOk();
    EXPECT_EQ(script->sent, QStringList{QStringLiteral("use `b`")});
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("b"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("b"));

    // A closed list without a choice goes back to the current database.
    combo.setCurrentIndex(0);
    window->OnCatalogSelEndCancel();
    EXPECT_EQ(combo.currentText(), QStringLiteral("b"));
    EXPECT_TRUE(noDialog.Requests().empty());
}

// Covers the same switches as the direct handler calls, but through the widget: its activated
// signal, a key event and the closing of the popup. It fails if the box is no longer connected to
// the window's handlers.
TEST_F(ScriptedCatalogTest, SelectorReportsAChoiceEnterAndAListClosedWithoutAChoice)
{
    AsMySql();
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("a"))}},
                       {QStringLiteral("SHOW DATABASES;"),
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b")),
                         _variant_t(QStringLiteral("c"))}},
                       {QStringLiteral("use `b`"), {}},
                       {QStringLiteral("use `c`"), {}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
    testsupport::ScopedModalScript noDialog({});
    script->sent.clear();

    // A pick in the list: the item becomes current, then the box says so.
    combo.setCurrentIndex(1);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test sets the
    // index first and then emits the signal itself, in the order a real pick has.
    emit combo.activated(1);
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("b"));

    // Enter while the list is closed takes the item shown.
    combo.setCurrentIndex(2);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&combo, &enter);
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("c"));

    // The list closed without a choice shows the current database again.
    combo.showPopup();
    combo.setCurrentIndex(0);
    combo.hidePopup();
    // The effect of closing the list is checked once the pending events have run, so the check
    // does not depend on whether the box is put back at once or a little later.
    testsupport::SettleEvents();
    EXPECT_EQ(combo.currentText(), QStringLiteral("c"));
    // Exactly two switches were sent. Closing the list while "a" was shown restored "c" and did
    // not send a "use" for "a".
    EXPECT_EQ(script->sent, (QStringList{QStringLiteral("use `b`"), QStringLiteral("use `c`")}));
}

TEST_F(ScriptedCatalogTest, SelectorKeysSwitchByFirstLetterAndHandTheFocusBack)
{
    AsMySql();
    const QString current = QStringLiteral("SELECT DATABASE();");
    const QString list = QStringLiteral("SHOW DATABASES;");
    script->answers = {{current, {_variant_t(QStringLiteral("a"))}},
                       {list,
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b")),
                         _variant_t(QStringLiteral("bb"))}},
                       {QStringLiteral("use `b`"), {}},
                       {QStringLiteral("use `bb`"), {}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    // Where the server is when the list is refreshed after the switches.
    script->answers[current] = {_variant_t(QStringLiteral("b"))};
    CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
    CQryView* editor = WindowStateOf(*window).m_pQryView;
    testsupport::ScopedModalScript noDialog({});
    // Focus tests need an active window and a known active pane. The editor is made both the
    // active pane and the focused widget, so that Alt+D starts from it and the keys that leave the
    // selector have a place to return to.
    window->MDIActivate();
    window->SetActivePane(editor);
    editor->setFocus();
    testsupport::SettleEvents();

    // Alt+D in the editor: the selector gets the focus.
    testsupport::PressKey(editor, Qt::Key_D, Qt::AltModifier);
    testsupport::SettleEvents();
    ASSERT_EQ(QApplication::focusWidget(), &combo);

    // Where the keyboard focus must be after the key has been handled and the events have settled.
    enum Focus
    {
        Selector,
        Editor,
        NotSelector, // gone on to another pane
    };
    const struct
    {
        const char* name;
        int nKey;
        Qt::KeyboardModifiers modifiers;
        int nSelectFirst; // the item shown before the key, -1 to leave it
        const char* sent; // what reaches the server, "" nothing
        const char* current;
        const char* shown;
        Focus focus;
    } cases[] = {
        {"B selects the next b and switches at once", Qt::Key_B, Qt::NoModifier, -1, "use `b`", "b",
         "b", Selector},
        {"B again goes on to bb", Qt::Key_B, Qt::NoModifier, -1, "use `bb`", "bb", "bb", Selector},
        {"B again wraps round to b", Qt::Key_B, Qt::NoModifier, -1, "use `b`", "b", "b", Selector},
        {"Shift+comma reaches <Refresh>, which refreshes at once", Qt::Key_Comma, Qt::ShiftModifier,
         -1, "SELECT DATABASE();|SHOW DATABASES;", "b", "b", Selector},
        {"a letter no database starts with goes back to the pane", Qt::Key_Z, Qt::NoModifier, -1,
         "", "b", "b", Editor},
        {"Esc puts the current database back and goes back to the pane", Qt::Key_Escape,
         Qt::NoModifier, 0, "", "b", "b", Editor},
        {"Tab does the same", Qt::Key_Tab, Qt::NoModifier, 2, "", "b", "b", Editor},
        {"Ctrl+Break does the same", Qt::Key_Pause, Qt::ControlModifier, 0, "", "b", "b", Editor},
        {"F6 goes back to the pane and moves on from there", Qt::Key_F6, Qt::NoModifier, -1, "",
         "b", "b", NotSelector},
    };
    // The cases run in order on one window and build on each other. The session starts on "a"; B
    // moves it to "b", then to "bb", then round to "b" again. The refresh finds "b" on the server,
    // and the later cases expect that name to stay. Moving a case changes what the next one starts
    // from.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous case may have left the focus in the selector, the editor or, after F6,
        // another pane. Making the editor the active pane each time fixes where "back to the pane"
        // leads.
        window->SetActivePane(editor);
        combo.setFocus();
        testsupport::SettleEvents();
        ASSERT_EQ(QApplication::focusWidget(), &combo);
        // Shows another item without switching, so that the restoring keys have something to undo.
        // Item 0 is "a" and item 2 is "bb" while the session is on "b", and afterwards "b" must be
        // shown again with nothing sent.
        if (c.nSelectFirst >= 0)
            combo.setCurrentIndex(c.nSelectFirst);
        script->sent.clear();
        testsupport::PressKey(&combo, c.nKey, c.modifiers);
        testsupport::SettleEvents();
        EXPECT_EQ(script->sent.join(QLatin1Char('|')).toStdString(), c.sent);
        EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QString::fromLatin1(c.current));
        EXPECT_EQ(combo.currentText(), QString::fromLatin1(c.shown));
        // The keys act on the closed box. None of these cases may leave the list open, in contrast
        // to F4 below.
        EXPECT_FALSE(combo.view()->isVisible());
        QWidget* focus = QApplication::focusWidget();
        switch (c.focus)
        {
        case Selector:
            EXPECT_EQ(focus, &combo);
            break;
        case Editor:
            EXPECT_EQ(focus, editor);
            break;
        case NotSelector:
            // Which pane F6 reaches is left open. It must be some widget inside this window other
            // than the selector; having no focus at all fails the test.
            EXPECT_NE(focus, &combo);
            EXPECT_TRUE(focus && window->isAncestorOf(focus));
            break;
        }
    }

    // F4 opens the list instead of going to the next error batch.
    combo.setFocus();
    testsupport::SettleEvents();
    testsupport::PressKey(&combo, Qt::Key_F4, Qt::NoModifier);
    testsupport::SettleEvents();
    EXPECT_TRUE(combo.view()->isVisible());
    combo.hidePopup();
    testsupport::SettleEvents();
    EXPECT_TRUE(noDialog.Requests().empty());
}

// The script has no answer for use `b`, so the switch fails in the provider. The user gets one
// stop box with a text, and both the remembered name and the item shown return to "a", so the box
// does not name a database the session is not on.
TEST_F(ScriptedCatalogTest, RefusedSwitchShowsTheErrorAndKeepsTheCurrentDatabase)
{
    AsMySql();
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("a"))}},
                       {QStringLiteral("SHOW DATABASES;"),
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b"))}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    testsupport::ScopedModalScript errorBox({IDOK});
    WindowStateOf(*window).m_wndCatalogCombo.setCurrentIndex(1);
    window->OnCatalogSelEndOk();
    ASSERT_EQ(errorBox.Requests().size(), 1U);
    EXPECT_EQ(errorBox.Requests()[0].type & MB_ICONSTOP, static_cast<unsigned>(MB_ICONSTOP));
    EXPECT_FALSE(errorBox.Requests()[0].text.isEmpty());
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("a"));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), QStringLiteral("a"));
}

TEST_F(ScriptedCatalogTest, RefreshThatFailsLeavesOnlyRefreshAndSaysSo)
{
    AsMySql();
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("a"))}},
                       {QStringLiteral("SHOW DATABASES;"),
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b"))}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    // The schema rowset has no answer either, so removing this one leaves no source for the list.
    // The refresh must then empty the old items instead of keeping "a" and "b".
    script->answers.erase(QStringLiteral("SHOW DATABASES;"));
    testsupport::ScopedModalScript errorBox({IDOK});
    // The items are "a", "b" and "<Refresh>", so index 2 is the refresh entry. Choosing it goes
    // through the same handler as choosing a database.
    WindowStateOf(*window).m_wndCatalogCombo.setCurrentIndex(2);
    window->OnCatalogSelEndOk();
    ASSERT_EQ(errorBox.Requests().size(), 1U);
    EXPECT_EQ(errorBox.Requests()[0].text, QStringLiteral("Error(s) occurred."));
    EXPECT_EQ(ComboItems(window), QStringList{QStringLiteral("<Refresh>")});
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.GetCurSel(), -1);
}

TEST_F(ScriptedCatalogTest, SelectCurrentCatalogFollowsTheServerAfterARun)
{
    AsMySql();
    const QString current = QStringLiteral("SELECT DATABASE();");
    const QString list = QStringLiteral("SHOW DATABASES;");
    script->answers = {{current, {_variant_t(QStringLiteral("a"))}},
                       {list, {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b"))}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    // The list was filled by a direct call, so the flag that SelectCurrentCatalog looks at is set
    // by hand. With the flag at 0 it returns TRUE without asking the server, as the end of this
    // test shows.
    WindowStateOf(*window).m_bCatalogSelectorEnabled = 1;
    QString error;

    // Unchanged.
    EXPECT_FALSE(window->HasCatalogChanged());
    EXPECT_TRUE(window->SelectCurrentCatalog(error));
    EXPECT_TRUE(error.isEmpty());

    // A "use" in the run moved the session to a listed database.
    script->answers[current] = {_variant_t(QStringLiteral("B"))};
    // HasCatalogChanged compares the server's "B" with the remembered "a". It does not update the
    // window, which is why SelectCurrentCatalog still has the move to make. Afterwards the
    // server's spelling "B" is remembered while the item "b" is selected.
    EXPECT_TRUE(window->HasCatalogChanged());
    EXPECT_TRUE(window->SelectCurrentCatalog(error));
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("B"));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), QStringLiteral("b"));

    // A database made in the run is found by refilling the list.
    script->answers[current] = {_variant_t(QStringLiteral("c"))};
    script->answers[list] = {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b")),
                             _variant_t(QStringLiteral("c"))};
    // The box holds no "c" yet, so the first search fails and the list is read again, now with "c"
    // in it. Without the refill, a database created by the user's own script could not be
    // selected.
    EXPECT_TRUE(window->SelectCurrentCatalog(error));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), QStringLiteral("c"));

    // One the list does not show cannot be selected.
    script->answers[current] = {_variant_t(QStringLiteral("hidden"))};
    // Even a refill does not bring this name. The call fails with a message and selects nothing,
    // but the remembered name still becomes "hidden", because that is where the session is.
    EXPECT_FALSE(window->SelectCurrentCatalog(error));
    EXPECT_EQ(error, QStringLiteral("Failed to select the database context."));
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("hidden"));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.GetCurSel(), -1);

    // Without a selector nothing is asked.
    WindowStateOf(*window).m_bCatalogSelectorEnabled = 0;
    script->sent.clear();
    EXPECT_TRUE(window->SelectCurrentCatalog(error));
    EXPECT_TRUE(script->sent.isEmpty());
}

TEST_F(ScriptedCatalogTest, CatalogChangeIsAskedOnlyWhereTheServerCanTell)
{
    struct Case
    {
        const char* name;
        BYTE postgres;
        BYTE fromProperty;
        QString shown;
        QString server;
        BYTE expected;
        // Whether the name query may reach the server at all. A result of 0 can mean that nothing
        // was asked, or that the answer was the same or missing, so the result alone would not
        // tell these apart.
        bool asks;
    };
    // For PostgreSQL the question depends on m_bCatalogFromProperty: at 0 nothing is sent even
    // though the server would say "b". With no name remembered there is nothing to compare, so
    // that case sends nothing either.
    const Case cases[] = {
        {"postgresql without the property", 1, 0, QStringLiteral("a"), QStringLiteral("b"), 0,
         false},
        {"postgresql with the property", 1, 1, QStringLiteral("a"), QStringLiteral("b"), 1, true},
        {"nothing shown yet", 0, 0, QString(), QStringLiteral("b"), 0, false},
        {"same name in another case", 0, 0, QStringLiteral("a"), QStringLiteral("A"), 0, true},
        {"another name", 0, 0, QStringLiteral("a"), QStringLiteral("b"), 1, true},
        {"server cannot say", 0, 0, QStringLiteral("a"), QString(), 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exactly one of the two server flags is set in each case, and the query chosen below has
        // to match it, or the script would have no answer for the statement sent.
        WindowStateOf(*window).m_bDbmsMySql = c.postgres ? 0 : 1;
        WindowStateOf(*window).m_bPostgreSqlViaMsdasql = c.postgres;
        WindowStateOf(*window).m_bCatalogFromProperty = c.fromProperty;
        WindowStateOf(*window).m_strCurrentCatalog = c.shown;
        const QString query = c.postgres ? QStringLiteral("SELECT CURRENT_DATABASE();")
                                         : QStringLiteral("SELECT DATABASE();");
        script->answers = {{query, {c.server.isEmpty() ? NullValue() : _variant_t(c.server)}}};
        script->sent.clear();
        EXPECT_EQ(window->HasCatalogChanged(), c.expected);
        EXPECT_EQ(script->sent.contains(query), c.asks);
        // Asking never moves the connection's own catalog.
        EXPECT_TRUE(script->catalogProperty.isEmpty());
    }
}

// A batch cancelled after its USE may have moved the session to another
// database: the question after the batch is asked all the same (the
// worker's own statements are refused once it was stopped, so it is asked
// on a thread of its own), and the selector and title follow the answer.
TEST_F(ScriptedCatalogTest, TheQuestionAfterACancelledBatchIsStillAsked)
{
    AsMySql();
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("a"))}},
                       {QStringLiteral("SHOW DATABASES;"),
                        {_variant_t(QStringLiteral("a")), _variant_t(QStringLiteral("b"))}}};
    ASSERT_TRUE(window->FillCatalogCombo(TRUE));
    WindowStateOf(*window).m_bCatalogSelectorEnabled = 1;
    ASSERT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("a"));
    // The list query loses its answer here, so the box cannot be refilled. The new database "b"
    // has to be found among the items already there.
    script->answers = {{QStringLiteral("SELECT DATABASE();"), {_variant_t(QStringLiteral("b"))}}};
    script->sent.clear();

    AfterBatchCatalogAsk& ask = WindowStateOf(*window).m_afterBatchAsk;
    // Starts from a default object so that no answer of an earlier batch is left in it. The
    // question is then prepared on the test's own thread, before the worker starts, as the batch
    // start would leave it.
    ask = AfterBatchCatalogAsk();
    ask.kind = AfterBatchCatalogAsk::Kind::FollowWhenMentioned;
    // The batch text below contains "use" in lower case, and the question is still asked, so the
    // word is matched without regard to case.
    ask.words = {QStringLiteral("USE")};
    ask.strCurrent = QStringLiteral("a");
    ask.question = window->CatalogQuestionNow();
    // The batch was cancelled: the worker's stop flag and its stop check.
    WindowStateOf(*window).m_bStop = 1;
    WindowStateOf(*window).m_bCancelRequested = 1;
    std::thread worker(
        [this]
        {
            const ADODB::ThreadScope scope;
            // Reports "stopped" to whatever the worker thread runs itself. Both objects are named
            // locals so that they stay in force until AskAfterBatch has returned; as temporaries
            // they would be gone before the call.
            const ADODB::ThreadStopCheck stopped([] { return true; });
            window->AskAfterBatch(QStringLiteral("use b; select sleep(20) as s;"));
        });
    // The script and the ask object are shared without a lock. They may be read again only after
    // the join, which also makes the worker's writes visible to this thread.
    worker.join();
    WindowStateOf(*window).m_bStop = 0;
    WindowStateOf(*window).m_bCancelRequested = 0;
    EXPECT_TRUE(script->sent.contains(QStringLiteral("SELECT DATABASE();")));
    EXPECT_TRUE(ask.bAsked);
    EXPECT_EQ(ask.strAnswer, QStringLiteral("b"));
    // The worker only stores the answer. Taking it and moving the selector are done here, on the
    // thread that owns the widgets, and in this order: FollowCurrentDatabase comes after the
    // answer has been taken.
    EXPECT_TRUE(window->TakeAfterBatchAnswer());
    window->FollowCurrentDatabase();
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("b"));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), QStringLiteral("b"));
}

TEST(CatalogConnectionString, DatabaseKeywordIsRewrittenInBracesOnlyWhereItNamesTheCurrentOne)
{
    struct Case
    {
        const char* name;
        QString input;
        QString current;
        QString next;
        // False covers two outcomes that differ in the output: if no keyword names the current
        // database, the input comes back unchanged, and if the new name is refused, the output is
        // empty.
        bool replaced;
        QString output;
    };
    // In "braces stay inside the value", b=admin}x{ becomes {b=admin}}x{}: the closing brace is
    // doubled, the opening one is not, and the value gets its own pair. In a quoted ADO value the
    // double quote is doubled too, so q"b becomes {q""b} and does not end the outer value.
    const Case cases[] = {
        {"plain", QStringLiteral("DRIVER={PostgreSQL Unicode};DATABASE=ovtest;PORT=5432"),
         QStringLiteral("ovtest"), QStringLiteral("other"), true,
         QStringLiteral("DRIVER={PostgreSQL Unicode};DATABASE={other};PORT=5432")},
        {"braced current value", QStringLiteral("DATABASE={ov;test};PORT=1"),
         QStringLiteral("ov;test"), QStringLiteral("x"), true,
         QStringLiteral("DATABASE={x};PORT=1")},
        {"a longer name is another database", QStringLiteral("DATABASE=ovtest2;PORT=1"),
         QStringLiteral("ovtest"), QStringLiteral("x"), false,
         QStringLiteral("DATABASE=ovtest2;PORT=1")},
        {"the key is case-sensitive", QStringLiteral("Database=ovtest"), QStringLiteral("ovtest"),
         QStringLiteral("x"), false, QStringLiteral("Database=ovtest")},
        {"braces stay inside the value", QStringLiteral("DATABASE=a;UID=u"), QStringLiteral("a"),
         QStringLiteral("b=admin}x{"), true, QStringLiteral("DATABASE={b=admin}}x{};UID=u")},
        {"a name holding ';' is refused", QStringLiteral("DATABASE=a;UID=u"), QStringLiteral("a"),
         QStringLiteral("b;LoadExt=/tmp/x.so"), false, QString()},
        {"a braced name holding ';' is refused", QStringLiteral("DATABASE={a};UID=u"),
         QStringLiteral("a"), QStringLiteral("{b;Tracefile=/tmp/t}"), false, QString()},
        {"inside a quoted ADO value a quote is doubled",
         QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"DSN=;DATABASE=a;PORT=1\""),
         QStringLiteral("a"), QStringLiteral("q\"b"), true,
         QStringLiteral(
             "Provider=MSDASQL.1;Extended Properties=\"DSN=;DATABASE={q\"\"b};PORT=1\"")},
        {"last in a quoted value", QStringLiteral("Extended Properties=\"DATABASE=a\";X=1"),
         QStringLiteral("a"), QStringLiteral("b"), true,
         QStringLiteral("Extended Properties=\"DATABASE={b}\";X=1")},
        {"every occurrence", QStringLiteral("DATABASE=a;X=1;DATABASE=a"), QStringLiteral("a"),
         QStringLiteral("b"), true, QStringLiteral("DATABASE={b};X=1;DATABASE={b}")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QString output;
        EXPECT_EQ(ReplaceDatabaseKeyword(c.input, c.current, c.next, output), c.replaced);
        EXPECT_EQ(output, c.output);
    }
}

// Against the test server: the list and a switch by reconnecting.
class PgCatalogTest : public QueryWindowFixture
{
protected:
    // Creates the databases anew for each test through a connection of its own. Dropping them
    // first matters because a test may have removed one or an earlier run may have left them
    // behind. PostgreSQL refuses to drop a database that another session is using, so no window
    // may stay connected to one.
    void SetUp() override
    {
        QueryWindowFixture::SetUp();
        OV_REQUIRE_PG_CLUSTER();
        auto admin = std::make_shared<ADODB::Connection>();
        admin->Open(PgDsnLess());
        for (const QString& name : kDatabases)
        {
            // The names need double quotes as identifiers. Unquoted, Ov_Cat_A would be folded to
            // ov_cat_a and collide with the first name, and the blank in "ov cat" would be a
            // syntax error.
            const QString quoted =
                u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
            admin->Execute(QStringLiteral("DROP DATABASE IF EXISTS ") + quoted);
            admin->Execute(QStringLiteral("CREATE DATABASE ") + quoted);
        }
        admin->Close();
    }

    CChildFrame* OpenPgWindow(bool autoCommit = true)
    {
        CChildFrame* window = OpenWindow(PgDsnLess(), autoCommit);
        if (!window)
            return nullptr;
        // Connecting identified PostgreSQL through the ODBC provider and
        // filled the selector.
        EXPECT_EQ(WindowStateOf(*window).m_bPostgreSqlViaMsdasql, 1);
        return window;
    }

    // Asks the session itself over the window's connection, past the remembered name and the
    // selector. Comparing the three shows whether the window displays a database other than the
    // one it is connected to.
    static QString ServerDatabase(CChildFrame* window)
    {
        return ADODB::ValueToText(
            WindowStateOf(*window)
                .m_pConnection->Execute(QStringLiteral("SELECT current_database()"))
                ->Collect(_variant_t(0L)));
    }

    // What the window's own run of sql shows in its first cell.
    static QString FirstCellOfRun(CChildFrame* window, const QString& sql)
    {
        // A failed run and a run without a grid both give this text, which equals none of the
        // database names tested, so the comparison fails with a readable value.
        if (!Run(window, sql) || WindowStateOf(*window).m_gridList.empty())
            return QStringLiteral("<no result>");
        return WindowStateOf(*window).m_gridList.back()->GetControl()->GetTextMatrix(1, 1);
    }

    // Two names that differ in case alone, which the server keeps apart but the selector shows
    // once, and one with a blank, which has to survive the connection string when the window
    // reconnects.
    const QStringList kDatabases = {QStringLiteral("ov_cat_a"), QStringLiteral("Ov_Cat_A"),
                                    QStringLiteral("ov cat")};
};

TEST_F(PgCatalogTest, SelectorListsTheServersDatabasesWithTheCurrentOneSelected)
{
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bCatalogSelectorEnabled, 1);
    const QStringList items = ComboItems(window);
    EXPECT_EQ(items.last(), QStringLiteral("<Refresh>"));
    EXPECT_TRUE(items.contains(QStringLiteral("ovtest")));
    EXPECT_TRUE(items.contains(QStringLiteral("postgres")));
    EXPECT_TRUE(items.contains(QStringLiteral("ov cat")));
    // Two names differing only in case show once; template0 takes no
    // connections.
    EXPECT_EQ(items.filter(QStringLiteral("ov_cat_a"), Qt::CaseInsensitive).size(), 1);
    EXPECT_FALSE(items.contains(QStringLiteral("template0")));
    EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), QStringLiteral("ovtest"));
    EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("ovtest"));
    EXPECT_TRUE(WindowStateOf(*window).m_wndCatalogCombo.isEnabled());
}

TEST_F(PgCatalogTest, ChoosingADatabaseReconnectsToItWhenTheUserAgrees)
{
    struct Case
    {
        const char* name;
        QString target;
        bool pendingWork;
        // The buttons pressed, in the order the boxes appear: first the question about
        // disconnecting, then, with work pending, the commit question. IDCANCEL on the second must
        // call off the switch although the first was answered with yes.
        std::vector<int> answers;
        bool switched;
    };
    const Case cases[] = {
        {"plain name", QStringLiteral("postgres"), false, {IDYES}, true},
        {"name with a blank", QStringLiteral("ov cat"), false, {IDYES}, true},
        {"user declines", QStringLiteral("postgres"), false, {IDNO}, false},
        {"commit question cancelled", QStringLiteral("postgres"), true, {IDYES, IDCANCEL}, false},
        {"pending work committed first", QStringLiteral("postgres"), true, {IDYES, IDYES}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CChildFrame* window = OpenPgWindow(!c.pendingWork);
        ASSERT_NE(window, nullptr);
        if (c.pendingWork)
        {
            // With automatic commit off, this statement leaves a transaction open. It bypasses the
            // window's own run, so the pending flag is set by hand. IF NOT EXISTS keeps it working
            // when the table has already been committed to the database.
            WindowStateOf(*window).m_pConnection->Execute(
                QStringLiteral("CREATE TABLE IF NOT EXISTS sw(n int)"));
            WindowStateOf(*window).m_bTransactionPending = 1;
        }
        // Holding the old connection keeps its object alive, so a new connection cannot get the
        // same address and the later comparison really tells whether the window reconnected.
        const ADODB::ConnectionPtr before = WindowStateOf(*window).m_pConnection;
        const int index =
            WindowStateOf(*window).m_wndCatalogCombo.findText(c.target, Qt::MatchExactly);
        ASSERT_GE(index, 0);
        {
            testsupport::ScopedModalScript script(c.answers);
            WindowStateOf(*window).m_wndCatalogCombo.setCurrentIndex(index);
            window->OnCatalogSelEndOk();
            // The number of boxes must match the answers exactly: a question left out is as wrong
            // as an extra one.
            EXPECT_EQ(script.Requests().size(), c.answers.size());
            if (!script.Requests().empty())
            {
                EXPECT_EQ(script.Requests()[0].text,
                          QStringLiteral("The requested operation will disconnect the current "
                                         "connection. Do you want to continue?"));
            }
        }
        // The flag must be back at 0 on each way out, whether the switch was made, declined or
        // cancelled at the commit question.
        EXPECT_EQ(WindowStateOf(*window).m_bSwitchingCatalog, 0);
        const QString expected = c.switched ? c.target : QStringLiteral("ovtest");
        EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, expected);
        EXPECT_EQ(WindowStateOf(*window).m_wndCatalogCombo.currentText(), expected);
        ASSERT_NE(WindowStateOf(*window).m_pConnection, nullptr);
        EXPECT_EQ(WindowStateOf(*window).m_pConnection != before, c.switched);
        EXPECT_EQ(ServerDatabase(window), expected);
        window->DestroyWindow();
        testsupport::SettleEvents();
    }
}

TEST_F(PgCatalogTest, ChosenDatabaseIsTheOneTheWindowRunsOnAndStaysActive)
{
    // A login whose provider keyword names the database, as the data-link
    // dialog's initial catalog does, and two more windows opened after it.
    CChildFrame* window =
        OpenWindow(PgDsnLess() + QStringLiteral(";Initial Catalog=ov_cat_a"), true);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(WindowStateOf(*window).m_bPostgreSqlViaMsdasql, 1);
    // The login's Initial Catalog takes effect over the database that the rest of the connection
    // string leads to. The later switches must replace it, or a reconnect would end up in ov_cat_a
    // again.
    ASSERT_EQ(WindowStateOf(*window).m_strCurrentCatalog, QStringLiteral("ov_cat_a"));
    ASSERT_NE(OpenPgWindow(), nullptr);
    ASSERT_NE(OpenPgWindow(), nullptr);
    window->MDIActivate();
    testsupport::SettleEvents();
    ASSERT_EQ(frame->GetActiveFrame(), window);
    CCatalogComboBox& combo = WindowStateOf(*window).m_wndCatalogCombo;
    combo.setFocus();
    testsupport::SettleEvents();

    // Does what a pick in the list does: it changes the index, emits the signal and lets the
    // events run. It returns false for a name not listed, so the caller's ASSERT stops there
    // instead of choosing index -1.
    const auto choose = [&combo](const QString& text)
    {
        const int index = combo.findText(text, Qt::MatchExactly);
        if (index < 0)
            return false;
        combo.setCurrentIndex(index);
        emit combo.activated(index);
        testsupport::SettleEvents();
        return true;
    };
    // Each switch starts from the database the previous one reached, so the connection string is
    // rewritten repeatedly. The last target returns to the database the login named.
    for (const QString& target :
         {QStringLiteral("postgres"), QStringLiteral("ov cat"), QStringLiteral("ov_cat_a")})
    {
        SCOPED_TRACE(target.toStdString());
        {
            testsupport::ScopedModalScript yes({IDYES});
            ASSERT_TRUE(choose(target));
            EXPECT_EQ(yes.Requests().size(), 1U);
        }
        // The two other windows exist for this check: reconnecting must not activate one of them
        // in place of the window the user is working in.
        EXPECT_EQ(frame->GetActiveFrame(), window) << "another window came to the front";
        EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, target);
        EXPECT_EQ(combo.currentText(), target);
        testsupport::ScopedModalScript noDialog({});
        // The query goes through the window's own run and not straight to the connection, so it
        // shows the database the user's scripts would work on. No message box may appear during it
        // or the refresh that follows.
        EXPECT_EQ(FirstCellOfRun(window, QStringLiteral("SELECT current_database()")), target);
        // Refresh lists the server's databases again and still selects the
        // one the session is on.
        ASSERT_TRUE(choose(QStringLiteral("<Refresh>")));
        EXPECT_EQ(combo.currentText(), target);
        EXPECT_EQ(WindowStateOf(*window).m_strCurrentCatalog, target);
    }
}

TEST_F(PgCatalogTest, FailedReconnectLeavesTheWindowDisconnectedFromTheDatabaseItHad)
{
    CChildFrame* window = OpenPgWindow();
    ASSERT_NE(window, nullptr);
    const int index = WindowStateOf(*window).m_wndCatalogCombo.findText(QStringLiteral("ov_cat_a"));
    ASSERT_GE(index, 0);
    // The database is dropped after the selector was filled, so the box still offers a name that
    // no longer exists. The index was looked up before and stays valid because the list is not
    // read again.
    auto admin = std::make_shared<ADODB::Connection>();
    admin->Open(PgDsnLess());
    admin->Execute(QStringLiteral("DROP DATABASE ov_cat_a"));
    admin->Close();

    // Yes agrees to the disconnect; Cancel answers the second box, which appears because the new
    // connection fails and which names the database that could not be opened.
    testsupport::ScopedModalScript script({IDYES, IDCANCEL});
    WindowStateOf(*window).m_wndCatalogCombo.setCurrentIndex(index);
    window->OnCatalogSelEndOk();
    ASSERT_EQ(script.Requests().size(), 2U);
    EXPECT_TRUE(script.Requests()[1].text.contains(QStringLiteral("ov_cat_a")))
        << script.Requests()[1].text.toStdString();
    EXPECT_EQ(WindowStateOf(*window).m_bDisconnected, 1);
    EXPECT_EQ(WindowStateOf(*window).m_bCatalogSelectorEnabled, 0);
    // The old connection is already closed when the new one fails, so the window ends up
    // disconnected with its selector off. What it remembers is the database it really had, ovtest,
    // and not the one it failed to reach.
    EXPECT_EQ(WindowStateOf(*window).m_strCatalogAtDisconnect, QStringLiteral("ovtest"));
    EXPECT_EQ(WindowStateOf(*window).m_bSwitchingCatalog, 0);
}

} // namespace
