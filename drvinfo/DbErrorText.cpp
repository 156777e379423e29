/*
 * Turns a database exception into one display text, coping with a missing message or missing
 * diagnostics.
 */
#include "drvinfo/DbErrorText.h"

QString DbExceptionText(const ADODB::CDBException& e)
{
    QString state = e.m_strStateNativeOrigin.trimmed();
    state.replace(QStringLiteral("State:"), QStringLiteral("State: "));
    state.replace(QStringLiteral(",Native:"), QStringLiteral("; Native: "));
    state.replace(QStringLiteral(",Origin:"), QStringLiteral("; Origin: "));
    QString error = e.m_strError;
    while (!error.isEmpty() && error.back().isSpace())
        error.chop(1);
    // With no state the joining line end is left over; the trim removes it.
    const QString text = (error.isEmpty() ? state : error + u'\n' + state).trimmed();
    return text.isEmpty() ? QStringLiteral("An unknown error has occurred.") : text;
}
