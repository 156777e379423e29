/*
 * Collects transaction, cursor, bookmark, lock and static-cursor properties of the driver and
 * shows them as texts and check boxes, or as lines of the report. Load decodes the SQLGetInfo
 * answers into text and bool fields, and everything else works from those fields without asking
 * the driver again. It runs first from the constructor; OnInitDialog then ties widgets to the
 * fields, and UpdateData copies the current values across. The transaction fields depend on one
 * another: a driver without transactions gets fixed values for all of them.
 */
#include "drvinfo/Misc1.h"

#include "drvinfo/InfoRenderers.h"
#include "drvinfo/MiscPageLayout.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>

#include <map>

namespace
{

// For values that are one code out of several, not a set of bits: the whole value must equal a
// key. An unknown code leaves the field unchanged, which on a new page means empty.
void SetCoded(QString& field, std::uint32_t value,
              const std::map<std::uint32_t, const char*>& texts)
{
    if (const auto found = texts.find(value); found != texts.end())
        field = QString::fromLatin1(found->second);
}

// Shared by the commit and the rollback behavior, which use the same three codes.
const std::map<std::uint32_t, const char*> kCursorBehaviour = {
    {SQL_CB_DELETE, "Close Cursors, Delete Statements"},
    {SQL_CB_CLOSE, "Close Cursors"},
    {SQL_CB_PRESERVE, "Preserve Cursors"}};

} // namespace

CMisc1::CMisc1(DriverInfoSource* pDatabase) : CODBCInfoPage(pDatabase, QStringLiteral("Misc. 1"))
{
    Load();
}

// A closed data source leaves all fields as they are. Otherwise each flag is assigned afresh, so a
// second Load does not keep bits from the first.
void CMisc1::Load()
{
    if (!m_pDatabase->IsOpen())
        return;
    const std::uint16_t capable = m_pDatabase->InfoWord(SQL_TXN_CAPABLE);
    // SQL_TC_NONE is 0, which is also what a rejected info type reads as, so a driver that does
    // not answer is shown as having no transactions.
    if (capable == SQL_TC_NONE)
    {
        m_strTxnCapable = QStringLiteral("None");
        const QString na = QStringLiteral("<n/a>");
        m_strCursorCommitBehavior = m_strCursorRollbackBehavior = m_strDefaultTxnIsolation =
            m_strMultipleActiveTxn = na;
        m_bReadCommitted = m_bReadUncommitted = m_bRepeatableRead = m_bSerializable = false;
    }
    else
    {
        SetCoded(m_strTxnCapable, capable,
                 {{SQL_TC_DML, "DDL statements cause an error"},
                  {SQL_TC_ALL, "DDL and DML statements supported"},
                  {SQL_TC_DDL_COMMIT, "DDL statements cause a commit"},
                  {SQL_TC_DDL_IGNORE, "DDL statements are ignored"}});
        SetCoded(m_strCursorCommitBehavior, m_pDatabase->InfoWord(SQL_CURSOR_COMMIT_BEHAVIOR),
                 kCursorBehaviour);
        SetCoded(m_strCursorRollbackBehavior, m_pDatabase->InfoWord(SQL_CURSOR_ROLLBACK_BEHAVIOR),
                 kCursorBehaviour);
        // The supported levels are a bit mask: 3 is SQL_TXN_READ_UNCOMMITTED (1) plus
        // SQL_TXN_READ_COMMITTED (2) and sets those two flags only.
        const std::uint32_t levels = m_pDatabase->InfoDWord(SQL_TXN_ISOLATION_OPTION);
        m_bReadCommitted = (levels & SQL_TXN_READ_COMMITTED) != 0;
        m_bReadUncommitted = (levels & SQL_TXN_READ_UNCOMMITTED) != 0;
        m_bRepeatableRead = (levels & SQL_TXN_REPEATABLE_READ) != 0;
        m_bSerializable = (levels & SQL_TXN_SERIALIZABLE) != 0;
        // The default uses the same constants but names a single level, so it is looked up as a
        // whole: 2 gives "Read Committed", while a combination such as 3 would match nothing.
        SetCoded(m_strDefaultTxnIsolation, m_pDatabase->InfoDWord(SQL_DEFAULT_TXN_ISOLATION),
                 {{SQL_TXN_READ_UNCOMMITTED, "Read Uncommitted"},
                  {SQL_TXN_READ_COMMITTED, "Read Committed"},
                  {SQL_TXN_REPEATABLE_READ, "Repeatable Read"},
                  {SQL_TXN_SERIALIZABLE, "Serializable"}});
        m_strMultipleActiveTxn = GetInfoSupported(m_pDatabase, SQL_MULTIPLE_ACTIVE_TXN);
    }
    // Bookmarks, locks and static sensitivity do not depend on transaction support, so they are
    // read after either branch. A mask of 0 clears every flag of its group.
    const std::uint32_t bookmarks = m_pDatabase->InfoDWord(SQL_BOOKMARK_PERSISTENCE);
    m_bBookmarkClose = (bookmarks & SQL_BP_CLOSE) != 0;
    m_bBookmarkDelete = (bookmarks & SQL_BP_DELETE) != 0;
    m_bBookmarkDrop = (bookmarks & SQL_BP_DROP) != 0;
    m_bBookmarkOtherHstmt = (bookmarks & SQL_BP_OTHER_HSTMT) != 0;
    m_bBookmarkScroll = (bookmarks & SQL_BP_SCROLL) != 0;
    m_bBookmarkTransaction = (bookmarks & SQL_BP_TRANSACTION) != 0;
    m_bBookmarkUpdate = (bookmarks & SQL_BP_UPDATE) != 0;
    const std::uint32_t locks = m_pDatabase->InfoDWord(SQL_LOCK_TYPES);
    m_bLockExclusive = (locks & SQL_LCK_EXCLUSIVE) != 0;
    m_bLockNoChange = (locks & SQL_LCK_NO_CHANGE) != 0;
    m_bLockUnlock = (locks & SQL_LCK_UNLOCK) != 0;
    const std::uint32_t sensitivity = m_pDatabase->InfoDWord(SQL_STATIC_SENSITIVITY);
    m_bSensitivityAdditions = (sensitivity & SQL_SS_ADDITIONS) != 0;
    m_bSensitivityDeletions = (sensitivity & SQL_SS_DELETIONS) != 0;
    m_bSensitivityUpdates = (sensitivity & SQL_SS_UPDATES) != 0;
    // In the constructor's call there are no widgets yet; OnInitDialog does the first update
    // itself.
    if (HasWindow())
        UpdateData();
}

