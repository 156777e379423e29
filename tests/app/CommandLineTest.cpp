// The command line: switches and their values, what the program refuses,
// the file lists, and the dispatch with its exit status.
#include "app/BatchCommandLineInfo.h"
#include "app/MainApp.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

namespace
{
const QString kNone = QString::fromLatin1(kNoValueMarker);

struct ParseCase
{
    QStringList arguments;
    std::map<QString, QString> switches; // every switch expected, with its value
    bool batch;                          // a batch switch is present
    QString fileName;                    // the shell's file, when it opens one
    QString refusal;                     // first line of the refusal; empty: accepted
};

void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.arguments.join(QLatin1Char(' ')).toStdString();
}

class CommandLineParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(CommandLineParse, ReadsSwitchesValuesAndRefusesWhatWouldBeIgnored)
{
    const ParseCase& c = GetParam();
    CBatchCommandLineInfo info;
    info.ParseCommandLine(c.arguments);
    EXPECT_EQ(info.m_switches.size(), static_cast<qsizetype>(c.switches.size()));
    for (const auto& [name, value] : c.switches)
    {
        EXPECT_TRUE(info.Has(name)) << name.toStdString();
        EXPECT_EQ(info.Value(name), value) << name.toStdString();
    }
    EXPECT_EQ(info.IsBatchSwitchPresent(), c.batch);
    const bool opensFile = !c.fileName.isEmpty();
    EXPECT_EQ(info.m_nShellCommand == CBatchCommandLineInfo::FileOpen, opensFile);
    if (opensFile)
    {
        EXPECT_EQ(info.m_strFileName, c.fileName);
    }
    const QString refusal = info.CheckSwitchUse();
    if (c.refusal.isEmpty())
    {
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
    }
    else
    {
        EXPECT_EQ(refusal.section(QLatin1Char('\n'), 0, 1), c.refusal) << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(QStringLiteral("\n\n")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineParse,
    testing::Values(
        // Every switch with a value.
        ParseCase{{"-c", "DSN=a", "-i", "/q/in.sql", "-o", "out.csv", "-k", "'", "-d", ";;", "-nf",
                   "1", "-q", "0", "-g", "/logs/run.log", "-t", "2"},
                  {{"c", "DSN=a"},
                   {"i", "/q/in.sql"},
                   {"o", "out.csv"},
                   {"k", "'"},
                   {"d", ";;"},
                   {"nf", "1"},
                   {"q", "0"},
                   {"g", "/logs/run.log"},
                   {"t", "2"}},
                  true,
                  "",
                  ""},
        // Upper-case -C, -F and -E are the same switches.
        ParseCase{{"-C", "DSN=a", "-F", "a.sql|b.sql"},
                  {{"C", "DSN=a"}, {"F", "a.sql|b.sql"}},
                  true,
                  "",
                  ""},
        ParseCase{{"-C", "DSN=a", "-E", "a.sql"}, {{"C", "DSN=a"}, {"E", "a.sql"}}, true, "", ""},
        // A value holding blanks, '=' and ';' arrives as one argument.
        ParseCase{{"-c", "Provider=MSDASQL;Extended Properties=\"DSN=x y\"", "-e", "a b.sql"},
                  {{"c", "Provider=MSDASQL;Extended Properties=\"DSN=x y\""}, {"e", "a b.sql"}},
                  true,
                  "",
                  ""},
        // Switches without values hold the marker; -k directly followed by
        // -d leaves -k without one.
        ParseCase{{"-c", "DSN=a", "-i", "in.sql", "-o", "o.csv", "-k", "-d", ";", "-nf", "-q"},
                  {{"c", "DSN=a"},
                   {"i", "in.sql"},
                   {"o", "o.csv"},
                   {"k", kNone},
                   {"d", ";"},
                   {"nf", kNone},
                   {"q", kNone}},
                  true,
                  "",
                  ""},
        // An empty argument is a value: no qualifier.
        ParseCase{{"-c", "DSN=a", "-i", "in.sql", "-o", "o.csv", "-k", ""},
                  {{"c", "DSN=a"}, {"i", "in.sql"}, {"o", "o.csv"}, {"k", ""}},
                  true,
                  "",
                  ""},
        ParseCase{{"-c"}, {{"c", kNone}}, true, "", ""},
        ParseCase{{"-e", "-g", "log.txt"}, {{"e", kNone}, {"g", "log.txt"}}, true, "", ""},
        // Paths beginning with '/' are files and values, never switches.
        ParseCase{{"/home/u/a.sql"}, {}, false, "/home/u/a.sql", ""},
        ParseCase{{"-c", "/home/u/x.udl", "-f", "/home/u/a.sql"},
                  {{"c", "/home/u/x.udl"}, {"f", "/home/u/a.sql"}},
                  true,
                  "",
                  ""},
        ParseCase{{"relative/b.sql"}, {}, false, "relative/b.sql", ""},
        // Unknown switches and shell switches: without a batch switch the
        // dispatch gives the usage text alone; beside one they are refused,
        // as the run would drop them. Lower-case-only switches in capitals
        // take their value and are not read: here -o is without -i, which a
        // run that only opens a window ignores.
        ParseCase{{"-x"}, {{"x", kNone}}, false, "", ""},
        ParseCase{{"-p", "a.sql"}, {{"p", "a.sql"}}, false, "", ""},
        ParseCase{{"-x", "a.sql", "b.sql"}, {{"x", "a.sql"}}, false, "", ""},
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "-x"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}, {"x", kNone}},
                  true,
                  "",
                  "-x\nUnknown switch."},
        ParseCase{{"-c", "DSN=a", "-I", "in.sql", "-o", "o.csv"},
                  {{"c", "DSN=a"}, {"I", "in.sql"}, {"o", "o.csv"}},
                  true,
                  "",
                  ""},
        ParseCase{
            {"-c", "DSN=a", "-e", "a.sql", "-G", "l.txt", "-T", "-NF", "x", "-Q", "-K", "-D", "-O"},
            {{"c", "DSN=a"},
             {"e", "a.sql"},
             {"G", "l.txt"},
             {"T", kNone},
             {"NF", "x"},
             {"Q", kNone},
             {"K", kNone},
             {"D", kNone},
             {"O", kNone}},
            true,
            "",
            ""},
        ParseCase{{"-"}, {{"", kNone}}, false, "", ""},
        // Given twice, also in both cases: the later value counts.
        ParseCase{{"-c", "DSN=a", "-c", "DSN=b", "-f", "a.sql"},
                  {{"c", "DSN=b"}, {"f", "a.sql"}},
                  true,
                  "",
                  ""},
        ParseCase{{"-c", "DSN=a", "-C", "DSN=b", "-f", "a.sql"},
                  {{"C", "DSN=b"}, {"f", "a.sql"}},
                  true,
                  "",
                  ""},
        ParseCase{{"-E", "a.sql", "-c", "DSN=a", "-e", "b.sql", "-g", "x.log", "-g"},
                  {{"c", "DSN=a"}, {"e", "b.sql"}, {"g", kNone}},
                  true,
                  "",
                  ""},
        // Plain arguments that are no switch's value.
        ParseCase{{"a.sql", "-c", "DSN=a"},
                  {{"c", "DSN=a"}},
                  true,
                  "",
                  "'a.sql'\nThe argument is no switch's value."},
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "b.sql"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}},
                  true,
                  "",
                  "'b.sql'\nThe argument is no switch's value."},
        // Two file names without switches: the first opens.
        ParseCase{{"a.sql", "b.sql"}, {}, false, "a.sql", ""},
        // -f wins over -e; -g and -t count only in a run that executes
        // and are ignored elsewhere, as are -t without -g.
        ParseCase{{"-c", "DSN=a", "-f", "a.sql", "-e", "b.sql"},
                  {{"c", "DSN=a"}, {"f", "a.sql"}, {"e", "b.sql"}},
                  true,
                  "",
                  ""},
        ParseCase{
            {"-c", "DSN=a", "-g", "log.txt"}, {{"c", "DSN=a"}, {"g", "log.txt"}}, true, "", ""},
        ParseCase{{"-c", "DSN=a", "-f", "a.sql", "-g", "log.txt", "-t"},
                  {{"c", "DSN=a"}, {"f", "a.sql"}, {"g", "log.txt"}, {"t", kNone}},
                  true,
                  "",
                  ""},
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "-t"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}, {"t", kNone}},
                  true,
                  "",
                  ""},
        // -f wins over -i as over -e: the files open for a user and nothing
        // runs. -i or -o losing to -e would never write its output while
        // the run reports success.
        ParseCase{{"-c", "DSN=a", "-f", "a.sql", "-i", "b.sql", "-o", "o.csv"},
                  {{"c", "DSN=a"}, {"f", "a.sql"}, {"i", "b.sql"}, {"o", "o.csv"}},
                  true,
                  "",
                  ""},
        ParseCase{{"-c", "DSN=a", "-F", "a.sql", "-e", "c.sql", "-i", "b.sql", "-o", "o.csv"},
                  {{"c", "DSN=a"}, {"F", "a.sql"}, {"e", "c.sql"}, {"i", "b.sql"}, {"o", "o.csv"}},
                  true,
                  "",
                  ""},
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "-i", "b.sql", "-o", "o.csv"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}, {"i", "b.sql"}, {"o", "o.csv"}},
                  true,
                  "",
                  "-i <input file>\nCannot be combined with -e <file list to load and execute "
                  "separated by pipe (|)>."},
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "-o", "o.csv"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}, {"o", "o.csv"}},
                  true,
                  "",
                  "-o <output file>\nCannot be combined with -e <file list to load and execute "
                  "separated by pipe (|)>."},
        // The output switches without -i are not read: a window opens with
        // the connection, and a run of -e has no output for them to shape.
        ParseCase{{"-c", "DSN=a", "-o", "o.csv"}, {{"c", "DSN=a"}, {"o", "o.csv"}}, true, "", ""},
        ParseCase{
            {"-c", "DSN=a", "-e", "a.sql", "-d", ";", "-k", "'", "-nf", "-q"},
            {{"c", "DSN=a"}, {"e", "a.sql"}, {"d", ";"}, {"k", "'"}, {"nf", kNone}, {"q", kNone}},
            true,
            "",
            ""},
        ParseCase{{"-nf"}, {{"nf", kNone}}, false, "", ""},
        // A flag's value that is no number is judged by batch mode, where
        // it knows whether the switch counts.
        ParseCase{{"-c", "DSN=a", "-e", "a.sql", "-g", "l.txt", "-t", "yes"},
                  {{"c", "DSN=a"}, {"e", "a.sql"}, {"g", "l.txt"}, {"t", "yes"}},
                  true,
                  "",
                  ""}));

