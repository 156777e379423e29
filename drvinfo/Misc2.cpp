/*
 * Reads one group of driver capabilities from the open connection into plain member fields, then
 * shows or reports them from there. Load is the only place that queries the driver; WriteToFile
 * and the controls both work from the stored fields, so the page and the report agree.
 * OnInitDialog builds the controls and records each one in m_texts or m_flags with a pointer to
 * its field. UpdateData walks those two lists to copy fields into controls, so it has nothing to
 * fill until OnInitDialog has run.
 */
#include "drvinfo/Misc2.h"

#include "drvinfo/InfoRenderers.h"
#include "drvinfo/MiscPageLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

#include <map>

namespace
{

// Turns a numeric code into its display text by key lookup, so the order of the entries in a table
// does not matter. A code missing from the table leaves field as it was: empty on a first load, or
// the earlier text on a reload. The result is copied into the QString, so the temporary table need
// not outlive the call.
void SetCoded(QString& field, std::uint16_t value,
              const std::map<std::uint16_t, const char*>& texts)
{
    // The iterator is compared with end() before use because operator[] cannot be called on a
    // const map, and end() must not be dereferenced.
    if (const auto found = texts.find(value); found != texts.end())
        field = QString::fromLatin1(found->second);
}

} // namespace

// The database pointer must not be null, because the constructor body already reads through it.
CMisc2::CMisc2(DriverInfoSource* pDatabase) : CODBCInfoPage(pDatabase, QStringLiteral("Misc. 2"))
{
    // The call runs this class's own Load even though the method is virtual, since the object is a
    // CMisc2 by now. The member initializers have run too, so with a closed database the flags
    // stay false and the texts empty.
    Load();
}

