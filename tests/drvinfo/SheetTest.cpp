// The "ODBC Driver Information" sheet as the component shows it: created
// through the component's class factory on a real SQLite data source, each
// page opened and checked for its values, and the report saved through
// "Save As..."; and the save's failures against a fake driver: the driver's
// message is shown and no file is left behind.
#include "drvinfo/DataTypes.h"
#include "drvinfo/DriverInfo.h"
#include "drvinfo/DriverInfoPages.h"
#include "drvinfo/Functions.h"
#include "drvinfo/Identifiers.h"
#include "drvinfo/Limits.h"
#include "drvinfo/Misc1.h"
#include "drvinfo/Misc2.h"
#include "drvinfo/MyPropertySheet.h"
#include "drvinfo/ODBCDriverInfo61.h"
#include "drvinfo/SupportedSQL.h"
#include "platform/com/Com.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "tests/drvinfo/FakeInfoSource.h"
#include "tests/support/OdbcFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

// The three suites here run the driver information sheet without a user: a handler or a scripted
// answer takes the place of each modal window and returns the button the user would have pressed.
// Handlers also collect what they see in local variables, which the test compares once the modal
// call has returned. The first suite holds a full pass over a real data source and two saves on a
// fake source. The second checks when the component asks for a data source, and the third sets
// single bits in a fake source and reads the lists they lead to.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
extern "C" HRESULT DllCanUnloadNow();

