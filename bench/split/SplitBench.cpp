// Batch splitting benchmark: a script of 10, 50 and 100 MB with one
// separator line per 1,000 bytes (100,000 in 100 MB) cut into batches by the
// query window's splitter, beside two peers that read the same script line
// by line once and count its separator lines: a plain std::getline loop over
// its UTF-8 bytes in this process, and grep -c over the script as a file.
// Printed per size: the times, the splitter's time per MB (flat when the
// splitter is linear) and the splitter's time against each peer; then the
// time the data layer's PostgreSQL lexer (platform/ado/detail/
// StatementSplitter.h) takes to cut the same script into statements, and its
// time per MB, which must be flat as well.
//
// The script is what a query window hands over: LF line ends, the separator
// GO in upper and lower case, some with blanks and tabs around it, and lines
// that hold GO but do not split (GOTO, GO 5, a comment, a string).
//
// Usage: bench_split [--sizes 10,50,100]
#include "execution/BatchSplitter.h"
#include "platform/ado/detail/StatementSplitter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cctype>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr qsizetype kBytesPerBatch = 1000;

const char* const kSeparatorLines[] = {"GO\n", "go\n", "  GO\t\n", "Go \n"};
const char* const kStatementLines[] = {
    "SELECT id, name, amount FROM orders WHERE id = 42;\n",
    "UPDATE stock SET level = level - 1 WHERE item = 'GO';\n",
    "-- GO is only a separator when it is alone on its line\n",
    "GOTO next_step\n",
    "INSERT INTO log (at, text) VALUES (CURRENT_TIMESTAMP, 'done');\n",
    "GO 5\n",
};

// A script of about nBytes with a separator line closing every
// kBytesPerBatch bytes on average.
QByteArray MakeScript(qsizetype nBytes, long& nSeparators)
{
    QByteArray script;
    script.reserve(nBytes + kBytesPerBatch);
    nSeparators = 0;
    std::size_t nextStatement = 0;
    while (script.size() < nBytes)
    {
        const char* separatorLine = kSeparatorLines[nSeparators % std::size(kSeparatorLines)];
        const qsizetype batchEnd = (nSeparators + 1) * kBytesPerBatch - qstrlen(separatorLine);
        while (script.size() < batchEnd)
            script += kStatementLines[nextStatement++ % std::size(kStatementLines)];
        script += separatorLine;
        ++nSeparators;
    }
    return script;
}

bool IsSeparatorLine(const std::string& line)
{
    std::size_t first = 0;
    std::size_t last = line.size();
    while (first < last && std::isspace(static_cast<unsigned char>(line[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(line[last - 1])))
        --last;
    return last - first == 2 && std::toupper(static_cast<unsigned char>(line[first])) == 'G' &&
           std::toupper(static_cast<unsigned char>(line[first + 1])) == 'O';
}

double Milliseconds(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

struct Measure
{
    double ms = 0;
    long count = -1;
};

Measure RunSplitter(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    const std::deque<QString> batches = SplitQueryBatches(text, QStringLiteral("GO"));
    Measure measure{Milliseconds(timer), static_cast<long>(batches.size()) - 1};
    return measure;
}

// Every ';' of the script ends a statement (none is in a comment or a
// constant), and the separator line at its end is one more.
Measure RunStatementLexer(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    const std::vector<ADODB::detail::PgStatement> statements = ADODB::detail::SplitStatements(text);
    return Measure{Milliseconds(timer), static_cast<long>(statements.size())};
}

Measure RunGetline(const QByteArray& script)
{
    std::istringstream stream(script.toStdString());
    QElapsedTimer timer;
    timer.start();
    Measure measure;
    measure.count = 0;
    std::string line;
    while (std::getline(stream, line))
        if (IsSeparatorLine(line))
            ++measure.count;
    measure.ms = Milliseconds(timer);
    return measure;
}

Measure RunGrep(const QString& path)
{
    QProcess grep;
    QElapsedTimer timer;
    timer.start();
    grep.start(QStringLiteral("grep"),
               {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("-x"),
                QStringLiteral("[[:space:]]*GO[[:space:]]*"), path});
    Measure measure;
    if (!grep.waitForFinished(-1) || grep.exitStatus() != QProcess::NormalExit)
        return measure;
    measure.ms = Milliseconds(timer);
    measure.count = grep.readAllStandardOutput().trimmed().toLong();
    return measure;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes = {10, 50, 100};
    const QStringList args = app.arguments();
    const qsizetype sizesAt = args.indexOf(QStringLiteral("--sizes"));
    if (sizesAt > 0 && sizesAt + 1 < args.size())
    {
        sizes.clear();
        for (const QString& size : args[sizesAt + 1].split(u','))
            sizes.append(size.toInt());
    }
    QTemporaryDir folder;
    if (!folder.isValid())
    {
        std::fprintf(stderr, "No temporary folder.\n");
        return 1;
    }
    std::printf("%8s %11s %11s %9s %11s %10s %9s %9s %11s %9s %9s\n", "MB", "separators",
                "split ms", "ms/MB", "getline ms", "grep ms", "/getline", "/grep", "statements",
                "pg ms", "pg ms/MB");
    int result = 0;
    for (const int nMegabytes : sizes)
    {
        long nSeparators = 0;
        const QByteArray script = MakeScript(qsizetype(nMegabytes) * 1000 * 1000, nSeparators);
        const QString path = folder.filePath(QStringLiteral("script.sql"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        {
            std::fprintf(stderr, "Cannot write %s.\n", qPrintable(path));
            return 1;
        }
        file.close();
        const QString text = QString::fromUtf8(script);

        const Measure split = RunSplitter(text);
        const Measure getline = RunGetline(script);
        const Measure grep = RunGrep(path);
        const Measure statements = RunStatementLexer(text);
        const long nStatements = static_cast<long>(script.count(';')) + 1;
        const double megabytes = static_cast<double>(script.size()) / 1e6;
        std::printf("%8.1f %11ld %11.1f %9.2f %11.1f %10.1f %9.2f %9.2f %11ld %9.1f %9.2f\n",
                    megabytes, nSeparators, split.ms, split.ms / megabytes, getline.ms, grep.ms,
                    split.ms / getline.ms, grep.ms > 0 ? split.ms / grep.ms : 0.0, statements.count,
                    statements.ms, statements.ms / megabytes);
        if (statements.count != nStatements)
        {
            std::fprintf(stderr, "Statement counts differ: made %ld, lexed %ld\n", nStatements,
                         statements.count);
            result = 1;
        }
        if (split.count != nSeparators || getline.count != nSeparators || grep.count != nSeparators)
        {
            std::fprintf(stderr,
                         "Separator counts differ: made %ld, split %ld, getline %ld, grep %ld\n",
                         nSeparators, split.count, getline.count, grep.count);
            result = 1;
        }
    }
    return result;
}
