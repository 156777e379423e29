// Doubles, floats, dates, times, timestamps and money of PostgreSQL in a
// query window's grid and in the delimited text it saves, compared field by
// field with psql --csv for the same query: the shortest double and float
// text in psql's spelling (exponent form, "-0", "NaN", "Infinity"), a
// timestamp's time of day at midnight, every fraction digit as written,
// "infinity" and "-infinity", and money as the server writes it, every
// digit (a double holds 15 to 17 of them). (The README names what psqlODBC
// loses, which the data layer's own tests cover.)
#include "querywindow/ChildFrame.h"
#include "results/MSHFlexGrid.h"
#include "results/ResultView.h"
#include "tests/execution/ExecuteWindowFixture.h"
#include "tests/support/ChildFrameStateAccess.h"
#include "tests/support/ClientCsv.h"
#include "tests/support/PgCluster.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using testsupport::CsvRow;

using ClientValuesTest = testsupport::ExecuteWindowTest;

// One column per kind, a row per value; NULL in each column somewhere.
const QString kQuery = QStringLiteral(
    "SELECT k, d, f, ts, tz, dt, tm, m FROM (VALUES "
    "(1, float8 '0.1', float4 '0.1', timestamp '2024-02-29 00:00:00', "
    "timestamptz 'infinity', date '2024-02-29', time '00:00:00', "
    "money '92233720368547758.07'), "
    "(2, 1 / float8 '3', float4 '0.33333334', timestamp '2024-02-29 13:14:15.5', "
    "timestamptz '-infinity', date 'infinity', time '12:00:00.5', "
    "money '-92233720368547758.08'), "
    "(3, float8 '123456789.123456789', float4 '1234567', timestamp 'infinity', NULL, "
    "date '-infinity', time '23:59:59.999999', money '1234567.891'), "
    "(4, float8 '1e20', float4 '1.5e10', timestamp '-infinity', NULL, NULL, NULL, money '0'), "
    "(5, float8 '1.5e-7', float4 '-0', timestamp '1899-12-30 00:00:00', NULL, "
    "date '1899-12-30', time '07:08:09', money '-0.01'), "
    "(6, float8 '-0', float4 'NaN', timestamp '0001-01-01 00:00:00.000001', NULL, NULL, NULL, "
    "NULL), "
    "(7, float8 'Infinity', float4 '-Infinity', NULL, NULL, NULL, NULL, NULL), "
    "(8, float8 '-Infinity', NULL, timestamp '9999-12-31 23:59:59', NULL, NULL, NULL, NULL), "
    "(9, float8 'NaN', float4 '3.4028235e38', timestamp '2024-01-01 00:00:00.25', NULL, NULL, "
    "NULL, NULL), "
    "(10, NULL, float4 '1e-45', timestamp '2024-01-01 00:00:00', NULL, NULL, NULL, NULL), "
    "(11, float8 '1e15', float4 '123456', NULL, NULL, NULL, NULL, NULL), "
    "(12, float8 '1e14', float4 '1e-5', NULL, NULL, NULL, NULL, NULL)"
    ") AS t(k, d, f, ts, tz, dt, tm, m) ORDER BY k");

TEST_F(ClientValuesTest, GridCellsAndSavedTextMatchPsql)
{
    OV_REQUIRE_PG_CLUSTER();
    // psql and the program's connection in the same zone (libpq reads it),
    // one whose time zone offset psqlODBC keeps none of: no value here
    // carries one.
    struct Zone
    {
        Zone() { qputenv("PGTZ", "UTC"); }
        ~Zone() { qunsetenv("PGTZ"); }
    } zone;
    const std::vector<CsvRow> client = testsupport::PsqlCsv(kQuery);
    ASSERT_EQ(client.size(), 13u) << "a header and a line per row";

    CChildFrame* window = OpenWindow(testsupport::PgAdoConnectionString());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Run(window, kQuery));
    ASSERT_EQ(WindowStateOf(*window).m_gridList.size(), 1U)
        << testsupport::WindowMessages(window).toStdString();
    CMSHFlexGridCtrl* grid = WindowStateOf(*window).m_gridList[0]->GetControl();
    ASSERT_EQ(grid->GetRows(), 13);
    // The next run takes the grid away.
    std::vector<QStringList> cells;
    for (long r = 0; r < 13; ++r)
    {
        cells.emplace_back();
        for (long c = 1; c <= 8; ++c)
            cells.back() << grid->GetTextMatrix(r, c);
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ExportOptions options;
    options.m_strPath = folder.filePath(QStringLiteral("values.csv"));
    window->SetSaveMode(options);
    ASSERT_TRUE(Run(window, kQuery));
    QFile file(options.m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << options.m_strPath.toStdString();
    // The file writes NULL as an empty field.
    const std::vector<CsvRow> saved =
        testsupport::ParseCsv(QString::fromUtf8(file.readAll()), QString());
    ASSERT_EQ(saved.size(), client.size());

    for (std::size_t r = 1; r < client.size(); ++r)
    {
        SCOPED_TRACE(r);
        ASSERT_EQ(client[r].size(), 8u);
        ASSERT_EQ(saved[r].size(), 8u);
        for (std::size_t c = 0; c < 8; ++c)
        {
            SCOPED_TRACE(c);
            const std::string expected = client[r][c].value_or(QString()).toStdString();
            EXPECT_EQ(cells[r][static_cast<qsizetype>(c)].toStdString(), expected);
            EXPECT_EQ(saved[r][c].value_or(QString()).toStdString(), expected);
        }
    }
}

} // namespace