namespace
{

// The file is opened without text mode, so line ends reach the comparison exactly as written. A
// file that can't be opened gives an empty string, which fails against any report text that isn't
// empty.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The search goes through all nested children, so captions are returned along with values. Callers
// therefore look for one text in the list and don't rely on a position.
QStringList ValueTexts(QWidget* page)
{
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Brings the tab to the front and lets pending events run before the page is read. The cast gives
// null when the page at that index is of another type, so index and type must agree: callers use
// the result at once.
template <class Page> Page* PageAt(CMyPropertySheet* sheet, int index)
{
    sheet->Tabs()->setCurrentIndex(index);
    QApplication::processEvents();
    return dynamic_cast<Page*>(sheet->Tabs()->widget(index));
}

TEST(DriverInfoSheet, TheComponentShowsEveryPageFilledAndSavesTheWholeReport)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvDrvInfoSheet"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    // Declared before the interface pointers, so that it is destroyed after them and they are
    // released while COM is still initialized.
    CComInitializer com;
    IClassFactoryPtr factory;
    ASSERT_EQ(DllGetClassObject(CLSID_ODBCDriverInfo61, IID_IClassFactory,
                                factory.ReleaseAndGetVoidAddressOf()),
              S_OK);
    ComPtr<IODBCDriverInfo61> info;
    ASSERT_EQ(
        factory->CreateInstance(nullptr, IID_IODBCDriverInfo61, info.ReleaseAndGetVoidAddressOf()),
        S_OK);
    // From here on info is the only reference this test holds, which the two unload checks at the
    // end depend on.
    factory.Release();

    const QString target =
        testsupport::MakeTempFolder(QStringLiteral("report")) + QStringLiteral("/chosen.txt");
    // These live outside the block because the handler fills them while Display runs, and the
    // sheet is gone by the time they are compared.
    QString proposed;
    QString expected;
    QStringList seen;
    int pageCount = 0;
    {
        // The handler is entered twice, one call inside the other: first for the sheet, then, from
        // the click on "Save As..." within that call, for the file dialog.
        testsupport::ModalAnswererScope answerer(
            [&](const ui::ModalRequest& request)
            {
                if (request.kind == QStringLiteral("FileDialog"))
                {
                    auto* dialog = qobject_cast<QFileDialog*>(request.dialog);
                    // The proposal has to be read before selectFile replaces it with the target;
                    // value(0) gives an empty string if nothing is selected.
                    proposed = dialog->selectedFiles().value(0);
                    dialog->selectFile(target);
                    return IDOK;
                }
                if (request.kind != QStringLiteral("CMyPropertySheet"))
                {
                    // Any other window, such as a message box with a driver error, fails the test
                    // with its own text and is cancelled, so the run goes on.
                    ADD_FAILURE() << request.kind.toStdString() << ": "
                                  << request.text.toStdString();
                    return IDCANCEL;
                }
                auto* sheet = dynamic_cast<CMyPropertySheet*>(request.dialog);
                EXPECT_NE(sheet, nullptr);
                // EXPECT_NE only records the failure, and ASSERT macros can't be used in a lambda
                // that returns a value, so the null case has to leave by hand.
                if (!sheet)
                    return IDCANCEL;
                // The visibility check after the save needs a sheet that has been shown.
                sheet->show();
                EXPECT_EQ(sheet->windowTitle(), QStringLiteral("ODBC Driver Information"));
                EXPECT_EQ(sheet->CursorLibLabel()->text(),
                          QStringLiteral("Cursor library is not loaded"));
                EXPECT_EQ(sheet->SaveAsButton()->text(), QStringLiteral("Save &As..."));
                EXPECT_EQ(sheet->CloseButton()->text(), QStringLiteral("Close"));
                pageCount = sheet->Tabs()->count();
                for (int i = 0; i < pageCount; ++i)
                    seen << sheet->Tabs()->tabText(i);

                // contains compares whole strings, so one label must hold exactly the name the
                // fixture was created with.
                EXPECT_TRUE(ValueTexts(PageAt<CDriverInfo>(sheet, 0))
                                .contains(QStringLiteral("OvDrvInfoSheet")));
                CFunctions* functions = PageAt<CFunctions>(sheet, 1);
                EXPECT_EQ(functions->m_listApiFunctions->GetItemCount(), 57);
                EXPECT_EQ(functions->m_listApiFunctions->GetItemText(0, 0),
                          QStringLiteral("SQLAllocHandle"));
                // Image 1 is the check mark of a supported function. A scalar function the driver
                // lacks keeps its row with image 0, as CONVERT does in the list test below, so the
                // row count doesn't tell how many are supported.
                EXPECT_EQ(functions->m_listApiFunctions->GetItemImage(0), 1);
                EXPECT_EQ(functions->m_listScalarFunctions->GetItemCount(), 74);
                EXPECT_EQ(functions->m_listScalarFunctions->GetItemText(0, 0),
                          QStringLiteral("ABS"));
                EXPECT_TRUE(ValueTexts(PageAt<CSupportedSQL>(sheet, 2))
                                .contains(QStringLiteral("GROUP BY Equals SELECT")));
                CDataTypes* types = PageAt<CDataTypes>(sheet, 3);
                EXPECT_EQ(types->m_listTypes->count(), 17);
                EXPECT_EQ(types->m_listTypes->item(0)->text(), QStringLiteral("bigint"));
                // Nothing has been clicked on this page, so these fields show that it opens with
                // its first type already described. The precision is 19 because the largest signed
                // 64-bit value, 9223372036854775807, has 19 digits.
                EXPECT_EQ(types->m_strSqlType, QStringLiteral("SQL_BIGINT"));
                EXPECT_EQ(types->m_strPrecision, QStringLiteral("19"));
                EXPECT_GT(types->m_listConversions->count(), 1);
                CIdentifiers* identifiers = PageAt<CIdentifiers>(sheet, 4);
                EXPECT_EQ(identifiers->m_listOdbcKeywords->count(), 235);
                // The exact match keeps longer words containing WHERE out of the count, so 1 means
                // that the keyword is listed once.
                EXPECT_EQ(identifiers->m_listDriverKeywords
                              ->findItems(QStringLiteral("WHERE"), Qt::MatchExactly)
                              .size(),
                          1);
                CLimits* limits = PageAt<CLimits>(sheet, 5);
                EXPECT_GE(limits->m_listAddIntervals->GetItemCount(), 1);
                EXPECT_FALSE(ValueTexts(limits).filter(QStringLiteral("<none>")).isEmpty());
                EXPECT_FALSE(PageAt<CMisc1>(sheet, 6)->m_strTxnCapable.isEmpty());
                EXPECT_FALSE(PageAt<CMisc2>(sheet, 7)->m_strNullCollation.isEmpty());

                // Taken from the same open sheet just before the save, so the file can be compared
                // with it character by character.
                expected = sheet->ReportText();
                sheet->SaveAsButton()->click();
                EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open after a save";
                // Cancel is how the sheet is closed, and Display still has to return S_OK for it.
                return IDCANCEL;
            });
        EXPECT_EQ(info->Display(fixture.ConnectionString(), QString(), 0), S_OK);
    }
    EXPECT_EQ(pageCount, 8);
    // The order matters as well as the names: the indexes passed to PageAt above rely on it.
    EXPECT_EQ(seen, QStringList({"Driver Information", "Functions", "Supported SQL", "Data Types",
                                 "Identifiers", "Limits", "Misc. 1", "Misc. 2"}));
    // The name is made of DBMS, its version, driver and its version, joined by '_'. Dots become
    // '_' too, so a version such as 3.45.1 would stand as 3_45_1. The pattern is tied only to the
    // end because a folder path comes first.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\[SQLite_[0-9_]+_sqlite3odbc_[0-9_]+\\]\\.txt$"))
            .match(proposed)
            .hasMatch())
        << proposed.toStdString();
    EXPECT_TRUE(expected.startsWith(QStringLiteral(
        "ODBC Driver Information\n-----------------------\n\nCursor Library is Not Loaded\n\n"
        "Driver Information\n")));
    EXPECT_EQ(ReadText(target), expected);
    EXPECT_EQ(CODBCInfoPage::LivePageCount(), 0) << "the pages outlived the call";
    // The answer has to change between the two calls: S_FALSE while info holds the object, S_OK
    // once that last reference is released.
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE) << "the object is still alive";
    info.Release();
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

