// Publishing a delimited export as a workbook through LibreOffice Calc: the
// column formats and import options given to Calc, the workbook made from a
// real file and read back through Calc (a text column of leading-zero
// numbers stays text, a numeric column becomes numbers, a cell keeps at
// most 32,767 characters), the notes of what the workbook left out, its
// sheet name, and the failures, after which nothing new is left under the
// workbook name and no temporary file remains.
#include "results/ExcelPublish.h"
#include "platform/shell/CalcConversion.h"
#include "platform/shell/DesktopOpen.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

namespace
{
// An unreadable file gives no bytes, so a workbook that could not be read back shows up as an
// empty text in the comparisons.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the publishing against real files in a folder of its own, with the desktop replaced by a
// recorder. The opener and the Calc locator are set through functions outside the fixture, so
// SetUp keeps the previous ones and TearDown puts them back for later tests.
class ExcelPublishTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testsupport::MakeTempFolder("publish");
        // The opener only notes the address and answers with m_bOpenerAccepts, so no program
        // starts. It captures this fixture, which is why it must not stay installed after the
        // test.
        m_previousOpener = shell::SetDesktopOpener(
            [this](const QUrl& url)
            {
                m_opened.push_back(url);
                return m_bOpenerAccepts;
            });
        // With no locator of its own set, a test uses the Calc that FindCalcProgram finds on the
        // machine. The failure test sets another one later.
        m_previousLocator = shell::SetCalcLocator(nullptr);
    }
    void TearDown() override
    {
        shell::SetDesktopOpener(std::move(m_previousOpener));
        shell::SetCalcLocator(std::move(m_previousLocator));
    }

    // Replaces a file that is already there and closes it before returning, so another process
    // such as Calc can read all the bytes. The result is the full path.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return file.fileName();
    }

    // The workbook's first sheet as Calc writes it back as comma-separated
    // text: text cells quoted, numbers not.
    QString ReadBack(const QString& workbook, const char* format = "csv:Text - txt - csv "
                                                                   "(StarCalc):44,34,76,1")
    {
        // The text goes to a second folder, so reading a workbook back adds nothing to the folder
        // that Leftovers examines.
        const QString back = testsupport::MakeTempFolder("back");
        shell::CalcConversion conversion;
        conversion.input = workbook;
        conversion.outputFormat = QString::fromLatin1(format);
        conversion.outputFolder = back;
        QString output;
        QString error;
        EXPECT_TRUE(shell::ConvertWithCalc(conversion, output, error)) << error.toStdString();
        // Trimming takes off the final line break, so the expected texts end with their last cell.
        return QString::fromUtf8(ReadAll(output)).trimmed();
    }

    // Names of the folder's entries other than the ones given.
    QStringList Leftovers(const QStringList& expected) const
    {
        // Folders and hidden entries are included, because the conversion works in a temporary
        // folder beside the delimited file, and that has to be gone as well.
        QStringList names =
            QDir(m_folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString& name : expected)
            names.removeAll(name);
        return names;
    }

    QString m_folder;
    std::vector<QUrl> m_opened;
    // Set to false, it plays a desktop that refuses to open the workbook.
    bool m_bOpenerAccepts = true;
    shell::DesktopOpener m_previousOpener;
    shell::CalcLocator m_previousLocator;
};
} // namespace

TEST(ExcelPublishFormats, ColumnFormatsAreGeneralForNumericPositionsAndTextForTheRest)
{
    // A column count of zero or below gives no formats, whatever positions are listed. In the last
    // check the positions count from 0 and the columns from 1: positions 1 and 3 make columns 2
    // and 4 general (1), the others are text (2), and position 7 is dropped because there are only
    // four columns.
    EXPECT_TRUE(BuildExcelColumnFormats({0, 1}, 0).empty());
    EXPECT_TRUE(BuildExcelColumnFormats({}, -1).empty());
    const std::vector<ExcelColumnFormat> expected{{1, 2}, {2, 1}, {3, 2}, {4, 1}};
    EXPECT_EQ(BuildExcelColumnFormats({1, 3, 7}, 4), expected);
}