TEST(CommandLineFlags, NoValueOrANumberAboveZeroSwitchesOn)
{
    const struct
    {
        QString value;
        bool on;
        bool bad;
    } cases[] = {{kNone, true, false}, {"1", true, false},   {"12", true, false},
                 {"0", false, false},  {"-3", false, false}, {" 2 ", true, false},
                 {"x", false, true},   {"", false, true}};
    for (const auto& c : cases)
    {
        bool bad = false;
        EXPECT_EQ(IsFlagSwitchOn(c.value, &bad), c.on) << c.value.toStdString();
        EXPECT_EQ(bad, c.bad) << c.value.toStdString();
    }
}

TEST(CommandLineFileList, TakesTrimmedPiecesFollowedByABar)
{
    const struct
    {
        QString text;
        QStringList files;
    } cases[] = {
        {"a.sql|", {"a.sql"}},
        {" a.sql | /x/b c.sql |", {"a.sql", "/x/b c.sql"}},
        {"a.sql||b.sql||", {"a.sql", "b.sql"}},
        {"a.sql|b.sql", {"a.sql"}}, // the piece after the last bar is not taken
        {"|", {}},
        {kNone.toLower() + "|a.sql|", {"a.sql"}},
    };
    for (const auto& c : cases)
    {
        QStringList files{"left over"};
        SplitFileList(files, c.text);
        EXPECT_EQ(files, c.files) << c.text.toStdString();
    }
}

