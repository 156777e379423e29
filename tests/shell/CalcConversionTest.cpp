// Calc's headless conversion: a real round trip through LibreOffice, the
// argument list Calc is given, and every way a conversion can fail (no
// Calc, a Calc that hangs, stops, fails or writes nothing), through
// stand-in programs found by the locator.
#include "platform/shell/CalcConversion.h"

#include "tests/support/ProcessEnd.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>

namespace
{
class CalcConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testsupport::MakeTempFolder("calc");
        // Setting a locator hands back the one before it, which is kept for TearDown. The round
        // trip test runs with this null locator, the others set their own.
        m_previous = shell::SetCalcLocator(nullptr);
    }
    void TearDown() override { shell::SetCalcLocator(std::move(m_previous)); }

    // Returns the full path. The file is closed first, so the contents are on hand for another
    // process. The check is an EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_folder + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return file.fileName();
    }

    // A stand-in for soffice: a shell script with the given body.
    void UseScript(const QByteArray& body)
    {
        // A new file has no execute permission, so it is added here. A second call in the same
        // test replaces the script, since the name stays the same.
        const QString path = Write("soffice", "#!/bin/sh\n" + body + "\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The path is captured by value because the locator is called after this function has
        // returned.
        shell::SetCalcLocator([path] { return path; });
    }

    QString m_folder;
    shell::CalcLocator m_previous;
};

shell::CalcConversion Conversion(const QString& input, const QString& filter, const QString& format,
                                 const QString& folder, int timeoutMs = 300000)
{
    shell::CalcConversion conversion;
    conversion.input = input;
    conversion.inputFilter = filter;
    conversion.outputFormat = format;
    conversion.outputFolder = folder;
    conversion.timeoutMs = timeoutMs;
    return conversion;
}

// A file that cannot be opened reads as empty, so a missing result fails the comparison that
// follows.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST_F(CalcConversionTest, DelimitedTextBecomesAWorkbookAndComesBackWithTheSameCells)
{
    ASSERT_FALSE(shell::FindCalcProgram().isEmpty()) << "LibreOffice Calc is part of the set-up";
    // The quoted name holds a comma and a letter outside ASCII. The comma is plain text here,
    // where ";" separates the fields, but needs its quotes once the text comes back with "," as
    // the separator.
    const QString input = Write("people.csv", "id;name\r\n1;Ada\r\n2;\"Chlo\xc3\xa9, B\"\r\n");
    const QString out = m_folder + "/out";
    QDir().mkpath(out);
    // The filter options begin with character codes: 59 is ";" and 34 is the double quote. The way
    // back uses 44, a comma.
    const shell::CalcConversion toWorkbook =
        Conversion(input, "Text - txt - csv (StarCalc):59,34,76,1", "xls:MS Excel 97", out);
    QString workbook;
    QString error;
    ASSERT_TRUE(shell::ConvertWithCalc(toWorkbook, workbook, error)) << error.toStdString();
    EXPECT_EQ(workbook, out + "/people.xls");
    EXPECT_TRUE(ReadAll(workbook).startsWith("\xd0\xcf\x11\xe0")) << "a compound-file workbook";

    const QString back = m_folder + "/back";
    QDir().mkpath(back);
    const shell::CalcConversion toText =
        Conversion(workbook, QString(), "csv:Text - txt - csv (StarCalc):44,34,76,1", back);
    QString text;
    ASSERT_TRUE(shell::ConvertWithCalc(toText, text, error)) << error.toStdString();
    // Texts come back in quotes and numbers without them, which shows that 1 and 2 were cells with
    // numbers in the workbook. Trimming drops the line end after the last row.
    EXPECT_EQ(QString::fromUtf8(ReadAll(text)).trimmed(),
              QStringLiteral("\"id\",\"name\"\n1,\"Ada\"\n2,\"Chloé, B\""));
}