TEST(ExcelPublishFormats, ImportOptionsFollowTheExportsQualifierAndDelimiter)
{
    const std::vector<ExcelColumnFormat> formats{{1, 2}, {2, 1}};
    struct Case
    {
        QString qualifier;
        QString delimiter;
        QString options;
    };
    // The first field is the character code of the delimiter, 44 for a comma and 9 for a tab. A
    // longer delimiter gives the code of its first character with /MRG, so two bars and a bar with
    // a semicolon read alike. The second field is the code of a qualifier of one character; an
    // empty or longer one falls back to 34, the double quote. The formats follow as column/format
    // pairs: {1, 2}, {2, 1} becomes 1/2/2/1.
    const Case cases[] = {
        {"\"", ",", "44,34,76,1,1/2/2/1,1033"},       {"'", ",", "44,39,76,1,1/2/2/1,1033"},
        {"", ";", "59,34,76,1,1/2/2/1,1033"},         {"''", "\t", "9,34,76,1,1/2/2/1,1033"},
        {"\"", "||", "124/MRG,34,76,1,1/2/2/1,1033"}, {"\"", "|;", "124/MRG,34,76,1,1/2/2/1,1033"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildCalcImportOptions(c.qualifier, c.delimiter, formats), c.options)
            << c.qualifier.toStdString() << " / " << c.delimiter.toStdString();
    // Without formats their field stays in place but empty, so the fields after it keep their
    // positions.
    EXPECT_EQ(BuildCalcImportOptions("\"", ",", {}), "44,34,76,1,,1033");
}

TEST(ExcelPublishFormats, WorkbookAndSheetNamesComeFromTheDelimitedFile)
{
    // The ending is added to the whole file name, not put in place of .csv, so out.csv and out.txt
    // get different workbooks.
    EXPECT_EQ(GetWorkbookPath("/data/out.csv"), "/data/out.csv.xls");
    EXPECT_EQ(GetWorkbookSheetName("/data/out.csv"), "out_csv");
    // 34 characters: the first 30 are kept, then the brackets go.
    EXPECT_EQ(GetWorkbookSheetName("/data/monthly sales [2026] final run.csv"),
              "monthly_sales_2026_final_run");
    // The cut after 30 characters falls just behind the dot, which then turns into the underscore
    // at the end.
    EXPECT_EQ(GetWorkbookSheetName("/data/a much longer name of results.txt"),
              "a_much_longer_name_of_results_");
    // 31 characters stay whole.
    EXPECT_EQ(GetWorkbookSheetName("/d/abcdefghijklmnopqrstuvwxy.csv"),
              "abcdefghijklmnopqrstuvwxy_csv");
}

TEST(ExcelPublishFormats, ALongerOrWiderFileThanASheetHoldsIsNoted)
{
    // A sheet holds 65,536 rows and 256 columns, a cell 32,767 characters.
    ASSERT_EQ(kWorkbookMaxRows, 65536);
    ASSERT_EQ(kWorkbookMaxColumns, 256);
    ASSERT_EQ(kWorkbookMaxCellCharacters, 32767);
    const QString sheet = "The workbook holds only the first 65536 lines and 256 columns of "
                          "'/d/out.csv'; the rest did not fit in its sheet.";
    struct Case
    {
        int nLines;
        int nColumns;
        int nLongTexts;
        QString note;
    };
    // Exactly 65,536 lines and 256 columns bring no note, and one more of either does. A count of
    // -1 is within the limits, so -1 lines with 300 columns is noted for the columns alone. When
    // both limits are passed, the note on the sheet comes first and the one on the cells follows
    // on a new line.
    const Case cases[] = {
        {65536, 256, 0, ""},
        {65537, 1, 0, sheet},
        {10, 257, 0, sheet},
        {-1, -1, 0, ""},
        {-1, 300, 0, sheet},
        {1, 0, 0, ""},
        {1, 0, -1, ""},
        {2, 1, 1,
         "The workbook holds only the first 32767 characters of 1 value(s) of '/d/out.csv'; "
         "the rest did not fit in a cell."},
        {70000, 2, 12,
         sheet + "\nThe workbook holds only the first 32767 characters of 12 value(s) of "
                 "'/d/out.csv'; the rest did not fit in a cell."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WorkbookLimitNote("/d/out.csv", c.nLines, c.nColumns, c.nLongTexts), c.note)
            << c.nLines << " x " << c.nColumns << ", " << c.nLongTexts;
}

TEST_F(ExcelPublishTest, WorkbookKeepsLeadingZeroCodesAsTextAndNumbersAsNumbers)
{
    // Checked first, so a machine without Calc is reported as such and not as a failed conversion.
    ASSERT_FALSE(shell::FindCalcProgram().isEmpty()) << "LibreOffice Calc is part of the set-up";
    const QByteArray text = "\"code\",\"amount\",\"name\"\r\n"
                            "\"007\",1.5,\"Ada, L\"\r\n"
                            "\"0120\",20,\"Chlo\xc3\xa9\"\r\n"
                            "\"42\",-3.25,\"<NULL>\"\r\n";
    const QString csv = Write("out.csv", text);
    QString error;
    // Position 1 is the amount column and 3 is the number of columns. Code and name are not
    // listed, so they are imported as text: 007 keeps its zeros, and 42 comes back quoted although
    // it looks like a number.
    ASSERT_TRUE(PublishCsvInExcel(csv, TRUE, "\"", ",", {1}, 3, error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    const QString workbook = m_folder + "/out.csv.xls";
    EXPECT_EQ(ReadAll(csv), text) << "the delimited file stays as it was";
    EXPECT_EQ(Leftovers({"out.csv", "out.csv.xls"}), QStringList()) << "no temporary file remains";
    // The desktop is asked once, and for the workbook, not for the delimited file.
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(workbook));
    EXPECT_EQ(ReadBack(workbook), QStringLiteral("\"code\",\"amount\",\"name\"\n"
                                                 "\"007\",1.5,\"Ada, L\"\n"
                                                 "\"0120\",20,\"Chloé\"\n"
                                                 "\"42\",-3.25,\"<NULL>\""));
}

// The number the note names is what Calc does: a workbook cell keeps the
// first 32,767 UTF-16 code units of a longer text (a character outside the
// BMP is two of them and is not split).
TEST_F(ExcelPublishTest, AWorkbookCellKeepsAtMost32767Characters)
{
    ASSERT_FALSE(shell::FindCalcProgram().isEmpty()) << "LibreOffice Calc is part of the set-up";
    ASSERT_EQ(kWorkbookMaxCellCharacters, 32767);
    const QString face = QStringLiteral("\U0001F600");
    // The lengths in code units are 32,767, 40,000, 2 * 16,383 + 1 = 32,767 and 2 * 16,384 =
    // 32,768. The last is one too long, and cutting it at the limit would split a face, so the
    // whole face goes and 16,383 of them, 32,766 units, remain.
    const QString values[] = {QString(32767, u'a'), QString(40000, u'b'),
                              face.repeated(16383) + u'c', face.repeated(16384)};
    QByteArray text = "\"v\"\r\n";
    for (const QString& value : values)
        text += "\"" + value.toUtf8() + "\"\r\n";
    const QString csv = Write("long.csv", text);
    QString error;
    ASSERT_TRUE(PublishCsvInExcel(csv, TRUE, "\"", ",", {}, 1, error)) << error.toStdString();
    const QStringList lines = ReadBack(m_folder + "/long.csv.xls").split('\n');
    // One line for the column name and one for each of the four values; fatal, since the loop
    // below reads them by index.
    ASSERT_EQ(lines.size(), 5);
    const QString kept[] = {values[0], values[1].left(32767), values[2], face.repeated(16383)};
    // Compared inside EXPECT_TRUE, so a failure prints the length read back and not two texts of
    // more than 30,000 characters.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i + 1] == '"' + kept[i] + '"')
            << i << ": " << lines[i + 1].size() << " code units read back";
}

TEST_F(ExcelPublishTest, SingleQuotesAndADoubledDelimiterAreReadAsTheExportWroteThem)
{
    const QByteArray text = "'id'||'code'\r\n1||'0042'\r\n2||'a||b'\r\n";
    const QString csv = Write("bars.txt", text);
    QString error;
    // The delimiter is read as merged single bars, yet the two bars in 'a||b' survive because they
    // stand between qualifiers. Position 0 is numeric, so the ids come back as numbers, while 0042
    // stays text.
    ASSERT_TRUE(PublishCsvInExcel(csv, TRUE, "'", "||", {0}, 2, error)) << error.toStdString();
    EXPECT_EQ(ReadBack(m_folder + "/bars.txt.xls"),
              QStringLiteral("\"id\",\"code\"\n1,\"0042\"\n2,\"a||b\""));
}

TEST_F(ExcelPublishTest, SheetIsNamedAfterTheDelimitedFileAndAnOlderWorkbookIsReplaced)
{
    const QString csv = Write("results of the nightly run.1.csv", "\"a\"\r\n\"1\"\r\n");
    const QString workbook = csv + ".xls";
    Write("results of the nightly run.1.csv.xls", "an older workbook");
    QString error;
    ASSERT_TRUE(PublishCsvInExcel(csv, TRUE, "\"", ",", {}, 1, error)) << error.toStdString();
    // This shows only that the old bytes are gone. That a readable workbook took their place is
    // shown by reading it back below.
    EXPECT_NE(ReadAll(workbook), QByteArray("an older workbook"));
    // The flat format is one XML text, so the sheet name can be found with a regular expression.
    // The file name has 32 characters; its first 30 end in the c of csv, and the spaces and dots
    // become underscores.
    const QString flat = ReadBack(workbook, "fods");
    const QRegularExpression sheet("<table:table table:name=\"([^\"]*)\"");
    const QRegularExpressionMatch match = sheet.match(flat);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_EQ(match.captured(1), "results_of_the_nightly_run_1_c");
}

TEST_F(ExcelPublishTest, FailuresLeaveNothingUnderTheWorkbookNameAndSayWhy)
{
    const QString csv = Write("out.csv", "\"a\"\r\n\"1\"\r\n");
    // Stands in for Calc: a script that writes one line to its error output and ends with code 1.
    // Both have to appear in the error text. It needs the execute permission set below to be
    // started.
    const QString fakeCalc = Write("soffice", "#!/bin/sh\necho 'Error: source file could not be "
                                              "loaded' >&2\nexit 1\n");
    QFile::setPermissions(fakeCalc, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    struct Case
    {
        const char* name;
        QString calc; // empty: LibreOffice is not installed
        QString error;
    };
    // The pattern shows what Calc is given: a file in a temporary folder, named out_csv after the
    // sheet and not out.csv. Part of the folder name varies, so this text is matched as a pattern,
    // while the one for a missing LibreOffice is compared exactly.
    const Case cases[] = {
        {"LibreOffice missing", QString(), shell::CalcNotFoundText()},
        {"conversion fails", fakeCalc,
         QRegularExpression::anchoredPattern(
             "LibreOffice Calc could not convert '.*/out\\.csv_.*\\.tmp/out_csv\\.csv' \\(exit "
             "code 1\\)\\.\nError: source file could not be loaded")},
    };
    for (const Case& c : cases)
    {
        m_opened.clear();
        // The path is copied into the locator, so it stays valid after the pass. TearDown puts the
        // previous locator back.
        shell::SetCalcLocator([calc = c.calc] { return calc; });
        QString error;
        EXPECT_FALSE(PublishCsvInExcel(csv, TRUE, "\"", ",", {}, 1, error)) << c.name;
        if (c.calc.isEmpty())
            EXPECT_EQ(error, c.error) << c.name;
        else
            EXPECT_TRUE(QRegularExpression(c.error).match(error).hasMatch())
                << c.name << ": " << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(m_folder + "/out.csv.xls")) << c.name;
        // The script was written to the same folder, so it is among the expected names.
        EXPECT_EQ(Leftovers({"out.csv", "soffice"}), QStringList()) << c.name;
        EXPECT_TRUE(m_opened.empty()) << c.name;
    }

    // A missing delimited file is named.
    QString error;
    // The failing script is still set as Calc from the last pass. The error has to begin with the
    // name of the missing file all the same, and no workbook may appear.
    EXPECT_FALSE(PublishCsvInExcel(m_folder + "/none.csv", TRUE, "\"", ",", {}, 1, error));
    EXPECT_TRUE(error.startsWith("'" + m_folder + "/none.csv'\n")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_folder + "/none.csv.xls"));
}

TEST_F(ExcelPublishTest, AWorkbookTheDesktopCannotOpenIsKeptAndTheFailureTold)
{
    const QString csv = Write("out.csv", "\"a\"\r\n\"1\"\r\n");
    m_bOpenerAccepts = false;
    QString error;
    // False here does not mean that nothing was made: the conversion succeeded and only the
    // opening failed, so the workbook stays, unlike after a failed conversion.
    EXPECT_FALSE(PublishCsvInExcel(csv, TRUE, "\"", ",", {}, 1, error));
    EXPECT_TRUE(error.startsWith("The workbook '" + csv +
                                 ".xls' was saved but could not be "
                                 "opened:\n"))
        << error.toStdString();
    // The first line ends at the line break, so a size beyond the position after it means that
    // some text follows. Its wording is not checked.
    EXPECT_GT(error.size(), error.indexOf('\n') + 1) << "the reason follows";
    EXPECT_TRUE(QFileInfo(csv + ".xls").isFile());
    EXPECT_EQ(Leftovers({"out.csv", "out.csv.xls"}), QStringList());
}