// A refused command line shows the usage text after the reason and ends the
// program with exit status 2; a lone -nf or an unknown switch without a
// batch switch is no batch run and gets the usage text alone. The
// connection is the later of -c and -C, whichever comes first.
TEST(CommandLineDispatch, ARefusedCommandLineShowsTheUsageAndEndsWithStatusTwo)
{
    const struct
    {
        QStringList arguments;
        QString prefix;
    } cases[] = {
        {{"-x"}, ""},
        {{"-p", "a.sql"}, ""},
        {{"-"}, ""},
        {{"-c", "DSN=a", "-e", "a.sql", "-x"}, "-x\nUnknown switch.\n\n"},
        {{"-nf"}, ""},
        {{"-c", "DSN=a", "-e", "a.sql", "-o", "o.csv"},
         "-o <output file>\nCannot be combined with -e <file list to load and execute separated "
         "by pipe (|)>.\n\n"},
        {{"-c", "DSN=a", "-e", "a.sql", "-i", "b.sql", "-o", "o.csv"},
         "-i <input file>\nCannot be combined with -e <file list to load and execute separated "
         "by pipe (|)>.\n\n"},
        // The earlier connection is empty, the later one is read: the run
        // goes on to its empty file list.
        {{"-c", "", "-C", "DSN=a", "-e", ""},
         "-e <file list to load and execute separated by pipe (|)>\nMissing or invalid "
         "parameter value.\n\n"},
        {{"-C", "", "-c", "DSN=a", "-e", ""},
         "-e <file list to load and execute separated by pipe (|)>\nMissing or invalid "
         "parameter value.\n\n"},
        // The later connection is empty: refused, whatever came before.
        {{"-c", "DSN=a", "-C", "", "-e", "a.sql"},
         "-c <data link file name or ADO connection string>\nMissing parameter value.\n\n"},
        {{"-C", "DSN=a", "-c", "", "-e", "a.sql"},
         "-c <data link file name or ADO connection string>\nMissing parameter value.\n\n"},
        {{"-e", "a.sql"}, ""}, // batch switches without -c
        {{"-c", "", "-e", "a.sql"},
         "-c <data link file name or ADO connection string>\nMissing parameter value.\n\n"},
        {{"-c", "DSN=a", "-e", ""},
         "-e <file list to load and execute separated by pipe (|)>\nMissing or invalid "
         "parameter value.\n\n"},
        {{"-c", "DSN=a", "-i", "in.sql"},
         "-o <output file>\nMissing or invalid parameter value. Required when -i <input file> "
         "is specified.\n\n"},
    };
    for (const auto& c : cases)
    {
        CMainApp app;
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_FALSE(app.ProcessCommandLine(c.arguments)) << c.prefix.toStdString();
        EXPECT_EQ(app.m_nExitStatus, 2);
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_EQ(script.Requests()[0].text,
                  c.prefix + CommandLineUsageText() +
                      QStringLiteral("\n\nMore information can be found in the Readme.htm."));
    }
}