void CMisc2::Load()
{
    // With a closed connection nothing is queried, and fields and controls keep their present
    // values.
    if (!m_pDatabase->IsOpen())
        return;
    m_strNeedLongDataLen = GetInfoYesNo(m_pDatabase, SQL_NEED_LONG_DATA_LEN);
    // These three items come back as a 16-bit code that names one choice, not as a set of bits, so
    // they are matched whole and not masked.
    SetCoded(m_strNonNullableColumns, m_pDatabase->InfoWord(SQL_NON_NULLABLE_COLUMNS),
             {{SQL_NNC_NULL, "Not Supported"}, {SQL_NNC_NON_NULL, "Supported"}});
    SetCoded(m_strNullConcatenation, m_pDatabase->InfoWord(SQL_CONCAT_NULL_BEHAVIOR),
             {{SQL_CB_NULL, "Result is NULL"}, {SQL_CB_NON_NULL, "Result is not NULL"}});
    // For example, ODBC defines SQL_NC_END as 4, so an answer of 4 gives "End". An answer of 3
    // matches no entry and leaves the field alone.
    SetCoded(
        m_strNullCollation, m_pDatabase->InfoWord(SQL_NULL_COLLATION),
        {{SQL_NC_HIGH, "High"}, {SQL_NC_LOW, "Low"}, {SQL_NC_START, "Start"}, {SQL_NC_END, "End"}});
    m_strProcedures = GetInfoSupported(m_pDatabase, SQL_PROCEDURES);
    m_strRowUpdates = GetInfoYesNo(m_pDatabase, SQL_ROW_UPDATES);

    // From here on each answer is a 32-bit mask fetched once and split into one flag per bit. For
    // example, a fetch mask of 0x0F sets Next (1), First (2), Last (4) and Prior (8) and clears
    // Absolute, Bookmark and Relative. Each flag is assigned whether or not its bit is set, so a
    // reload also clears capabilities that are no longer reported.
    const std::uint32_t fetch = m_pDatabase->InfoDWord(SQL_FETCH_DIRECTION);
    m_bFetchAbsolute = (fetch & SQL_FD_FETCH_ABSOLUTE) != 0;
    m_bFetchBookmark = (fetch & SQL_FD_FETCH_BOOKMARK) != 0;
    m_bFetchFirst = (fetch & SQL_FD_FETCH_FIRST) != 0;
    m_bFetchLast = (fetch & SQL_FD_FETCH_LAST) != 0;
    m_bFetchNext = (fetch & SQL_FD_FETCH_NEXT) != 0;
    m_bFetchPrior = (fetch & SQL_FD_FETCH_PRIOR) != 0;
    m_bFetchRelative = (fetch & SQL_FD_FETCH_RELATIVE) != 0;
    // A mask of 0x0B sets Any Column (1), Any Order (2) and Bound (8) and leaves Block (4) clear.
    const std::uint32_t getData = m_pDatabase->InfoDWord(SQL_GETDATA_EXTENSIONS);
    m_bGetDataAnyColumn = (getData & SQL_GD_ANY_COLUMN) != 0;
    m_bGetDataAnyOrder = (getData & SQL_GD_ANY_ORDER) != 0;
    m_bGetDataBlock = (getData & SQL_GD_BLOCK) != 0;
    m_bGetDataBound = (getData & SQL_GD_BOUND) != 0;
    // A mask of 0x05 means Position (1) and Update (4).
    const std::uint32_t positioned = m_pDatabase->InfoDWord(SQL_POS_OPERATIONS);
    m_bPosAdd = (positioned & SQL_POS_ADD) != 0;
    m_bPosDelete = (positioned & SQL_POS_DELETE) != 0;
    m_bPosPosition = (positioned & SQL_POS_POSITION) != 0;
    m_bPosRefresh = (positioned & SQL_POS_REFRESH) != 0;
    m_bPosUpdate = (positioned & SQL_POS_UPDATE) != 0;
    // Several bits may be set together: 0x09 gives both Read Only (1) and Opt/Values (8).
    const std::uint32_t concurrency = m_pDatabase->InfoDWord(SQL_SCROLL_CONCURRENCY);
    m_bConcurLock = (concurrency & SQL_SCCO_LOCK) != 0;
    m_bConcurRowVer = (concurrency & SQL_SCCO_OPT_ROWVER) != 0;
    m_bConcurValues = (concurrency & SQL_SCCO_OPT_VALUES) != 0;
    m_bConcurReadOnly = (concurrency & SQL_SCCO_READ_ONLY) != 0;
    // A mask of 0x11 gives Forward Only (1) and Static (0x10).
    const std::uint32_t scroll = m_pDatabase->InfoDWord(SQL_SCROLL_OPTIONS);
    m_bScrollDynamic = (scroll & SQL_SO_DYNAMIC) != 0;
    m_bScrollForwardOnly = (scroll & SQL_SO_FORWARD_ONLY) != 0;
    m_bScrollKeysetDriven = (scroll & SQL_SO_KEYSET_DRIVEN) != 0;
    m_bScrollMixed = (scroll & SQL_SO_MIXED) != 0;
    m_bScrollStatic = (scroll & SQL_SO_STATIC) != 0;
    // Schema and catalog usage have the same five categories but are separate queries with their
    // own constants, so a driver can support one and not the other.
    const std::uint32_t schema = m_pDatabase->InfoDWord(SQL_SCHEMA_USAGE);
    m_bSchemaDml = (schema & SQL_SU_DML_STATEMENTS) != 0;
    m_bSchemaIndexDef = (schema & SQL_SU_INDEX_DEFINITION) != 0;
    m_bSchemaPrivilegeDef = (schema & SQL_SU_PRIVILEGE_DEFINITION) != 0;
    m_bSchemaProcInvocation = (schema & SQL_SU_PROCEDURE_INVOCATION) != 0;
    m_bSchemaTableDef = (schema & SQL_SU_TABLE_DEFINITION) != 0;
    const std::uint32_t catalog = m_pDatabase->InfoDWord(SQL_CATALOG_USAGE);
    m_bCatalogDml = (catalog & SQL_CU_DML_STATEMENTS) != 0;
    m_bCatalogIndexDef = (catalog & SQL_CU_INDEX_DEFINITION) != 0;
    m_bCatalogPrivilegeDef = (catalog & SQL_CU_PRIVILEGE_DEFINITION) != 0;
    m_bCatalogProcInvocation = (catalog & SQL_CU_PROCEDURE_INVOCATION) != 0;
    m_bCatalogTableDef = (catalog & SQL_CU_TABLE_DEFINITION) != 0;
    // The constructor's load comes before the controls are built, so they are refreshed here only
    // once the page has a window. OnInitDialog does the first fill itself.
    if (HasWindow())
        UpdateData();
}

