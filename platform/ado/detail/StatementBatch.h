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
    // Where the current statement's first token stands in the text.
    virtual qsizetype Start() const = 0;
    // The current statement's outcome: Completed once it ran, Failed inside
    // the handler of its error.
    virtual void Completed() {}
    virtual void Failed() {}
};

// One statement of a text cut before the first one runs: what is sent, and
// where it starts in the text.
struct ListedStatement
{
    QString text;
    qsizetype start = 0;
};

// Statements cut before the first one runs, sent as they are.
class StatementListBatch final : public StatementBatch
{
public:
    explicit StatementListBatch(std::vector<ListedStatement> statements)
        : m_statements(std::move(statements))
    {
    }

    bool Next() override { return ++m_next <= m_statements.size(); }
    QString Prepare() override { return m_statements[m_next - 1].text; }
    qsizetype Start() const override { return m_next ? m_statements[m_next - 1].start : 0; }

private:
    std::vector<ListedStatement> m_statements;
    std::size_t m_next = 0; // one past the current statement
};

} // namespace ADODB::detail
