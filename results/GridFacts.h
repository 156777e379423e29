// CGridFacts: what a run learns about one result grid besides its cells:
// the kinds of its columns (integer, decimal, date, binary), the whole
// texts of its long cells (the cell shows a key, LongCellText.h) and
// whether it holds data rows. Each grid owns one (CMSHFlexGrid::Facts), so
// the facts go with the grid.
//
// Threads: the grid worker writes the facts of the grid it fills from its
// own thread while the window's thread shows, exports and copies the grid;
// every member takes the store's own lock, which guards all of its state
// and is held only inside a member (a reader gets copies). Nothing here
// throws beyond memory exhaustion.
#pragma once

#include <QString>

#include <map>
#include <mutex>
#include <set>

// The columns of a grid by kind, 1-based as the grid counts them.
struct GridColumnKinds
{
    std::set<int> integers;
    std::set<int> decimals;
    std::set<int> dates;
    // Binary fields: their cells show the text of the bytes or a
    // placeholder (GridExportCells.h).
    std::set<int> binaries;
};

class CGridFacts
{
public:
    void SetColumnKinds(GridColumnKinds kinds);
    GridColumnKinds ColumnKinds() const;

    // Keeps the whole text of a long cell under its key.
    void KeepLongText(const QString& key, const QString& text);
    // The whole text kept under key, or fallback when none is.
    QString LongText(const QString& key, const QString& fallback) const;
    // Every long text kept, by key.
    std::map<QString, QString> LongTexts() const;
    // The characters of all long texts kept.
    qsizetype LongTextCharacters() const;

    // Non-zero while the grid holds data rows: -1 for a new grid, 0 for the
    // placeholder grid of an empty result.
    int HasRows() const;
    void SetHasRows(int nHasRows);

private:
    mutable std::mutex m_mutex;
    GridColumnKinds m_columnKinds;
    std::map<QString, QString> m_longTexts;
    qsizetype m_nLongTextCharacters = 0;
    int m_nHasRows = -1;
};
