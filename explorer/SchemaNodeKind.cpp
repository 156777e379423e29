#include "explorer/SchemaNodeKind.h"

#include <QColor>
#include <QFont>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

int BaseSchemaKind(int nKind)
{
    switch (nKind)
    {
    case kindTableSortedAsc:
    case kindTableSortedDesc:
        return kindTable;
    case kindViewSortedAsc:
    case kindViewSortedDesc:
        return kindView;
    case kindTablesFolderSortedAsc:
    case kindTablesFolderSortedDesc:
        return kindTablesFolder;
    case kindViewsFolderSortedAsc:
    case kindViewsFolderSortedDesc:
        return kindViewsFolder;
    case kindProceduresFolderSortedAsc:
    case kindProceduresFolderSortedDesc:
        return kindProceduresFolder;
    case kindSystemTablesFolderSortedAsc:
    case kindSystemTablesFolderSortedDesc:
        return kindSystemTablesFolder;
    case kindSynonymsFolderSortedAsc:
    case kindSynonymsFolderSortedDesc:
        return kindSynonymsFolder;
    case kindTempTablesFolderSortedAsc:
    case kindTempTablesFolderSortedDesc:
        return kindTempTablesFolder;
    default:
        return nKind;
    }
}

bool IsFolderKind(int nKind)
{
    switch (BaseSchemaKind(nKind))
    {
    case kindTablesFolder:
    case kindViewsFolder:
    case kindProceduresFolder:
    case kindSystemTablesFolder:
    case kindSynonymsFolder:
    case kindTempTablesFolder:
        return true;
    default:
        return false;
    }
}

bool IsTableLikeKind(int nKind)
{
    switch (BaseSchemaKind(nKind))
    {
    case kindTable:
    case kindSystemTable:
    case kindSynonym:
    case kindTempTable:
        return true;
    default:
        return false;
    }
}

bool IsViewKind(int nKind)
{
    return BaseSchemaKind(nKind) == kindView;
}

bool IsObjectKind(int nKind)
{
    return IsTableLikeKind(nKind) || IsViewKind(nKind) || nKind == kindProcedure;
}

bool IsTableColumnKind(int nKind)
{
    return nKind == kindColumn || nKind == kindPrimaryKeyColumn || nKind == kindForeignKeyColumn;
}

bool IsColumnLikeKind(int nKind)
{
    return IsTableColumnKind(nKind) || nKind == kindProcedureColumn;
}

bool IsNoDataKind(int nKind)
{
    return nKind == kindNoData || nKind == kindNotCapable;
}

namespace
{
// One image: a coloured badge with a letter, and for the sorted kinds a
// small arrow in the corner showing the direction.
QIcon MakeImage(QColor colour, const QString& letter, int nSort)
{
    QPixmap pixmap(18, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(colour.darker(150));
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1.5, 1.5, 14, 13), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(1, 1, 15, 14), Qt::AlignCenter, letter);
    if (nSort != 0)
    {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const QPointF up[] = {{17, 9}, {14, 15}, {18, 15}};
        const QPointF down[] = {{14, 9}, {18, 9}, {16, 15}};
        painter.drawPolygon(nSort > 0 ? up : down, 3);
    }
    return QIcon(pixmap);
}

// One kind's image, drawn the first time it is drawn or asked about: an
// explorer is made with every query window, long before its tree shows a
// node, and drawing all the badges (with their font) would hold up the
// window's first paint. Every question is then answered by the icon drawn
// as before, so the image looks and scales the same.
class CBadgeIconEngine : public QIconEngine
{
public:
    CBadgeIconEngine(QColor colour, QString letter, int nSort)
        : m_colour(colour), m_letter(std::move(letter)), m_nSort(nSort)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // At the size asked, in device pixels, as the engine of an icon made
        // from a pixmap answers.
        return Drawn().pixmap(size, 1.0, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("OVBadge"); }
    QIconEngine* clone() const override { return new CBadgeIconEngine(*this); }

private:
    const QIcon& Drawn() const
    {
        if (m_drawn.isNull())
            m_drawn = MakeImage(m_colour, m_letter, m_nSort);
        return m_drawn;
    }

    QColor m_colour;
    QString m_letter;
    int m_nSort;
    mutable QIcon m_drawn;
};
} // namespace

const QList<QIcon>& SchemaImageList()
{
    static const QList<QIcon> images = []
    {
        struct Look
        {
            QColor colour;
            const char* letter;
        };
        const Look folder{QColor(214, 170, 50), ""};
        const Look looks[kSchemaNodeKindCount] = {
            {QColor(150, 150, 150), "-"}, // no data
            {QColor(40, 90, 170), "DB"},  // root
            folder,
            {QColor(60, 130, 200), "T"}, // table
            {QColor(110, 110, 110), "c"},
            folder,
            {QColor(70, 160, 90), "V"}, // view
            folder,
            {QColor(150, 80, 170), "P"}, // procedure
            folder,
            {QColor(90, 100, 130), "S"}, // system table
            folder,
            {QColor(60, 150, 160), "A"}, // alias or synonym
            folder,
            {QColor(200, 120, 60), "#"},  // temporary table
            {QColor(150, 80, 170), "p"},  // procedure column
            {QColor(200, 160, 20), "K"},  // primary key column
            {QColor(200, 80, 60), "F"},   // foreign key column
            {QColor(150, 150, 150), "x"}, // not capable
        };
        QList<QIcon> list;
        for (int nKind = 0; nKind < kSchemaNodeKindCount; ++nKind)
        {
            const int nBase = BaseSchemaKind(nKind);
            const int nSort = nBase == nKind ? 0 : (nKind % 2 == 1 ? 1 : -1); // odd: ascending
            const Look& look = looks[nBase];
            list.append(
                QIcon(new CBadgeIconEngine(look.colour, QString::fromLatin1(look.letter), nSort)));
        }
        return list;
    }();
    return images;
}
