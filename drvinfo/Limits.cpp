/*
 * Shows the driver's size limits and the intervals it accepts for timestamp arithmetic, on the
 * page and in the report. One table drives the limits: Load turns each row into a text at the same
 * index, and the labels and report lines use that index too. The interval masks are not stored;
 * the lists and the report query them when they are filled or written. Load first runs in the
 * constructor, so the limit texts are ready for a report even if the window is never created.
 */
#include "drvinfo/Limits.h"

#include "common/WindowHelpers.h"
#include "drvinfo/InfoRenderers.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>

namespace
{

// Selects how Load reads and formats a limit: a 32-bit number, a 16-bit number or a "Y"/"N" text.
enum class Kind
{
    Long,
    Short,
    YesNo
};

// One row serves both outputs: label is the caption on the page, reportLine the prefix in the
// report, padded so that the values line up.
struct Limit
{
    const char* label;
    SQLUSMALLINT infoType;
    Kind kind;
    const char* reportLine;
};

// The row order is the order of the page and the report, and the position is the index into
// m_strLimits and m_labels. Adding or removing a row means changing the size of both arrays in the
// header, and moving one across position 13 changes its column in OnInitDialog.
const Limit kLimits[19] = {
    {"Maximum Binary Literal Length:", SQL_MAX_BINARY_LITERAL_LEN, Kind::Long,
     "Max Binary Literal Length - "},
    {"Maximum Character Literal Length:", SQL_MAX_CHAR_LITERAL_LEN, Kind::Long,
     "  Max Char Literal Length - "},
    {"Maximum Column Name Length:", SQL_MAX_COLUMN_NAME_LEN, Kind::Short,
     "   Max Column Name Length - "},
    {"Max Number of Columns in GROUP BY:", SQL_MAX_COLUMNS_IN_GROUP_BY, Kind::Short,
     "  Max Columns in GROUP BY - "},
    {"Max Number of Columns in Index:", SQL_MAX_COLUMNS_IN_INDEX, Kind::Short,
     "     Max Columns in Index - "},
    {"Max Number of Columns in ORDER BY:", SQL_MAX_COLUMNS_IN_ORDER_BY, Kind::Short,
     "  Max Columns in ORDER BY - "},
    {"Max Number of Columns in SELECT:", SQL_MAX_COLUMNS_IN_SELECT, Kind::Short,
     "    Max Columns in SELECT - "},
    {"Max Number of Columns in Table:", SQL_MAX_COLUMNS_IN_TABLE, Kind::Short,
     "     Max Columns in Table - "},
    {"Maximum Cursor Name Length:", SQL_MAX_CURSOR_NAME_LEN, Kind::Short,
     "   Max Cursor Name Length - "},
    {"Maximum Index Size (in bytes):", SQL_MAX_INDEX_SIZE, Kind::Long,
     "Max Index Size (in bytes) - "},
    {"Maximum Schema Name Length:", SQL_MAX_SCHEMA_NAME_LEN, Kind::Short,
     "   Max Schema Name Length - "},
    {"Maximum Procedure Name Length:", SQL_MAX_PROCEDURE_NAME_LEN, Kind::Short,
     "Max Procedure Name Length - "},
    {"Maximum Catalog Name Length:", SQL_MAX_CATALOG_NAME_LEN, Kind::Short,
     "  Max Catalog Name Length - "},
    {"Maximum Row Size (in bytes):", SQL_MAX_ROW_SIZE, Kind::Long, "  Max Row Size (in bytes) - "},
    {"Max Row Size Includes Long:", SQL_MAX_ROW_SIZE_INCLUDES_LONG, Kind::YesNo,
     "Max Rowsize Includes Long - "},
    {"Maximum Statement Length:", SQL_MAX_STATEMENT_LEN, Kind::Long,
     "     Max Statement Length - "},
    {"Maximum Table Name Length:", SQL_MAX_TABLE_NAME_LEN, Kind::Short,
     "    Max Table Name Length - "},
    {"Max Number of Tables in SELECT:", SQL_MAX_TABLES_IN_SELECT, Kind::Short,
     "     Max Tables In SELECT - "},
    {"Maximum User Name Length:", SQL_MAX_USER_NAME_LEN, Kind::Short,
     "     Max User Name Length - "},
};

struct Interval
{
    const char* label;
    std::uint32_t bit;
};

// The order here, from the shortest interval to the longest, is the order of the list rows and of
// the report, whatever the bit values are.
const Interval kIntervals[] = {
    {"Second Fraction", SQL_FN_TSI_FRAC_SECOND},
    {"Second", SQL_FN_TSI_SECOND},
    {"Minute", SQL_FN_TSI_MINUTE},
    {"Hour", SQL_FN_TSI_HOUR},
    {"Day", SQL_FN_TSI_DAY},
    {"Week", SQL_FN_TSI_WEEK},
    {"Month", SQL_FN_TSI_MONTH},
    {"Quarter", SQL_FN_TSI_QUARTER},
    {"Year", SQL_FN_TSI_YEAR},
};

} // namespace

