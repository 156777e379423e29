// SchemaNodeKind: what a node of the object explorer stands for. The kind is
// the node's image index into the explorer image list (SchemaImageList), and
// the tree keeps no other kind field: a node's kind is read back from its
// image. The kind also says which record the node's item data names (see
// SchemaView.h): objects a CSchemaObjectInfo, column-like nodes a
// CSchemaColumnInfo, every other kind none (-1). Code decides by the kind
// alone which record it reads; item data is never probed.
//
// The group tests below are the ones the explorer asks again and again; a
// sorted kind belongs to the groups of its base kind. Pure functions; any
// thread.
#pragma once

#include <QIcon>
#include <QList>

enum SchemaNodeKind : int
{
    kindNoData = 0,
    kindRoot = 1,
    kindTablesFolder = 2,
    kindTable = 3,
    kindColumn = 4,
    kindViewsFolder = 5,
    kindView = 6,
    kindProceduresFolder = 7,
    kindProcedure = 8,
    kindSystemTablesFolder = 9,
    kindSystemTable = 10,
    kindSynonymsFolder = 11,
    kindSynonym = 12,
    kindTempTablesFolder = 13,
    kindTempTable = 14,
    kindProcedureColumn = 15,
    kindPrimaryKeyColumn = 16,
    kindForeignKeyColumn = 17,
    kindNotCapable = 18,
    kindTableSortedAsc = 19,
    kindTableSortedDesc = 20,
    kindViewSortedAsc = 21,
    kindViewSortedDesc = 22,
    kindTablesFolderSortedAsc = 23,
    kindTablesFolderSortedDesc = 24,
    kindViewsFolderSortedAsc = 25,
    kindViewsFolderSortedDesc = 26,
    kindProceduresFolderSortedAsc = 27,
    kindProceduresFolderSortedDesc = 28,
    kindSystemTablesFolderSortedAsc = 29,
    kindSystemTablesFolderSortedDesc = 30,
    kindSynonymsFolderSortedAsc = 31,
    kindSynonymsFolderSortedDesc = 32,
    kindTempTablesFolderSortedAsc = 33,
    kindTempTablesFolderSortedDesc = 34
};

// The number of kinds, and so of images in the explorer image list.
inline constexpr int kSchemaNodeKindCount = 35;

// The kind a sorted kind stands for; every other kind is its own base.
int BaseSchemaKind(int nKind);

// The groups, by kind (sorted kinds count as their base).
bool IsFolderKind(int nKind);      // 2, 5, 7, 9, 11, 13, 23 to 34
bool IsTableLikeKind(int nKind);   // 3, 10, 12, 14, 19, 20
bool IsViewKind(int nKind);        // 6, 21, 22
bool IsObjectKind(int nKind);      // 3, 6, 8, 10, 12, 14, 19 to 22
bool IsTableColumnKind(int nKind); // 4, 16, 17
bool IsColumnLikeKind(int nKind);  // 4, 15, 16, 17
bool IsNoDataKind(int nKind);      // 0, 18

// The explorer's 35 images, one per kind, 18 by 16 pixels, made once per
// process on the user-interface thread and shared by every explorer.
const QList<QIcon>& SchemaImageList();
