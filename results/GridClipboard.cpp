#include "results/GridClipboard.h"

#include "platform/grid/MSHFlexGridCtrl.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace
{
constexpr char kHtmlPrefix[] = "<HTML>\r\n<BODY>\r\n<!--StartFragment -->\r\n";
constexpr char kHtmlSuffix[] = "<!--EndFragment -->\r\n</BODY>\r\n</HTML>\r\n";
constexpr char kCrLf[] = "\r\n";

QByteArray FormatHeader(long long nStartHtml, long long nEndHtml, long long nStartFragment,
                        long long nEndFragment)
{
    return "Version:0.9\r\nStartHTML:" + QByteArray::number(nStartHtml) +
           "\r\nEndHTML:" + QByteArray::number(nEndHtml) +
           "\r\nStartFragment:" + QByteArray::number(nStartFragment) +
           "\r\nEndFragment:" + QByteArray::number(nEndFragment) + "\r\n";
}

QClipboard* Clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}
} // namespace

GridRange GetGridSelection(const CMSHFlexGridCtrl& control)
{
    GridRange range;
    range.nFirstRow = std::min(control.GetRow(), control.GetRowSel());
    range.nLastRow = std::max(control.GetRow(), control.GetRowSel());
    range.nFirstCol = std::min(control.GetCol(), control.GetColSel());
    range.nLastCol = std::max(control.GetCol(), control.GetColSel());
    return range;
}

QString BuildGridCopyText(GridCopyMode mode, const GridRange& range, const GridCellText& cellText,
                          const QString& quotePrefix, const QString& quoteSuffix)
{
    QString text;
    if (mode != GridCopyMode::Data)
    {
        const bool bQuoted = mode == GridCopyMode::Names;
        for (long col = range.nFirstCol; col <= range.nLastCol; ++col)
        {
            if (col > range.nFirstCol)
                text += bQuoted ? QStringLiteral(", ") : QStringLiteral("\t");
            const QString name = cellText(0, col);
            text += bQuoted ? quotePrefix + name + quoteSuffix : name;
        }
        text += QLatin1String(kCrLf);
    }
    if (mode == GridCopyMode::Names)
        return text;
    for (long row = range.nFirstRow; row <= range.nLastRow; ++row)
    {
        for (long col = range.nFirstCol; col <= range.nLastCol; ++col)
        {
            text += cellText(row, col);
            if (col < range.nLastCol)
                text += '\t';
        }
        if (row < range.nLastRow)
            text += QLatin1String(kCrLf);
    }
    return text;
}

int CountDecimalDigits(long long value)
{
    int nDigits = 1;
    for (; value >= 10; value /= 10)
        ++nDigits;
    return nDigits;
}

QByteArray BuildClipboardHtml(const QByteArray& fragment)
{
    const long long nPrefix = static_cast<long long>(sizeof(kHtmlPrefix) - 1);
    const long long nSuffix = static_cast<long long>(sizeof(kHtmlSuffix) - 1);
    const long long nFragment = fragment.size();
    // The header's length depends on the digits of the offsets it holds:
    // start from the placeholder header and grow until the numbers fit.
    long long nHeader = FormatHeader(0, 0, 0, 0).size();
    for (;;)
    {
        const long long nStartFragment = nHeader + nPrefix;
        const long long nEndFragment = nStartFragment + nFragment;
        const long long nEndHtml = nEndFragment + nSuffix;
        const long long nNeeded =
            73 - 8 + CountDecimalDigits(nHeader) + CountDecimalDigits(nEndHtml) +
            CountDecimalDigits(nStartFragment) + CountDecimalDigits(nEndFragment);
        if (nNeeded == nHeader)
            return FormatHeader(nHeader, nEndHtml, nStartFragment, nEndFragment) + kHtmlPrefix +
                   fragment + kHtmlSuffix;
        nHeader = nNeeded;
    }
}

QString ClipboardHtmlFormat()
{
    return QStringLiteral("application/x-qt-windows-mime;value=\"HTML Format\"");
}

void PutTextOnClipboard(const QString& text)
{
    if (QClipboard* clipboard = Clipboard())
        clipboard->setText(text);
}

QByteArray PrepareClipboardText(const QString& text)
{
    return text.toUtf8();
}

void PutTextOnClipboard(const QByteArray& utf8)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return;
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("text/plain"), utf8);
    clipboard->setMimeData(data.release());
}

ClipboardHtml PrepareClipboardHtml(const QString& table)
{
    ClipboardHtml html;
    html.table = table.toUtf8();
    html.container = BuildClipboardHtml(html.table);
    return html;
}

bool PutHtmlOnClipboard(const QString& table)
{
    return PutHtmlOnClipboard(PrepareClipboardHtml(table));
}

bool PutHtmlOnClipboard(const ClipboardHtml& html)
{
    QClipboard* clipboard = Clipboard();
    if (!clipboard)
        return false;
    auto data = std::make_unique<QMimeData>();
    data->setData(ClipboardHtmlFormat(), html.container);
    data->setData(QStringLiteral("text/html"), html.table);
    data->setData(QStringLiteral("text/plain"), html.table);
    clipboard->setMimeData(data.release());
    return true;
}