// Appends this page's lines from the stored fields without querying the driver again, so the
// report shows the values of the last Load. It writes no heading, which is why the sheet has to
// hold this page after the one that starts the section.
void CMisc2::WriteToFile(CReportFile& file)
{
    // A closed connection adds no lines at all, not a list of empty values.
    if (!m_pDatabase->IsOpen())
        return;
    // Each label literal is padded on the left to 25 characters before " - ", so the values line
    // up in one column. A new label has to keep that width: "Procedures" has 10 characters and so
    // gets 15 spaces.
    const auto line = [&](const char* label, const QString& value)
    { file.WriteString(QString::fromLatin1(label) + value + u'\n'); };
    line("    Need Long Data Length - ", m_strNeedLongDataLen);
    line("     Non-Nullable Columns - ", m_strNonNullableColumns);
    line("       Null Concatenation - ", m_strNullConcatenation);
    line("           Null Collation - ", m_strNullCollation);
    line("               Procedures - ", m_strProcedures);
    line("              Row Updates - ", m_strRowUpdates);
    // Each set is passed as flag and name pairs in the order of the check boxes on the page. Some
    // names are shorter here than on the page, such as "Priv Def" for "Privilege Def.", so a
    // renamed item has to be changed in both places.
    line("          Fetch Direction - ", JoinSetItems({{m_bFetchAbsolute, "Absolute"},
                                                       {m_bFetchBookmark, "Bookmark"},
                                                       {m_bFetchFirst, "First"},
                                                       {m_bFetchLast, "Last"},
                                                       {m_bFetchNext, "Next"},
                                                       {m_bFetchPrior, "Prior"},
                                                       {m_bFetchRelative, "Relative"}}));
    line("      Get Data Extensions - ", JoinSetItems({{m_bGetDataAnyColumn, "Any Column"},
                                                       {m_bGetDataAnyOrder, "Any Order"},
                                                       {m_bGetDataBlock, "Block"},
                                                       {m_bGetDataBound, "Bound"}}));
    line("    Positioned Operations - ", JoinSetItems({{m_bPosAdd, "Add"},
                                                       {m_bPosDelete, "Delete"},
                                                       {m_bPosPosition, "Position"},
                                                       {m_bPosRefresh, "Refresh"},
                                                       {m_bPosUpdate, "Update"}}));
    line("       Scroll Concurrency - ", JoinSetItems({{m_bConcurLock, "Lock"},
                                                       {m_bConcurRowVer, "Opt/RowVer"},
                                                       {m_bConcurValues, "Opt/Values"},
                                                       {m_bConcurReadOnly, "Read Only"}}));
    line("           Scroll Options - ", JoinSetItems({{m_bScrollDynamic, "Dynamic"},
                                                       {m_bScrollForwardOnly, "Forward Only"},
                                                       {m_bScrollKeysetDriven, "Keyset Driven"},
                                                       {m_bScrollMixed, "Mixed"},
                                                       {m_bScrollStatic, "Static"}}));
    line("             Schema Usage - ", JoinSetItems({{m_bSchemaDml, "DML Stmt"},
                                                       {m_bSchemaIndexDef, "Index Def"},
                                                       {m_bSchemaPrivilegeDef, "Priv Def"},
                                                       {m_bSchemaProcInvocation, "Proc Invoke"},
                                                       {m_bSchemaTableDef, "Table Def"}}));
    line("            Catalog Usage - ", JoinSetItems({{m_bCatalogDml, "DML Stmt"},
                                                       {m_bCatalogIndexDef, "Index Def"},
                                                       {m_bCatalogPrivilegeDef, "Priv Def"},
                                                       {m_bCatalogProcInvocation, "Proc Invoke"},
                                                       {m_bCatalogTableDef, "Table Def"}}));
}

