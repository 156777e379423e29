#include "editor/QueryTitle.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace
{
QString BlankLineEnds(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

QString QueryTitleExcerpt(const QString& text)
{
    constexpr int kMaxExcerpt = 15;
    if (text.isEmpty())
        return QStringLiteral("New Query");
    if (text.size() <= kMaxExcerpt)
        return BlankLineEnds(text).trimmed();
    // Cut where a character ends: never between the halves of a surrogate
    // pair, nor between a letter and its marks. Whether the cut is such a
    // place depends on the characters before it and the one after it, so
    // only the first few characters are looked at: the title is made on the
    // window's thread at every run, also of a script of millions of
    // characters.
    constexpr qsizetype kLookAhead = 16;
    const QString head = text.left(kMaxExcerpt + kLookAhead);
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, head);
    boundaries.setPosition(kMaxExcerpt);
    qsizetype cut = kMaxExcerpt;
    if (!boundaries.isAtBoundary())
        cut = std::max<qsizetype>(boundaries.toPreviousBoundary(), 0);
    return BlankLineEnds(head.left(cut) + QStringLiteral("...")).trimmed();
}

QString ComposeQueryTitle(const QString& caption, const QString& name, const QString& excerpt)
{
    QString title = name + QStringLiteral(" - (") + excerpt + QLatin1Char(')');
    if (!caption.isEmpty())
    {
        QString safeCaption = caption;
        safeCaption.replace(QStringLiteral(" - "), QStringLiteral(" -- "));
        title = safeCaption + QStringLiteral(" - ") + title;
    }
    return BlankLineEnds(title).trimmed();
}

QString QueryTitleNameOf(const QString& title)
{
    if (title.contains(QStringLiteral(" - (New Query)")))
        return title.left(title.indexOf(QStringLiteral(" - ")));
    return title;
}
