// Any PostgreSQL command text, lexed with standard_conforming_strings on,
// off, and changing from statement to statement as the input's first field
// says: the spans follow each other over the whole text and joined give it
// back; each holds its statement's text, which is never empty or white
// space alone (as psql counts white space); and a span lexed on its own
// gives the same statement again. The fuzzer's time limit per input catches
// a lexer that is slow anywhere.
#include "FuzzInput.h"

#include "platform/ado/detail/StatementSplitter.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace
{
using ADODB::detail::PgStatement;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckStatement(const QString& text, const PgStatement& statement, qsizetype spanBegin)
{
    Check(statement.begin == spanBegin);
    Check(statement.begin <= statement.textBegin && statement.textBegin < statement.textEnd &&
          statement.textEnd <= statement.end && statement.end <= text.size());
    // White space as psql has it: a vertical tab, say, is a token to psql.
    const QString sent = ADODB::detail::StatementText(text, statement);
    Check(std::any_of(sent.begin(), sent.end(),
                      [](QChar c) { return !QStringView(u" \t\n\r\f").contains(c); }));
}

void CheckSplit(const QString& text, bool standardStrings)
{
    const std::vector<PgStatement> statements =
        ADODB::detail::SplitStatements(text, standardStrings);
    qsizetype at = 0;
    QString joined;
    for (const PgStatement& statement : statements)
    {
        CheckStatement(text, statement, at);
        joined += QStringView(text).mid(statement.begin, statement.end - statement.begin);
        at = statement.end;

        const QString span = text.mid(statement.begin, statement.end - statement.begin);
        const std::vector<PgStatement> again =
            ADODB::detail::SplitStatements(span, standardStrings);
        Check(again.size() == 1);
        Check(again[0].textBegin == statement.textBegin - statement.begin &&
              again[0].textEnd == statement.textEnd - statement.begin);
        Check(again[0].query == statement.query && again[0].clientCopy == statement.clientCopy &&
              again[0].questionMark == statement.questionMark &&
              again[0].transaction == statement.transaction);
    }
    Check(statements.empty() || joined == text);
}

// The setting changes between statements as the bits of settings say.
void CheckIncremental(const QString& text, const QByteArray& settings)
{
    ADODB::detail::PgStatementLexer lexer(text);
    PgStatement statement;
    qsizetype at = 0;
    for (qsizetype i = 0;; ++i)
    {
        const bool standardStrings =
            settings.isEmpty() || (settings[(i / 8) % settings.size()] >> (i % 8) & 1) != 0;
        if (!lexer.Next(standardStrings, statement))
            break;
        CheckStatement(text, statement, at);
        at = statement.end;
    }
    Check(at <= text.size());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> fields = fuzz::ByteFields(data, size, 2);
    const QString text = QString::fromUtf8(fields[1]);
    CheckSplit(text, true);
    CheckSplit(text, false);
    CheckIncremental(text, fields[0]);
    return 0;
}