// Writes the loaded fields only, so the report reflects the last successful Load and needs no
// window.
void CMisc1::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    // The optional third argument replaces the line ending; the last line uses it to add the blank
    // line that closes the section.
    const auto line = [&](const char* label, const QString& value, const char* end = "\n")
    { file.WriteString(QString::fromLatin1(label) + value + QString::fromLatin1(end)); };
    file.WriteString(QStringLiteral("Miscellaneous\n-------------\n"));
    line(" Transaction Capabilities - ", m_strTxnCapable);
    line("   Cursor Commit Behavior - ", m_strCursorCommitBehavior);
    line(" Cursor Rollback Behavior - ", m_strCursorRollbackBehavior);
    // The names are shorter than those on the page. With only read committed and repeatable read
    // set, the line ends in "Read Commit,Repeat Read"; the order is that of this list, not of the
    // bits.
    line("  Trans. Isolation Levels - ", JoinSetItems({{m_bReadCommitted, "Read Commit"},
                                                       {m_bReadUncommitted, "Read Uncommit"},
                                                       {m_bRepeatableRead, "Repeat Read"},
                                                       {m_bSerializable, "Serializable"}}));
    line(" Default Trans. Isolation - ", m_strDefaultTxnIsolation);
    line("   Multiple Active Trans. - ", m_strMultipleActiveTxn);
    line("     Bookmark Persistance - ", JoinSetItems({{m_bBookmarkClose, "Close"},
                                                       {m_bBookmarkDelete, "Delete"},
                                                       {m_bBookmarkDrop, "Drop"},
                                                       {m_bBookmarkOtherHstmt, "Other HSTMT"},
                                                       {m_bBookmarkScroll, "Scroll"},
                                                       {m_bBookmarkTransaction, "Transaction"},
                                                       {m_bBookmarkUpdate, "Update"}}));
    line("               Lock Types - ", JoinSetItems({{m_bLockExclusive, "Exclusive"},
                                                       {m_bLockNoChange, "No Change"},
                                                       {m_bLockUnlock, "Unlock"}}));
    line("       Static Sensitivity - ",
         JoinSetItems({{m_bSensitivityAdditions, "Additions"},
                       {m_bSensitivityDeletions, "Deletions"},
                       {m_bSensitivityUpdates, "Updates"}}),
         "\n\n");
}

// Rows appear in the order of these calls. The fields were already loaded by the constructor, so
// the closing UpdateData is enough to show them and no new query is made.
void CMisc1::OnInitDialog()
{
    MiscPageLayout layout{this, new QFormLayout(this), m_texts, m_flags};
    layout.Text("Transaction Capabilities:", m_strTxnCapable);
    layout.Text("Cursor Commit Behavior:", m_strCursorCommitBehavior);
    layout.Text("Cursor Rollback Behavior:", m_strCursorRollbackBehavior);
    // The flags are handed over by address, so a check box can be refreshed from its field after a
    // later Load.
    layout.Flags("Transaction Isolation Levels:", {{"Read Committed", &m_bReadCommitted},
                                                   {"Read Uncommitted", &m_bReadUncommitted},
                                                   {"Repeatable Read", &m_bRepeatableRead},
                                                   {"Serializable", &m_bSerializable}});
    layout.Text("Default Transaction Isolation Level:", m_strDefaultTxnIsolation);
    layout.Text("Multiple Active Transactions:", m_strMultipleActiveTxn);
    layout.Flags("Bookmark Persistence:", {{"Close", &m_bBookmarkClose},
                                           {"Delete", &m_bBookmarkDelete},
                                           {"Drop", &m_bBookmarkDrop},
                                           {"Other HSTMT", &m_bBookmarkOtherHstmt},
                                           {"Scroll", &m_bBookmarkScroll},
                                           {"Transaction", &m_bBookmarkTransaction},
                                           {"Update", &m_bBookmarkUpdate}});
    layout.Flags("Lock Types:", {{"Exclusive", &m_bLockExclusive},
                                 {"No Change", &m_bLockNoChange},
                                 {"Unlock", &m_bLockUnlock}});
    layout.Flags("Static Sensitivity:", {{"Additions", &m_bSensitivityAdditions},
                                         {"Deletions", &m_bSensitivityDeletions},
                                         {"Updates", &m_bSensitivityUpdates}});
    UpdateData();
}

// Goes one way, from the fields to the labels and check boxes. It reads through the stored
// pointers, so a new row needs only an entry in OnInitDialog and no change here.
void CMisc1::UpdateData()
{
    for (const auto& [label, field] : m_texts)
        label->setText(*field);
    for (const auto& [box, field] : m_flags)
        SetFlag(box, *field);
}