TEST_F(CalcConversionTest, CalcGetsItsOwnProfileTheFiltersAndTheOutputFolderAsSeparateArguments)
{
    const QString record = m_folder + "/arguments";
    UseScript("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.toUtf8() +
              "'; done\n"
              "printf x > \"$9/in file.xls\"");
    // The blank in the name would give more than ten recorded lines if the arguments were joined
    // and split again.
    const QString input = Write("in file.csv", "a\r\n");
    QString output;
    QString error;
    ASSERT_TRUE(shell::ConvertWithCalc(
        Conversion(input, "Text - txt - csv (StarCalc):44,34,76,1", "xls:MS Excel 97", m_folder),
        output, error))
        << error.toStdString();
    EXPECT_EQ(output, m_folder + "/in file.xls");
    const QStringList arguments =
        QString::fromUtf8(ReadAll(record)).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 10) << arguments.join(" | ").toStdString();
    EXPECT_TRUE(arguments[0].startsWith("-env:UserInstallation=file:///"))
        << arguments[0].toStdString();
    // The part after the first "=" is a file URL, which is turned back into a path to look for the
    // folder.
    const QString profile = QUrl(arguments[0].mid(arguments[0].indexOf('=') + 1)).toLocalFile();
    EXPECT_FALSE(QFileInfo::exists(profile)) << "the profile folder goes with the conversion";
    // The first argument is left out because its profile path is not known beforehand. It was
    // checked by its start above.
    EXPECT_EQ(arguments.mid(1),
              (QStringList{"--headless", "--norestore", "--nolockcheck",
                           "--infilter=Text - txt - csv (StarCalc):44,34,76,1", "--convert-to",
                           "xls:MS Excel 97", "--outdir", m_folder, input}));
}