// A sheet on a fake driver whose type listing fails after one row.
struct FailingSheet
{
    // Declared before the sheet so that it outlives it: the sheet and its pages are given pointers
    // to this source.
    FakeInfoSource source;
    CMyPropertySheet sheet;

    FailingSheet()
    {
        TypeInfoRow row;
        row.typeName = QStringLiteral("integer");
        row.dataType = SQL_INTEGER;
        source.types.push_back(row);
        // The single row above is delivered first and the failure follows, so the listing breaks
        // off midway and not at its start.
        source.failAfterRows = 1;
        source.failure = ADODB::CDBException(
            SQL_ERROR, QStringLiteral("server closed the connection unexpectedly"),
            QStringLiteral("State:08S01,Native:26,Origin:[unixODBC][psqlODBC]\n"));
        source.texts[SQL_DBMS_NAME] = QStringLiteral("Fake DBMS");
        source.texts[SQL_DRIVER_NAME] = QStringLiteral("fakedrv.so");
        sheet.m_pDatabase = &source;
        AddDriverInfoPages(sheet, &source, {});
    }
};

TEST(DriverInfoSheet, AFailedSaveShowsTheDriversErrorAndLeavesTheOldFile)
{
    FailingSheet failing;
    const QString target =
        testsupport::MakeTempFolder(QStringLiteral("report")) + QStringLiteral("/old.txt");
    {
        // The inner block closes the file, so the old text is on disk before the save begins.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report");
    }
    testsupport::ModalAnswererScope answerer(
        [&](const ui::ModalRequest& request)
        {
            if (request.kind == QStringLiteral("FileDialog"))
            {
                qobject_cast<QFileDialog*>(request.dialog)->selectFile(target);
                return IDOK;
            }
            EXPECT_EQ(request.kind, QStringLiteral("MessageBox"));
            EXPECT_EQ(request.caption, QStringLiteral("ODBC Driver Information"));
            // The state text is reshaped for display: "State:08S01,Native:26" becomes "State:
            // 08S01; Native: 26", and the newline at its end is dropped.
            EXPECT_EQ(request.text,
                      QStringLiteral("server closed the connection unexpectedly\n"
                                     "State: 08S01; Native: 26; Origin: [unixODBC][psqlODBC]"));
            // The type combines several flags, so only the icon bits are tested.
            EXPECT_NE(request.type & MB_ICONERROR, 0u);
            return IDOK;
        });
    failing.sheet.OnInitDialog();
    failing.sheet.SaveAsButton()->click();
    // The old text shows that the target wasn't overwritten; the folder listing below shows that
    // no second file was left beside it.
    EXPECT_EQ(ReadText(target), QStringLiteral("old report"));
    const QStringList left = QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files);
    EXPECT_EQ(left, QStringList({QStringLiteral("old.txt")})) << "a partial file was left";
}

