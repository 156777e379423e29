// The node kinds of the object explorer and their records: the kind groups
// (sorted kinds counting as their base), the records' construction, copy
// and keys, and one image per kind.
#include "common/SchemaObjectInfo.h"
#include "explorer/SchemaColumnInfo.h"
#include "explorer/SchemaNodeKind.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>

namespace
{
// Pairs one kind predicate with the full set of kinds it must accept. The sets hold raw numbers,
// so renumbering a kind fails the test even where code using the names still compiles.
struct GroupCase
{
    const char* name;
    bool (*test)(int);
    std::set<int> members;
};

TEST(SchemaNodeKind, EachGroupHoldsExactlyItsKinds)
{
    // The sets overlap: the object kinds are the table-like kinds, the view kinds and 8, and the
    // column-like kinds are the table columns plus 15. Kind 1 belongs to no group. A new kind has
    // to be entered in every set whose predicate accepts it.
    const GroupCase cases[] = {
        {"folder",
         IsFolderKind,
         {2, 5, 7, 9, 11, 13, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34}},
        {"table-like", IsTableLikeKind, {3, 10, 12, 14, 19, 20}},
        {"view", IsViewKind, {6, 21, 22}},
        {"object", IsObjectKind, {3, 6, 8, 10, 12, 14, 19, 20, 21, 22}},
        {"table column", IsTableColumnKind, {4, 16, 17}},
        {"column-like", IsColumnLikeKind, {4, 15, 16, 17}},
        {"no data", IsNoDataKind, {0, 18}},
    };
    for (const GroupCase& group : cases)
    {
        // Runs from -1 up to and including the count, so a predicate must also answer false just
        // outside the kinds at both ends.
        for (int nKind = -1; nKind <= kSchemaNodeKindCount; ++nKind)
            EXPECT_EQ(group.test(nKind), group.members.count(nKind) == 1)
                << group.name << " kind " << nKind;
    }
}

TEST(SchemaNodeKind, SortedKindsStandForTheirBase)
{
    // Each base here has two sorted kinds, such as 19 and 20 for 3. The last two pairs, 8 and 1,
    // check that an unsorted kind comes back unchanged.
    const std::pair<int, int> cases[] = {{19, 3},  {20, 3},  {21, 6},  {22, 6},  {23, 2}, {24, 2},
                                         {25, 5},  {26, 5},  {27, 7},  {28, 7},  {29, 9}, {30, 9},
                                         {31, 11}, {32, 11}, {33, 13}, {34, 13}, {8, 8},  {1, 1}};
    for (const auto& [nSorted, nBase] : cases)
        EXPECT_EQ(BaseSchemaKind(nSorted), nBase) << nSorted;
}

TEST(SchemaNodeKind, ImageListHasOneImagePerKind)
{
    // Held by reference because the last check compares addresses; a copied list would have its
    // own.
    const QList<QIcon>& images = SchemaImageList();
    ASSERT_EQ(images.size(), 35);
    for (const QIcon& icon : images)
        EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(&images, &SchemaImageList()); // made once and shared
}

// Each image is a badge in its kind's colour, 18 by 16 pixels; a sorted
// kind's has a black arrow in its corner, pointing up when ascending.
TEST(SchemaNodeKind, ImagesDrawTheirKindsBadge)
{
    // One kind, which is also its index in the image list, with the badge colour and the arrow its
    // image must show.
    struct Case
    {
        int nKind;
        QColor badge;
        bool bArrowUp;
        bool bArrowDown;
    };
    const Case cases[] = {
        {kindTable, QColor(60, 130, 200), false, false},
        {kindView, QColor(70, 160, 90), false, false},
        {kindTablesFolder, QColor(214, 170, 50), false, false},
        {kindTableSortedAsc, QColor(60, 130, 200), true, false},
        {kindTableSortedDesc, QColor(60, 130, 200), false, true},
        {kindPrimaryKeyColumn, QColor(200, 160, 20), false, false},
    };
    const QList<QIcon>& images = SchemaImageList();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nKind);
        const QIcon& icon = images.at(c.nKind);
        // QIcon does not scale a pixmap up, so a smaller image would report its own size here.
        EXPECT_EQ(icon.actualSize(QSize(18, 16)), QSize(18, 16));
        // ARGB32 keeps alpha unpremultiplied, so the sampled colours compare exactly and the
        // corner's transparency survives.
        const QImage image =
            icon.pixmap(QSize(18, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        // Ends the test on another size, since the samples below use fixed coordinates.
        ASSERT_EQ(image.size(), QSize(18, 16));
        EXPECT_EQ(image.pixelColor(3, 8), c.badge);
        // Column 16 meets an arrow only at its wide end, which is low for up and high for down. So
        // kindTableSortedAsc is black at y 13 but not at y 10, kindTableSortedDesc the reverse,
        // and an unsorted kind at neither.
        EXPECT_EQ(image.pixelColor(16, 13) == QColor(Qt::black), c.bArrowUp);
        EXPECT_EQ(image.pixelColor(16, 10) == QColor(Qt::black), c.bArrowDown);
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(SchemaObjectInfo, ConstructsCopiesAndAssignsMemberByMember)
{
    const CSchemaObjectInfo empty;
    EXPECT_TRUE(empty.m_strName.isEmpty() && empty.m_strType.isEmpty() &&
                empty.m_strCatalog.isEmpty() && empty.m_strSchema.isEmpty() &&
                empty.m_strDescription.isEmpty());
    // Kind 0 is one of the two that IsNoDataKind accepts, so a fresh record does not pass for a
    // table or folder.
    EXPECT_EQ(empty.m_nKind, 0);
    EXPECT_FALSE(empty.m_bHasDefinition);

    // The first five arguments are all strings, so swapping two would still compile; the distinct
    // values make such a swap show up below.
    const CSchemaObjectInfo orders(QStringLiteral("Orders"), QStringLiteral("TABLE"),
                                   QStringLiteral("sales"), QStringLiteral("dbo"),
                                   QStringLiteral("all orders"), kindTable, true);
    CSchemaObjectInfo copy(orders);
    EXPECT_EQ(copy.m_strName, QStringLiteral("Orders"));
    EXPECT_EQ(copy.m_strType, QStringLiteral("TABLE"));
    EXPECT_EQ(copy.m_strCatalog, QStringLiteral("sales"));
    EXPECT_EQ(copy.m_strSchema, QStringLiteral("dbo"));
    EXPECT_EQ(copy.m_strDescription, QStringLiteral("all orders"));
    EXPECT_EQ(copy.m_nKind, kindTable);
    EXPECT_TRUE(copy.m_bHasDefinition);

    CSchemaObjectInfo assigned;
    assigned = orders;
    // Self-assignment goes through a reference because some compilers warn about a direct one. The
    // record must keep its strings afterwards.
    CSchemaObjectInfo& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetSortKey(), orders.GetSortKey());
    // Checked separately because the sort key does not contain the catalog.
    EXPECT_EQ(assigned.m_strCatalog, QStringLiteral("sales"));
}

TEST(SchemaObjectInfo, SortKeyLeavesTheCatalogOutAndColumnOrderKeyKeepsIt)
{
    // The two records differ in their catalog alone.
    const CSchemaObjectInfo north(QStringLiteral("t"), QStringLiteral("TABLE"),
                                  QStringLiteral("north"), QString(), QString(), kindTable, false);
    const CSchemaObjectInfo south(QStringLiteral("t"), QStringLiteral("TABLE"),
                                  QStringLiteral("south"), QString(), QString(), kindTable, false);
    // An empty part still leaves its dot, hence the two dots between TABLE and t. The column order
    // key is the same text with the catalog and a dot in front.
    EXPECT_EQ(north.GetSortKey(), QStringLiteral("TABLE..t"));
    EXPECT_EQ(north.GetSortKey(), south.GetSortKey());
    EXPECT_NE(north.GetColumnOrderKey(), south.GetColumnOrderKey());
    EXPECT_EQ(north.GetColumnOrderKey(), QStringLiteral("north.TABLE..t"));
}

TEST(SchemaColumnInfo, StartsEmptyAndCopies)
{
    CSchemaColumnInfo column;
    EXPECT_TRUE(column.m_strName.isEmpty() && column.m_strIsNullable.isEmpty());
    EXPECT_EQ(column.m_nKind, 0);
    column.m_strName = QStringLiteral("id");
    column.m_strIsNullable = QStringLiteral("No");
    column.m_nKind = kindPrimaryKeyColumn;
    const CSchemaColumnInfo copy(column);
    EXPECT_EQ(copy.m_strName, QStringLiteral("id"));
    EXPECT_EQ(copy.m_strIsNullable, QStringLiteral("No"));
    EXPECT_EQ(copy.m_nKind, kindPrimaryKeyColumn);

    // A scalar member without an initialiser would be indeterminate here, so the two zero checks
    // rely on the class setting its own starting values.
    const CSavedTreeItem saved;
    EXPECT_TRUE(saved.m_strText.isEmpty());
    EXPECT_EQ(saved.m_nKind, 0);
    EXPECT_EQ(saved.m_bExpanded, 0);
}
} // namespace