CLimits::CLimits(DriverInfoSource* pDatabase) : CODBCInfoPage(pDatabase, QStringLiteral("Limits"))
{
    Load();
}

// A mask with the SQL_FN_TSI_DAY and SQL_FN_TSI_SECOND bits gives "Second", "Day". Bits without a
// table row are ignored, and a mask of 0 gives an empty list.
QStringList CLimits::IntervalLabels(std::uint32_t mask)
{
    QStringList labels;
    for (const Interval& interval : kIntervals)
        if ((mask & interval.bit) != 0)
            labels << QString::fromLatin1(interval.label);
    return labels;
}

void CLimits::Load()
{
    if (!m_pDatabase->IsOpen())
        return;
    for (size_t i = 0; i < std::size(kLimits); ++i)
    {
        const Limit& limit = kLimits[i];
        switch (limit.kind)
        {
        case Kind::Long:
        {
            const auto value = static_cast<std::int32_t>(GetInfoDWord(m_pDatabase, limit.infoType));
            m_strLimits[i] = value == 0 ? QStringLiteral("<none>") : QString::number(value);
            break;
        }
        case Kind::Short:
            m_strLimits[i] = GetInfoShortText(m_pDatabase, limit.infoType);
            break;
        case Kind::YesNo:
            m_strLimits[i] = GetInfoYesNo(m_pDatabase, limit.infoType);
            break;
        }
    }
    // The texts above are all the report needs. The lists and labels do not exist until
    // OnInitDialog has run, so the constructor's call has to stop here.
    if (!HasWindow())
        return;
    FillLists();
    UpdateData();
}

// Each list needs two answers: the mask of its intervals, and the bit in SQL_TIMEDATE_FUNCTIONS
// that says whether the driver has the function at all. Without that bit the interval mask is
// ignored.
void CLimits::FillLists()
{
    const std::uint32_t addMask = m_pDatabase->InfoDWord(SQL_TIMEDATE_ADD_INTERVALS);
    const std::uint32_t diffMask = m_pDatabase->InfoDWord(SQL_TIMEDATE_DIFF_INTERVALS);
    FillIntervalList(m_listAddIntervals, addMask,
                     (m_pDatabase->InfoDWord(SQL_TIMEDATE_FUNCTIONS) & SQL_FN_TD_TIMESTAMPADD) !=
                         0);
    FillIntervalList(m_listDiffIntervals, diffMask,
                     (m_pDatabase->InfoDWord(SQL_TIMEDATE_FUNCTIONS) & SQL_FN_TD_TIMESTAMPDIFF) !=
                         0);
}

// Emptying the list first makes repeated calls possible. An unsupported function gives the single
// row "<n/a>"; otherwise every interval gets a row, and the image tells whether its bit is set.
void CLimits::FillIntervalList(CListCtrl* list, std::uint32_t mask, bool supported)
{
    list->DeleteAllItems();
    if (!supported)
    {
        list->InsertItem(0, QStringLiteral("<n/a>"));
        return;
    }
    int index = 0;
    for (const Interval& interval : kIntervals)
        list->InsertItem(index++, QString::fromLatin1(interval.label),
                         (mask & interval.bit) != 0 ? 1 : 0);
}