void CMisc2::OnInitDialog()
{
    // The layout helper holds references to m_texts and m_flags, so each row added below also
    // registers its controls in this page's lists. The helper itself is needed only during this
    // call. Running this method twice would register a second set of controls.
    MiscPageLayout layout{this, new QFormLayout(this), m_texts, m_flags};
    layout.Text("Need Long Data Length:", m_strNeedLongDataLen);
    layout.Text("Non-Nullable Columns:", m_strNonNullableColumns);
    layout.Text("Null Concatenation:", m_strNullConcatenation);
    layout.Text("Null Collation:", m_strNullCollation);
    layout.Text("Procedures:", m_strProcedures);
    layout.Text("Row Updates:", m_strRowUpdates);
    // The addresses of the fields are passed, not their values, so a later Load followed by
    // UpdateData reaches the same boxes. The fields must therefore stay at the same address as
    // long as the lists are used.
    layout.Flags("Fetch Direction:", {{"Absolute", &m_bFetchAbsolute},
                                      {"Bookmark", &m_bFetchBookmark},
                                      {"First", &m_bFetchFirst},
                                      {"Last", &m_bFetchLast},
                                      {"Next", &m_bFetchNext},
                                      {"Prior", &m_bFetchPrior},
                                      {"Relative", &m_bFetchRelative}});
    layout.Flags("GetData Extensions:", {{"Any Column", &m_bGetDataAnyColumn},
                                         {"Any Order", &m_bGetDataAnyOrder},
                                         {"Block", &m_bGetDataBlock},
                                         {"Bound", &m_bGetDataBound}});
    layout.Flags("Positioned Operations:", {{"Add", &m_bPosAdd},
                                            {"Delete", &m_bPosDelete},
                                            {"Position", &m_bPosPosition},
                                            {"Refresh", &m_bPosRefresh},
                                            {"Update", &m_bPosUpdate}});
    layout.Flags("Scroll Concurrency:", {{"Lock", &m_bConcurLock},
                                         {"Opt./RowVer", &m_bConcurRowVer},
                                         {"Opt./Values", &m_bConcurValues},
                                         {"Read Only", &m_bConcurReadOnly}});
    layout.Flags("Scroll Options:", {{"Dynamic", &m_bScrollDynamic},
                                     {"Forward Only", &m_bScrollForwardOnly},
                                     {"Keyset Driven", &m_bScrollKeysetDriven},
                                     {"Mixed", &m_bScrollMixed},
                                     {"Static", &m_bScrollStatic}});
    layout.Flags("Schema Usage:", {{"DML Stmt.", &m_bSchemaDml},
                                   {"Index Def.", &m_bSchemaIndexDef},
                                   {"Privilege Def.", &m_bSchemaPrivilegeDef},
                                   {"Proc. Invocation", &m_bSchemaProcInvocation},
                                   {"Table Def.", &m_bSchemaTableDef}});
    layout.Flags("Catalog Usage:", {{"DML Stmt.", &m_bCatalogDml},
                                    {"Index Def.", &m_bCatalogIndexDef},
                                    {"Privilege Def.", &m_bCatalogPrivilegeDef},
                                    {"Proc. Invocation", &m_bCatalogProcInvocation},
                                    {"Table Def.", &m_bCatalogTableDef}});
    // Has to come last, because it fills only the controls registered above.
    UpdateData();
}

// Copies in one direction, from fields to controls; nothing is read back from the page. With both
// lists empty it does nothing.
void CMisc2::UpdateData()
{
    for (const auto& [label, field] : m_texts)
        label->setText(*field);
    for (const auto& [box, field] : m_flags)
        SetFlag(box, *field);
}
