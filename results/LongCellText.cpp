#include "results/LongCellText.h"

#include "results/GridFacts.h"

QString FullCellText(const CGridFacts& facts, const QString& shown)
{
    if (!shown.startsWith(kLongTextPrefix))
        return shown;
    return facts.LongText(shown.mid(kLongTextPrefix.size()), shown);
}