// A list of only bars names no file: batch mode opens one window with the
// connection alone, for a user; without a display there is none, and a run
// of -e that executes nothing would never end: refused there.
TEST(CommandLineFileList, OnlyBarsOpenAWindowWithTheConnectionWhereAUserIsThere)
{
    const struct
    {
        const char* list;
        bool bUnattended;
        bool bAccepted;
        int execute;
    } cases[] = {
        {"-f", false, true, 0},
        {"-e", false, true, 1},
        {"-e", true, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.list) + (c.bUnattended ? " without a display" : ""));
        CBatchCommandLineInfo info;
        info.ParseCommandLine({"-c", "DSN=a", c.list, " | |"});
        ASSERT_TRUE(info.CheckSwitchUse().isEmpty());
        CMainApp app;
        app.m_bUnattended = c.bUnattended;
        QStringList files{"left over"};
        ExportOptions record;
        QString commandLine;
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_EQ(app.ReadBatchFiles(info, files, record, commandLine) != FALSE, c.bAccepted);
        EXPECT_TRUE(files.isEmpty());
        EXPECT_EQ(app.m_bBatchExecute, c.execute);
        EXPECT_EQ(app.m_nExitStatus, c.bAccepted ? 0 : 2);
        EXPECT_EQ(script.Requests().size(), c.bAccepted ? 0u : 1u);
    }
}
} // namespace

