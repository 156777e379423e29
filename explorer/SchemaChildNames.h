// CSchemaChildNames: the node texts the columns, parameters and result
// columns of every object of a kind would get, read in one go for Find in
// the explorer. Loading each object the search passes costs a catalog call
// (three for a table) per object, which on a server with thousands of
// system functions takes minutes; these rowsets read without an object
// restriction take one call each (per schema: a server's schema of its own
// internals, such as PostgreSQL's pg_toast, is never read), and tell the
// search which objects can hold a hit at all, so only those are loaded.
//
// What an object's own load would show is a subset of what MayHoldMatch
// looks at: the rows of an object are grouped by name ignoring case, and a
// catalog or schema compares only where the object has one, as the
// restriction values of the object's load do (the schema restriction of the
// read is the same value as the object's). A false "may" only costs a load;
// a missed hit cannot happen while the rowset is whole.
//
// Read runs on any thread that has initialised the data layer (the caller
// keeps other threads off the connection meanwhile) and throws what the
// provider throws for the main rowset; the result-column read of procedures
// never fails it, as it never fails an object's load. The object is plain
// data afterwards, read on the UI thread.
#pragma once

#include "explorer/SchemaNodeLoad.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

class CSchemaChildNames
{
public:
    // Columns of every table, view, system table, synonym and temporary
    // table (COLUMNS), or parameters and result columns of every procedure
    // (PROCEDURE_PARAMETERS, PROCEDURE_COLUMNS), by the request's kind, of
    // one schema (empty: of all). The request's catalog restricts the read
    // as it restricts the folder's.
    static CSchemaChildNames Read(const ADODB::ConnectionPtr& connection,
                                  const SchemaLoadRequest& request, const QString& schema);

    // Whether the read gave any row: a driver that answers an unrestricted
    // catalog call with nothing cannot rule an object out.
    bool IsEmpty() const { return m_byName.isEmpty(); }
    size_t RowCount() const { return m_nRows; }

    // Whether one of the texts the object's load may show passes test. The
    // request is the object's (ObjectRequest), so the name is the one its
    // load is restricted by.
    bool MayHoldMatch(const SchemaLoadRequest& object,
                      const std::function<bool(const QString&)>& test) const;

private:
    // One row: its catalog and schema (indexes into m_places), its object's
    // folded name and its node text (places in m_pool).
    struct Entry
    {
        int nPlace;
        qsizetype nObjectAt;
        qsizetype nObjectLength;
        qsizetype nTextAt;
        qsizetype nTextLength;
    };
    struct Place
    {
        QString catalog;
        QString schema;
    };
    void Add(const QString& catalog, const QString& schema, const QString& object,
             const QString& text);
    // Groups the rows by object, once all are read.
    void Index();

    // The texts live in one buffer and the rows in one array, so that
    // tens of thousands of names are a few blocks to make and to free,
    // where a string each cost the window's thread a pause when a search
    // ended.
    QString m_pool;
    std::vector<Place> m_places;  // the distinct catalog and schema pairs
    size_t m_nLastPlace = 0;      // the last row's
    std::vector<Entry> m_entries; // grouped by object once indexed
    // The rows of each object's folded name: [first, last) in m_entries.
    QHash<QStringView, std::pair<size_t, size_t>> m_byName;
    size_t m_nRows = 0;
};
