#include "results/LongCellText.h"

#include "results/GridFacts.h"

QString FullCellText(const CGridFacts& facts, const QString& shown)
{
    if (!shown.startsWith(kLongTextPrefix))
        return shown;
    return facts.LongText(shown.mid(kLongTextPrefix.size()), shown);
}

QString ShownCellText(const QString& text)
{
    if (!text.startsWith(kLongTextPrefix))
        return text;
    // The marker ends in " | ", which reads as a dangling separator alone.
    return kLongTextPrefix.left(kLongTextPrefix.lastIndexOf(QLatin1Char('|'))).trimmed();
}
