#include "common/ListHelpers.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/ListCtrl.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace
{
constexpr QChar kFieldEnd = QLatin1Char('|');
constexpr QChar kBrokenBar = QChar(0x00A6);

// The white space a right trim removes: space, tab, LF, VT, FF and CR.
bool IsTrimmedSpace(QChar c)
{
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// The centre as the Windows rectangle computes it, right and bottom exclusive.
QPoint CenterOf(const QRect& rect)
{
    return QPoint((rect.left() + rect.left() + rect.width()) / 2,
                  (rect.top() + rect.top() + rect.height()) / 2);
}
} // namespace

QString ListRowText(const QStringList& fields)
{
    QString row;
    for (QString field : fields)
    {
        field.replace(kFieldEnd, kBrokenBar);
        row += field;
        row += kFieldEnd;
    }
    return row;
}

int InsertListRow(const QString& row, CListCtrl* pList, int nImage, int nIndex)
{
    qsizetype end = row.indexOf(kFieldEnd);
    if (end < 0 || !pList)
        return -1;
    const int index = nIndex == -1 ? pList->GetItemCount() : nIndex;
    const int item = pList->InsertItem(index, row.left(end), nImage);
    if (item == -1)
        return -1;
    for (int subItem = 1;; ++subItem)
    {
        const qsizetype start = end + 1;
        end = row.indexOf(kFieldEnd, start);
        if (end < 0)
            break;
        pList->SetItemText(item, subItem, row.mid(start, end - start));
    }
    return item;
}

void CopyListRowToClipboard(CListCtrl* pList)
{
    try
    {
        if (!pList)
            return;
        QString text;
        const int item = pList->GetNextItem(-1, LVNI_SELECTED);
        if (item != -1)
        {
            for (int col = 0; col < pList->GetColumnCount(); ++col)
            {
                text += pList->GetItemText(item, col);
                text += QLatin1Char('\t');
            }
            qsizetype length = text.size();
            while (length > 0 && IsTrimmedSpace(text.at(length - 1)))
                --length;
            text.truncate(length);
        }
        QString errorText;
        ui::SetClipboardText(text, errorText);
    }
    catch (...)
    {
        // A copy that fails leaves the clipboard alone and says nothing.
    }
}

void GetListContextMenuPoint(QPoint& point, CListCtrl* pList)
{
    if (point != QPoint(-1, -1) || !pList)
        return;
    QWidget* client = pList->viewport();
    const QRect clientRect = client->rect();
    const QRect screenClient(client->mapToGlobal(clientRect.topLeft()), clientRect.size());
    const int item = pList->GetNextItem(-1, LVNI_SELECTED);
    QRect rowRect;
    if (item != -1 && pList->GetItemRect(item, &rowRect, LVIR_BOUNDS))
    {
        if (rowRect.width() > clientRect.width())
            rowRect.setWidth(clientRect.width());
        point = CenterOf(QRect(client->mapToGlobal(rowRect.topLeft()), rowRect.size()));
        if (screenClient.contains(point))
            return;
    }
    point = CenterOf(screenClient);
}

bool HasMultipleSelection(const CListCtrl* pList)
{
    if (!pList)
        return false;
    const int first = pList->GetNextItem(-1, LVNI_SELECTED);
    return first != -1 && pList->GetNextItem(first, LVNI_SELECTED) != -1;
}

namespace
{
// Sizes the columns when the list is first shown and as its dialog lays it
// out right after (a page added to a sheet is shown before its layout has
// given it its size), then goes. A dialog closed before that removal ran
// tears the list down with the filter still on it and on its client area:
// the events of that teardown are told apart by the objects' addresses
// alone, as the list is no longer whole then.
class ColumnSizerOnShow : public QObject
{
public:
    ColumnSizerOnShow(CListCtrl* pList, std::function<void(int)> sizeColumns)
        : QObject(pList), m_pList(pList), m_pViewport(pList->viewport()),
          m_sizeColumns(std::move(sizeColumns))
    {
        pList->installEventFilter(this);
        m_pViewport->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_pViewport)
            return false;
        if (watched == m_pList && event->type() == QEvent::Show && !m_bShown)
        {
            m_bShown = true;
            m_sizeColumns(m_pViewport->width());
            // The layout requests made before the show are handled before
            // this call comes; later sizes are the user's.
            QMetaObject::invokeMethod(
                this,
                [this]
                {
                    m_pList->removeEventFilter(this);
                    if (m_pViewport)
                        m_pViewport->removeEventFilter(this);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        else if (watched == m_pViewport && event->type() == QEvent::Resize && m_bShown)
        {
            // The client area has its new size when it hears of it; the
            // list itself hears first, before it lays the area out.
            m_sizeColumns(m_pViewport->width());
        }
        return false;
    }

private:
    QObject* m_pList;
    QPointer<QWidget> m_pViewport;
    std::function<void(int)> m_sizeColumns;
    bool m_bShown = false;
};
} // namespace

void SizeColumnsOnceShown(CListCtrl* pList, std::function<void(int nClientWidth)> sizeColumns)
{
    if (!pList || !sizeColumns)
        return;
    sizeColumns(pList->viewport()->width());
    if (!pList->isVisible())
        new ColumnSizerOnShow(pList, std::move(sizeColumns));
}