TEST(DriverInfoSheet, CancellingTheSaveDialogWritesNothing)
{
    FailingSheet failing;
    // Takes the failure away, so that the cancelled dialog is the only reason for nothing being
    // written.
    failing.source.failAfterRows.reset();
    QString proposed;
    testsupport::ModalAnswererScope answerer(
        [&](const ui::ModalRequest& request)
        {
            EXPECT_EQ(request.kind, QStringLiteral("FileDialog"));
            // The fake source sets no versions, so their places stay empty: "Fake DBMS", nothing,
            // "fakedrv", nothing joined by '_' gives Fake_DBMS__fakedrv_, with two underscores in
            // the middle and one at the end.
            proposed = qobject_cast<QFileDialog*>(request.dialog)->selectedFiles().value(0);
            return IDCANCEL;
        });
    failing.sheet.SaveAsButton()->click();
    // The dialog proposes the name with its default extension. Blanks and
    // dots become '_', the driver's extension goes.
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/[Fake_DBMS__fakedrv_].txt")))
        << proposed.toStdString();
    EXPECT_FALSE(QFile::exists(proposed));
}

} // namespace

namespace
{

// Returns an empty pointer if either the factory or the object can't be had, so callers check it
// before use. The factory reference ends with the function.
ComPtr<IODBCDriverInfo61> CreateDriverInfo()
{
    IClassFactoryPtr factory;
    ComPtr<IODBCDriverInfo61> info;
    if (DllGetClassObject(CLSID_ODBCDriverInfo61, IID_IClassFactory,
                          factory.ReleaseAndGetVoidAddressOf()) == S_OK)
        factory->CreateInstance(nullptr, IID_IODBCDriverInfo61, info.ReleaseAndGetVoidAddressOf());
    return info;
}

TEST(DriverInfoDisplay, ACancelledPromptShowsNothingAndIsNoFailure)
{
    testsupport::OdbcFixture fixture(QStringLiteral("OvDrvInfoPrompt"));
    ASSERT_TRUE(fixture.IsReady()) << fixture.ErrorText().toStdString();
    CComInitializer com;
    ComPtr<IODBCDriverInfo61> info = CreateDriverInfo();
    ASSERT_TRUE(info);
    const QString readme = QStringLiteral("\"file:///opt/ov/readme.htm#Scalar_Functions\"");
    const struct
    {
        const char* what;
        QString connect;
        QString link;
        // Selects the method under test: Display1 receives the link, while Display has no such
        // parameter and leaves the row's link unused.
        bool display1;
    } cases[] = {
        // No string at all: the data source is asked for, whatever the link.
        {"null string, readme link", QString(), readme, true},
        {"null string", QString(), QString(), false},
        // A source that does not exist is asked for again unless the caller
        // gave the readme link.
        {"missing source", QStringLiteral("DSN=NoSuchSource61"), QString(), false},
        {"missing source, other link", QStringLiteral("DSN=NoSuchSource61"),
         QStringLiteral("https://example.org/scalar"), true},
    };
    for (const auto& c : cases)
    {
        // A new script for each case starts the request list empty. Exactly one request then means
        // that the cancelled prompt was neither skipped nor repeated.
        testsupport::ScopedModalScript cancel({IDCANCEL});
        const HRESULT hr = c.display1 ? info->Display1(c.connect, QString(), 0, c.link)
                                      : info->Display(c.connect, QString(), 0);
        EXPECT_EQ(hr, S_OK) << c.what;
        ASSERT_EQ(cancel.Requests().size(), 1u) << c.what;
        EXPECT_EQ(cancel.Requests()[0].kind.toStdString(), "SelectDataSource") << c.what;
    }
    // S_FALSE means that no error object is set for this thread. One check after the loop is
    // enough for an error that any of the four calls left behind.
    IErrorInfoPtr error;
    EXPECT_EQ(GetErrorInfo(0, &error), S_FALSE) << "a cancelled prompt left error information";
}

} // namespace

