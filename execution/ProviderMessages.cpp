/*
 * Turns the errors a connection has collected into output text, and wraps error texts in numbered
 * tags. AppendProviderMessages strips the driver prefixes from each error, joins what is left and
 * appends it in one piece under the window lock, to the text results or the messages. When reading
 * the errors fails, the part already gathered is written first and the failure follows as an error
 * batch.
 */
#include "execution/ProviderMessages.h"

#include "common/ErrorText.h"
#include "execution/WorkerHost.h"

#include <exception>
#include <stdexcept>

namespace
{
QString UnknownIfEmpty(const QString& text)
{
    return text.isEmpty() ? QString::fromLatin1(kUnknownErrorText) : text;
}

void TrimRight(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
}

// Appends added to target, and trims the trailing white space of the
// whole: a text that grows only at its end lets the output pane take just
// the new part.
void AppendTrimmed(COutputText& target, QString& added)
{
    // A lone separator such as "\n\n" trims to nothing; target then loses its own trailing white
    // space instead of gaining a blank line.
    TrimRight(added);
    if (added.isEmpty())
        target.TrimEnd();
    else
        target += added;
    // Emptied so that a second call with the same string cannot add the text twice.
    added.clear();
}
} // namespace

// Without a host there is no number to take, so the text goes out untagged. If something throws,
// output keeps its earlier value, and that is returned.
QString TagErrorBatch(const QString& text, CWorkerHost* pFrame, QString& output, int nEditorPos)
{
    try
    {
        const QString body = UnknownIfEmpty(text.trimmed());
        if (!pFrame)
        {
            output = body;
            return output;
        }
        const QString number = QString::number(pFrame->NextErrorBatchNumber());
        QString tagged = QStringLiteral("<eb") + number + QLatin1Char('>') + body +
                         QStringLiteral("</eb") + number + QLatin1Char('>');
        // The order matters: "a\r\nb" first becomes "a\r\rb", then "a\rb". A single blank line
        // between two lines is closed up the same way.
        tagged.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        tagged.replace(QStringLiteral("\r\r"), QStringLiteral("\r"));
        pFrame->AddErrorBatch(tagged, nEditorPos);
        output = tagged;
    }
    catch (...)
    {
        // The error is lost rather than the thread that reports it.
    }
    return output;
}

QString StripProviderPrefixes(const QString& text, bool bOdbcProvider, bool bSybase15)
{
    QString result = text;
    if (bOdbcProvider)
    {
        // Each pass removes one bracketed group and at most one space after it, so "[A][B] text"
        // becomes "text". An unclosed bracket ends the loop and stays.
        while (result.startsWith(QLatin1Char('[')))
        {
            const qsizetype close = result.indexOf(QLatin1Char(']'));
            if (close < 0)
                break;
            qsizetype next = close + 1;
            if (next < result.size() && result.at(next) == QLatin1Char(' '))
                ++next;
            result.remove(0, next);
        }
    }
    else if (bSybase15 && result.startsWith(QLatin1Char('[')))
    {
        const QString marker = QStringLiteral("[ASEOLEDB]");
        const qsizetype at = result.indexOf(marker);
        if (at >= 0)
            result.remove(0, at + marker.size());
    }
    return result;
}

void AppendProviderMessages(const ADODB::ConnectionPtr& pConnection, CWorkerHost* pFrame)
{
    if (!pFrame)
        return;
    CWindowLock lock(*pFrame);
    try
    {
        const WorkerFacts facts = pFrame->GetWorkerFacts();
        COutputText& target = facts.bResultsInText ? pFrame->TextResults() : pFrame->Messages();
        QString added = target.isEmpty() ? QString() : QStringLiteral("\n\n");
        QString failure;
        try
        {
            // Thrown to the handlers below, so a null connection is reported like a failed read.
            if (!pConnection)
                throw std::runtime_error(kUnknownErrorText);
            const ADODB::ErrorsPtr errors = pConnection->Errors();
            const LONG nCount = errors ? errors->Count() : 0;
            QString all;
            // A cancel ends the reading, but the messages gathered so far are still appended.
            for (LONG i = 0; i < nCount && !pFrame->IsCancelRequested(); ++i)
            {
                const ADODB::ErrorPtr error = errors->Item(_variant_t(i));
                QString message = StripProviderPrefixes(error ? error->Description() : QString(),
                                                        facts.bMsdasqlProvider, facts.bSybase15);
                if (facts.bTrimTrailingWhitespace)
                    TrimRight(message);
                if (message.isEmpty())
                    continue;
                message += QLatin1Char('\n');
                added += message;
                all += message;
            }
            // A lone "No more results." is shown, but the run does not count
            // as one with messages for it.
            const QString said = all.trimmed();
            // Tests all, not added, because added may begin with the separator.
            if (nCount != 0 && !pFrame->BatchHasMessages() && !said.isEmpty() &&
                said.compare(QStringLiteral("No more results."), Qt::CaseInsensitive) != 0)
                pFrame->SetBatchHasMessages();
        }
        catch (const _com_error& e)
        {
            failure = UnknownIfEmpty(GetComErrorText(e).trimmed());
        }
        catch (const std::exception& e)
        {
            failure = UnknownIfEmpty(QString::fromUtf8(e.what()).trimmed());
        }
        catch (...)
        {
            failure = UnknownIfEmpty(GetLastErrorText().trimmed());
        }
        if (!failure.isEmpty())
        {
            // One blank line before the error, not the one made for messages too.
            AppendTrimmed(target, added);
            pFrame->SetBatchFailed();
            pFrame->AppendBatchError(failure);
        }
        // After a failure added is already empty, so this only trims the end of target.
        AppendTrimmed(target, added);
    }
    catch (...)
    {
        // Messages are best effort.
    }
}
