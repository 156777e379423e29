// A text the driver cannot take whole, run one statement at a time on one
// statement handle: the recordset runs the current statement, and each
// NextRecordset past its last result moves on to the next one.
//
// Threads: the owner of a recordset. Prepare and Failed may throw
// _com_error.
#pragma once

#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

namespace ADODB::detail
{

class StatementBatch
{
public:
    virtual ~StatementBatch() = default;

    // Moves to the next statement; false when the rest of the text holds
    // none. Call once the statement before has run and its results are
    // closed.
    virtual bool Next() = 0;
    // The text to send for the current statement. Raises, sending nothing,
    // for a statement the driver cannot run.
    virtual QString Prepare() = 0;
    // Whether the text Prepare gave last is read in place from the batch's
    // text (QString::fromRawData, valid while the batch lives): it ends with
    // no NUL, so it goes to the driver with its length.
    virtual bool Counted() const { return false; }
    // Where the current statement's first token stands in the text.
    virtual qsizetype Start() const = 0;
    // The current statement's outcome: Completed once it ran, Failed inside
    // the handler of its error.
    virtual void Completed() {}
    virtual void Failed() {}
};

// One statement of a text cut before the first one runs: where it starts
// in the text and how long it is.
struct ListedStatement
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// Statements cut before the first one runs, sent as they are. The text is
// kept once (shared with its owner) and each statement is taken from it as
// it is sent: a script of a million statements would otherwise be held a
// second time in a million strings while it runs.
class StatementListBatch final : public StatementBatch
{
public:
    StatementListBatch(QString text, std::vector<ListedStatement> statements)
        : m_text(std::move(text)), m_statements(std::move(statements))
    {
    }

    bool Next() override { return ++m_next <= m_statements.size(); }
    QString Prepare() override
    {
        const ListedStatement& statement = m_statements[m_next - 1];
        return m_text.mid(statement.start, statement.length);
    }
    qsizetype Start() const override { return m_next ? m_statements[m_next - 1].start : 0; }

private:
    QString m_text;
    std::vector<ListedStatement> m_statements;
    std::size_t m_next = 0; // one past the current statement
};

} // namespace ADODB::detail
