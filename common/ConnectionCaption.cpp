#include "common/ConnectionCaption.h"

namespace
{
QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A database file named as catalog or data source would be put in its short
// (8.3) form where a caption must stay short; there are no short names on
// this platform, so paths stay whole in every form.
QString BaseText(const ConnectionCaptionFacts& facts)
{
    if (!facts.catalog.isEmpty())
    {
        if (!facts.server.isEmpty())
            return Quoted(facts.server) + QLatin1Char('.') + Quoted(facts.catalog);
        if (!facts.msdasqlProvider && !facts.dataSource.isEmpty())
            return Quoted(facts.dataSource) + QLatin1Char('.') + Quoted(facts.catalog);
        return facts.catalog;
    }
    if (!facts.server.isEmpty())
        return facts.db2 ? Quoted(facts.server) + QLatin1Char('.') + Quoted(facts.dataSource)
                         : facts.server;
    if (!facts.dataSource.isEmpty())
        return facts.dataSource;
    return facts.disconnected ? QString() : QStringLiteral("<Unknown>");
}
} // namespace

QString FormatConnectionCaption(const ConnectionCaptionFacts& given, BOOL bFullForm, BOOL bWithDbms)
{
    ConnectionCaptionFacts facts = given;
    for (QString* text : {&facts.catalog, &facts.server, &facts.dataSource, &facts.user,
                          &facts.dbms, &facts.version})
        *text = text->trimmed();

    QString caption = BaseText(facts);
    if (!facts.user.isEmpty())
        caption += QStringLiteral(" (") + facts.user + QLatin1Char(')');
    if (!facts.odbcSourceLabel.isEmpty())
    {
        // A text that has parentheses already goes in brackets, so the
        // label's own pair stays the only one.
        if (caption.contains(QLatin1Char('(')) || caption.contains(QLatin1Char(')')))
            caption = facts.odbcSourceLabel + QStringLiteral(" [") + caption + QLatin1Char(']');
        else
            caption = facts.odbcSourceLabel + QStringLiteral(" (") + caption + QLatin1Char(')');
    }
    if ((bFullForm || bWithDbms) && !facts.dbms.isEmpty())
    {
        caption += QStringLiteral(" {") + facts.dbms;
        if (!facts.version.isEmpty())
            caption += QLatin1Char(' ') + facts.version;
        caption += QLatin1Char('}');
    }
    caption.replace(QLatin1Char('\n'), QLatin1Char(' '));
    caption.replace(QLatin1Char('\r'), QLatin1Char(' '));
    caption = caption.trimmed();
    if (facts.disconnected)
    {
        const QString prefix = QStringLiteral("[Disconnected]");
        return caption.isEmpty() ? prefix : prefix + QLatin1Char(' ') + caption;
    }
    return caption.isEmpty() ? QStringLiteral("<Unknown>") : caption;
}