namespace
{
struct OutputCase
{
    QStringList arguments; // after -i in.sql
    int format;
    QString qualifier;
    QString delimiter;
    int fieldNames;
    int publish; // 1 Excel, 2 HTML, 3 XML as HTML table
    QString logged;
};

void PrintTo(const OutputCase& c, std::ostream* os)
{
    *os << c.arguments.join(QLatin1Char(' ')).toStdString();
}

class BatchOutputSwitches : public testing::TestWithParam<OutputCase>
{
};

TEST_P(BatchOutputSwitches, FillTheExportRecordAndTheLoggedCommandLine)
{
    const OutputCase& c = GetParam();
    const QString folder = testsupport::MakeTempFolder("batchout");
    CBatchCommandLineInfo info;
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(QStringLiteral("<dir>"), folder);
    info.ParseCommandLine(QStringList{"-c", "DSN=x", "-i", "in.sql"} + arguments);
    ASSERT_TRUE(info.CheckSwitchUse().isEmpty());
    CMainApp app;
    ExportOptions record;
    QString commandLine;
    testsupport::ScopedModalScript noDialog({});
    ASSERT_TRUE(app.ReadBatchOutput(info, "/w/in.sql", record, commandLine));
    EXPECT_EQ(record.m_nFormat, c.format);
    EXPECT_EQ(record.m_strQualifier, c.qualifier);
    EXPECT_EQ(record.m_strDelimiter, c.delimiter);
    EXPECT_EQ(record.m_bFieldNames, c.fieldNames);
    EXPECT_EQ(record.m_bPublishToExcel, c.publish == 1 ? 1 : 0);
    EXPECT_EQ(record.m_bOpenHtml, c.publish == 2 ? 1 : 0);
    EXPECT_EQ(record.m_bXmlAsHtmlTable, c.publish == 3 ? 1 : 0);
    QString logged = c.logged;
    EXPECT_EQ(commandLine, logged.replace(QStringLiteral("<dir>"), folder));
    EXPECT_EQ(app.m_nExitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BatchOutputSwitches,
    testing::Values(
        // A delimited file without -k and -d: double quotes and commas.
        OutputCase{{"-o", "<dir>/a.csv"},
                   1,
                   "\"",
                   ",",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.csv\" -k \"\"\"\" -d \",\" "},
        // The extension in capitals; a folder that does not exist is made.
        OutputCase{{"-o", "<dir>/new/sub/A.CSV", "-k", "", "-d", ""},
                   1,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/new/sub/A.CSV\" "},
        OutputCase{{"-o", "<dir>/a.txt", "-k", "'", "-d", ";;;", "-nf", "0"},
                   1,
                   "'",
                   ";;;",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.txt\" -k \"'\" -d \";;;\" "},
        OutputCase{{"-o", "<dir>/a.txt", "-k", "`", "-d", "\\T", "-nf"},
                   1,
                   "`",
                   "\t",
                   0,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.txt\" -k \"`\" -d \"\\t\" "},
        OutputCase{{"-o", "<dir>/a.csv", "-nf", "2", "-q"},
                   1,
                   "\"",
                   ",",
                   0,
                   1,
                   "-i \"/w/in.sql\" -o \"<dir>/a.csv\" -k \"\"\"\" -d \",\" -q "},
        OutputCase{{"-o", "<dir>/a.html", "-q", "1"},
                   2,
                   "",
                   "",
                   1,
                   2,
                   "-i \"/w/in.sql\" -o \"<dir>/a.html\" -q "},
        OutputCase{{"-o", "<dir>/a.htm", "-q", "0"},
                   2,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.htm\" "},
        OutputCase{{"-o", "<dir>/a.xml", "-q"},
                   3,
                   "",
                   "",
                   1,
                   3,
                   "-i \"/w/in.sql\" -o \"<dir>/a.xml\" -q "},
        OutputCase{
            {"-o", "<dir>/a.adtg"}, 4, "", "", 1, 0, "-i \"/w/in.sql\" -o \"<dir>/a.adtg\" "},
        // -k, -d and -nf shape delimited text only and are ignored with
        // another format, whatever their values; -q has no effect on ADTG.
        OutputCase{{"-o", "<dir>/a.html", "-k", "x", "-d", ";,", "-nf"},
                   2,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.html\" "},
        OutputCase{{"-o", "<dir>/a.xml", "-k", "'", "-d", ";", "-nf", "1"},
                   3,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.xml\" "},
        OutputCase{
            {"-o", "<dir>/a.adtg", "-q"}, 4, "", "", 1, 0, "-i \"/w/in.sql\" -o \"<dir>/a.adtg\" "},
        // So is a flag's value that is no number where the flag is ignored.
        OutputCase{{"-o", "<dir>/a.html", "-nf", "yes"},
                   2,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.html\" "},
        OutputCase{{"-o", "<dir>/a.adtg", "-q", "yes"},
                   4,
                   "",
                   "",
                   1,
                   0,
                   "-i \"/w/in.sql\" -o \"<dir>/a.adtg\" "}));

// Values of the output switches that cannot be used are refused with their
// message, and the program ends with status 2.
TEST(BatchOutputRefusals, ShowTheSwitchesMessageAndEndWithTwo)
{
    const QString folder = testsupport::MakeTempFolder("batchrefuse");
    const struct
    {
        QStringList arguments;
        QString text;
        UINT icon;
    } cases[] = {
        {{"-o", "<dir>/a.xls"},
         "-o <output file>\nInvalid parameter value.\n\n'<dir>/a.xls'\nMissing or invalid file "
         "extension. Valid file extensions are: .csv, .txt, .htm, .html, .xml, or .adtg.",
         MB_ICONERROR},
        {{"-o", "<dir>/noextension"},
         "-o <output file>\nInvalid parameter value.\n\n'<dir>/noextension'\nMissing or invalid "
         "file extension. Valid file extensions are: .csv, .txt, .htm, .html, .xml, or .adtg.",
         MB_ICONERROR},
        {{"-o", "<dir>/a*b.csv"},
         "-o <output file>\nInvalid parameter value.\n\n'<dir>/a*b.csv'\n\n",
         MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-k"},
         "-k <qualifier>\nInvalid parameter value.\n\nValid values are:\nDouble quote (\"); Single "
         "quote ('); Back quote (`); or an empty string.",
         MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-k", "x"},
         "-k <qualifier>\nInvalid parameter value.\n\nx\nValid values are:\nDouble quote (\"); "
         "Single quote ('); Back quote (`); or an empty string.",
         MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-k", "\"\""},
         "-k <qualifier>\nInvalid parameter value.\n\n\"\"\nValid values are:\nDouble quote (\"); "
         "Single quote ('); Back quote (`); or an empty string.",
         MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-d"}, "-d <delimiter>\nInvalid parameter value.\n\n", MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-d", ";,"},
         "-d <delimiter>\nInvalid parameter value.\n\n;,\nCannot contain mixed characters.",
         MB_ICONERROR},
        {{"-o", "<dir>/a.csv", "-k", "`", "-q"},
         "-k <qualifier>\nParameter value back quote (`) cannot be combined with -q "
         "<auto-publish flag> parameter.",
         MB_ICONINFORMATION},
        // A flag's value that is no number would read as off where the
        // flag counts.
        {{"-o", "<dir>/a.csv", "-nf", "yes"},
         "-nf <no field names flag>\nInvalid parameter value.\n'yes'\nValid values are: none, or "
         "a number.\n\nUsage:",
         MB_ICONINFORMATION},
        {{"-o", "<dir>/a.html", "-q", "on"},
         "-q <auto-publish flag>\nInvalid parameter value.\n'on'\nValid values are: none, or a "
         "number.\n\nUsage:",
         MB_ICONINFORMATION},
    };
    for (const auto& c : cases)
    {
        QStringList arguments = c.arguments;
        arguments.replaceInStrings(QStringLiteral("<dir>"), folder);
        QString text = c.text;
        text.replace(QStringLiteral("<dir>"), folder);
        SCOPED_TRACE(arguments.join(' ').toStdString());
        CBatchCommandLineInfo info;
        info.ParseCommandLine(QStringList{"-c", "DSN=x", "-i", "in.sql"} + arguments);
        CMainApp app;
        ExportOptions record;
        QString commandLine;
        testsupport::ScopedModalScript script({IDOK});
        EXPECT_FALSE(app.ReadBatchOutput(info, "/w/in.sql", record, commandLine));
        EXPECT_EQ(app.m_nExitStatus, 2);
        ASSERT_EQ(script.Requests().size(), 1u);
        EXPECT_TRUE(script.Requests()[0].text.startsWith(text))
            << script.Requests()[0].text.toStdString();
        EXPECT_EQ(script.Requests()[0].type & MB_ICONMASK, c.icon);
    }
}
} // namespace