namespace
{

TEST(DriverInfoPages, ListsShowCheckMarksSortOnHeaderClicksAndGateIntervals)
{
    FakeInfoSource source;
    source.SetFunction(SQL_API_SQLFETCH);
    // One bit per mask: CAST is supported and CONVERT isn't; TIMESTAMPDIFF is and TIMESTAMPADD
    // isn't, with Day as its only interval. Each list can then show both outcomes.
    source.dwords[SQL_CONVERT_FUNCTIONS] = SQL_FN_CVT_CAST;
    source.dwords[SQL_TIMEDATE_FUNCTIONS] = SQL_FN_TD_TIMESTAMPDIFF;
    source.dwords[SQL_TIMEDATE_DIFF_INTERVALS] = SQL_FN_TSI_DAY;
    CMyPropertySheet sheet;
    sheet.m_pDatabase = &source;
    AddDriverInfoPages(sheet, &source, {});
    sheet.show();

    CFunctions* functions = PageAt<CFunctions>(&sheet, 1);
    CListCtrl* api = functions->m_listApiFunctions;
    for (int row = 0; row < api->GetItemCount(); ++row)
        EXPECT_EQ(api->GetItemImage(row),
                  api->GetItemText(row, 0) == QLatin1String("SQLFetch") ? 1 : 0)
            << api->GetItemText(row, 0).toStdString();
    CListCtrl* scalar = functions->m_listScalarFunctions;
    // Finds a row by its text, since positions change with sorting; -1 means the name is absent,
    // which the assertion below stops on for CAST.
    const auto rowOf = [scalar](const char* name)
    {
        for (int row = 0; row < scalar->GetItemCount(); ++row)
            if (scalar->GetItemText(row, 0) == QLatin1String(name))
                return row;
        return -1;
    };
    ASSERT_GE(rowOf("CAST"), 0);
    EXPECT_EQ(scalar->GetItemImage(rowOf("CAST")), 1);
    EXPECT_EQ(scalar->GetItemText(rowOf("CAST"), 1), QStringLiteral("Conversion"));
    EXPECT_EQ(scalar->GetItemImage(rowOf("CONVERT")), 0);

    // The first click sorts descending, the next ascending, whichever column.
    emit scalar->header()->sectionClicked(1);
    // Descending by category puts "Time, Date, and Interval" first and "Conversion" last.
    EXPECT_EQ(scalar->GetItemText(0, 1), QStringLiteral("Time, Date, and Interval"));
    EXPECT_EQ(scalar->GetItemText(scalar->GetItemCount() - 1, 1), QStringLiteral("Conversion"));
    // This is the first click on column 0 but the second on the list, and it sorts ascending: the
    // direction belongs to the list, not to the column.
    emit scalar->header()->sectionClicked(0);
    EXPECT_EQ(scalar->GetItemText(0, 0), QStringLiteral("ABS"));

    CLimits* limits = PageAt<CLimits>(&sheet, 5);
    // Without TIMESTAMPADD the add intervals don't apply, so a single "<n/a>" row stands in for
    // them, with image -1, neither checked nor unchecked.
    ASSERT_EQ(limits->m_listAddIntervals->GetItemCount(), 1);
    EXPECT_EQ(limits->m_listAddIntervals->GetItemText(0, 0), QStringLiteral("<n/a>"));
    EXPECT_EQ(limits->m_listAddIntervals->GetItemImage(0), -1);
    // With TIMESTAMPDIFF supported, all nine ODBC intervals from fractional seconds to years are
    // listed, and only Day, whose bit is set, carries the check mark.
    ASSERT_EQ(limits->m_listDiffIntervals->GetItemCount(), 9);
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(limits->m_listDiffIntervals->GetItemImage(row),
                  limits->m_listDiffIntervals->GetItemText(row, 0) == QLatin1String("Day") ? 1 : 0);
}

} // namespace
