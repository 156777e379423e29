#include "results/LongCellText.h"

#include "results/ResultView.h"

QString FullCellText(const CResultView& view, const QString& shown)
{
    if (!shown.startsWith(kLongTextPrefix))
        return shown;
    const auto found = view.m_longTexts.find(shown.mid(kLongTextPrefix.size()));
    return found != view.m_longTexts.end() ? found->second : shown;
}