TEST_F(CalcConversionTest, FailuresAnswerTheirTextAndNoFile)
{
    const QString input = Write("data.csv", "a\r\n");
    struct Case
    {
        const char* name;
        QByteArray script; // empty: no Calc installed
        int timeoutMs;
        bool bStop;
        QString error;
    };
    // Output on either stream ends up in the error text: the case with exit code 3 writes to
    // standard error, the one with exit code 0 to standard output. Exit code 0 alone is no
    // success, the result file must exist as well. "exec" makes the sleep take the place of the
    // script's shell, so no second process is left over when it is ended.
    const Case cases[] = {
        {"no Calc", QByteArray(), 300000, false, shell::CalcNotFoundText()},
        {"Calc fails", "echo 'Error: source file could not be loaded' >&2; exit 3", 300000, false,
         "LibreOffice Calc could not convert '" + input +
             "' (exit code 3).\nError: source file could not be loaded"},
        {"Calc writes nothing", "echo 'Error: source file could not be loaded'; exit 0", 300000,
         false,
         "LibreOffice Calc did not convert '" + input +
             "'.\nError: source file could not be loaded"},
        {"Calc hangs past a 0.5-second limit", "exec sleep 60", 500, false,
         "LibreOffice Calc did not finish converting '" + input + "' within 0.5 seconds."},
        {"stop requested", "exec sleep 60", 300000, true,
         "The conversion of '" + input + "' was stopped."},
    };
    for (const Case& c : cases)
    {
        if (c.script.isEmpty())
            shell::SetCalcLocator([] { return QString(); });
        else
            UseScript(c.script);
        // The callback answers false twice and true from the third call on, so the case passes
        // only if the conversion keeps asking while Calc runs.
        std::atomic<int> polls{0};
        shell::CalcConversion conversion =
            Conversion(input, QString(), "xls:MS Excel 97", m_folder, c.timeoutMs);
        if (c.bStop)
            conversion.stopRequested = [&polls] { return ++polls > 2; };
        // An old value that has to be cleared on failure, so a caller cannot take it for a result.
        QString output = "stale";
        QString error;
        EXPECT_FALSE(shell::ConvertWithCalc(conversion, output, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_TRUE(output.isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(m_folder + "/data.xls")) << c.name;
    }
}

// Calc may say more than a pipe holds before it ends; all of it is read
// while it runs, so it never waits to be read, and its complaints come back
// whole.
TEST_F(CalcConversionTest, ACalcThatSaysMuchStillEndsAndEveryLineIsReported)
{
    const QString input = Write("data.csv", "a\r\n");
    // Both streams are written in turn, 20000 lines each. Reading one to its end before the other
    // would leave the script blocked on a full pipe until the time limit.
    UseScript("i=0; while [ $i -lt 20000 ]; do echo \"line $i of what Calc says\" >&2; "
              "echo \"out $i\"; i=$((i+1)); done; exit 5");
    QString output;
    QString error;
    EXPECT_FALSE(shell::ConvertWithCalc(
        Conversion(input, QString(), "xls:MS Excel 97", m_folder, 120000), output, error));
    const QStringList lines = error.split('\n');
    ASSERT_EQ(lines.size(), 1 + 2 * 20000) << lines.value(0).toStdString();
    EXPECT_EQ(lines[0], "LibreOffice Calc could not convert '" + input + "' (exit code 5).");
    EXPECT_EQ(lines[1], "line 0 of what Calc says");
    EXPECT_EQ(lines[20000], "line 19999 of what Calc says");
    EXPECT_EQ(lines[20001], "out 0");
    EXPECT_EQ(lines[40000], "out 19999");
}

// soffice is a launcher that runs the converter as a child of its own. A
// conversion that ends leaves neither running: stopped while both work, or
// after the launcher went and left its converter behind.
TEST_F(CalcConversionTest, AConversionThatEndsLeavesNoProcessOfCalcRunning)
{
    const QString input = Write("data.csv", "a\r\n");
    const QString pidFile = m_folder + "/converter.pid";
    // The single quotes keep the outer shell from replacing "$$", so the inner shell writes its
    // own process id. "exec" then keeps that id for the sleep, and the file names the process that
    // must be gone at the end.
    const QByteArray converter = "sh -c 'echo $$ > \"" + pidFile.toUtf8() + "\"; exec sleep 60'";
    struct Case
    {
        const char* name;
        QByteArray script;
        bool bStop;
        QString error;
    };
    // In the second case the converter runs in the background with its output sent away, so it
    // does not hold the launcher's pipes open. The launcher waits until the id is written, so the
    // converter is surely running when it exits with 3.
    const Case cases[] = {
        {"stopped while converting", converter, true,
         "The conversion of '" + input + "' was stopped."},
        {"launcher failed and left its converter",
         converter + " >/dev/null 2>&1 &\nwhile [ ! -s '" + pidFile.toUtf8() +
             "' ]; do sleep 0.01; done\nexit 3",
         false, "LibreOffice Calc could not convert '" + input + "' (exit code 3)."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An id left from the case before would end the script's wait at once and would be checked
        // in place of the new converter's.
        QFile::remove(pidFile);
        UseScript(c.script);
        shell::CalcConversion conversion =
            Conversion(input, QString(), "xls:MS Excel 97", m_folder);
        // Stops only once the converter runs.
        if (c.bStop)
            conversion.stopRequested = [&pidFile]
            { return !testsupport::ReadPidFile(pidFile).isEmpty(); };
        QString output;
        QString error;
        EXPECT_FALSE(shell::ConvertWithCalc(conversion, output, error));
        EXPECT_EQ(error, c.error);
        const QString pid = testsupport::ReadPidFile(pidFile);
        ASSERT_FALSE(pid.isEmpty());
        // Five seconds is far less than the converter's sleep of 60, so a converter left alone
        // cannot pass by ending on its own.
        EXPECT_TRUE(testsupport::WaitForProcessEnd(pid, 5000)) << "the converter outlived Calc";
    }
}