void CLimits::WriteToFile(CReportFile& file)
{
    if (!m_pDatabase->IsOpen())
        return;
    file.WriteString(QStringLiteral("Limits\n------\n"));
    for (size_t i = 0; i < std::size(kLimits); ++i)
        file.WriteString(QString::fromLatin1(kLimits[i].reportLine) + m_strLimits[i] + u'\n');
    file.WriteString(QStringLiteral("\n"));
    // Unlike the page, the report names only the supported intervals, for example "Second,Day" on
    // the line below the heading. A driver that has the function but reports no interval bits gets
    // an empty line there, not "<n/a>".
    const auto intervals = [&](const char* heading, std::uint32_t function, SQLUSMALLINT maskType)
    {
        if ((m_pDatabase->InfoDWord(SQL_TIMEDATE_FUNCTIONS) & function) != 0)
            file.WriteString(QString::fromLatin1(heading) + QStringLiteral(":\n") +
                             IntervalLabels(m_pDatabase->InfoDWord(maskType)).join(u',') +
                             QStringLiteral("\n\n"));
        else
            file.WriteString(QString::fromLatin1(heading) + QStringLiteral(": <n/a>\n\n"));
    };
    intervals("Timestamp Add Intervals", SQL_FN_TD_TIMESTAMPADD, SQL_TIMEDATE_ADD_INTERVALS);
    intervals("Timestamp Diff Intervals", SQL_FN_TD_TIMESTAMPDIFF, SQL_TIMEDATE_DIFF_INTERVALS);
}

void CLimits::OnInitDialog()
{
    CWaitCursor wait;
    auto* grid = new QGridLayout(this);
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    grid->addLayout(left, 0, 0, 3, 1);
    grid->addLayout(right, 0, 1);
    // The first 13 rows, up to the catalog name length, go to the left column and the other six to
    // the right one, above the interval lists.
    for (size_t i = 0; i < std::size(kLimits); ++i)
        m_labels[i] = AddValue(i < 13 ? left : right, QString::fromLatin1(kLimits[i].label));
    m_listAddIntervals = new CListCtrl(this);
    m_listDiffIntervals = new CListCtrl(this);
    auto* lists = new QGridLayout;
    auto* addLabel = new QLabel(QStringLiteral("&Timestamp Add Intervals:"), this);
    auto* diffLabel = new QLabel(QStringLiteral("Timestamp &Diff. Intervals:"), this);
    // Each label's key reaches its list (a label without one shows the '&').
    addLabel->setBuddy(m_listAddIntervals);
    diffLabel->setBuddy(m_listDiffIntervals);
    lists->addWidget(addLabel, 0, 0);
    lists->addWidget(diffLabel, 0, 1);
    lists->addWidget(m_listAddIntervals, 1, 0);
    lists->addWidget(m_listDiffIntervals, 1, 1);
    grid->addLayout(lists, 1, 1);
    // The order matters, because FillIntervalList picks these images by position.
    const QList<QIcon> images = {PageImage(0), PageImage(1)};
    for (CListCtrl* list : {m_listAddIntervals, m_listDiffIntervals})
    {
        list->SetImageList(images);
        list->ModifyStyle(0, LVS_SINGLESEL | LVS_SHOWSELALWAYS);
        list->InsertColumn(0, QString(), LVCFMT_LEFT, 151);
        list->header()->hide();
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
        // Both theme members are read only here, so they must be set before the window is
        // initialized. Reading the extended style back keeps the flags added just above.
        if (m_bVistaOrLater)
        {
            list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
            SetExplorerTheme(list, m_nExplorerTheme != 0);
        }
    }
    FillLists();
    // Has to follow FillLists, since the width is taken from the rows present; it replaces the 151
    // given when the column was inserted.
    m_listAddIntervals->resizeColumnToContents(0);
    m_listDiffIntervals->resizeColumnToContents(0);
    UpdateData();
}

// The label pointers are null until OnInitDialog has stored them, so callers must make sure the
// window exists.
void CLimits::UpdateData()
{
    for (size_t i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(m_strLimits[i]);
}
