// CConnRecentList: one recently used list, of file paths or of connection
// descriptions, kept in a section of the registry profile and shown as the
// numbered items of a popup menu.
//
// Entries are stored as given, except that every '/' is stored as
// kSlashEscape; Entry() and the menu undo that. A connection entry in
// marker form is "shown text" + kRecentEntryMarker + "connection string":
// the menu shows the part before the marker, opening uses the part after.
// A list never holds a password: MakeDsnLessRecentEntry takes every
// credential out of the connection string it is given.
//
// Entries are numbered from 0; the non-empty ones are always at the front.
// UI thread only.
#pragma once

#include "platform/ui/WinTypes.h"

#include <QString>
#include <QStringList>

class CCommandManager;
class QMenu;

inline constexpr char kRecentEntryMarker[] = "029ED986-26C5-4fb7-B8DE-8F1953EBE8D2";
inline constexpr char kSlashEscape[] = "C0EFADA41BF0";
// The most entries a list holds, and so the size of its command-id range.
inline constexpr int kMaxRecentItems = 16;

// caption + " | " + description (or driver) + " | ..." + marker + the
// connection string without its credentials.
QString MakeDsnLessRecentEntry(const QString& caption, const QString& description,
                               const QString& connectionString);

class CConnRecentList
{
public:
    CConnRecentList(UINT nBaseId, const QString& section, const QString& entryFormat, int nSize,
                    bool bFileList);

    // Puts text at the top: a file list matches an entry naming the same
    // file (made absolute, compared exactly); a connection list matches an
    // entry whose shown part equals the text's (ignoring case), or the
    // whole text when it has no marker. The match moves up; without one the
    // last entry drops out.
    void Add(const QString& text);
    // Removes entry index; the later ones move up.
    void Remove(int index);
    void ReadList();
    // Deletes the section and writes the non-empty entries numbered from 1.
    void WriteList() const;

    int GetSize() const { return m_nSize; }
    UINT GetBaseId() const { return m_nBaseId; }
    // The stored text of entry index, escape undone; empty past the end.
    QString Entry(int index) const;
    // The stored text as kept (with the escape), for tests of the stored form.
    QString StoredEntry(int index) const { return m_entries.value(index); }

    // The menu text of entry index (without number); false for an empty
    // entry. programFolder: a file there is shown by its name alone.
    bool GetDisplayName(QString& display, int index, const QString& programFolder,
                        bool bAtLeastName) const;
    // Replaces the list's items in popup (the actions of the ids of this
    // list's range) with one numbered item per entry, or one greyed
    // "(Empty)" item, made as commands' actions.
    void FillMenu(QMenu* popup, CCommandManager& commands, const QString& programFolder) const;

private:
    UINT m_nBaseId;
    QString m_strSection;
    QString m_strEntryFormat;
    int m_nSize;
    bool m_bFileList;
    QStringList m_entries; // m_nSize entries, stored form
};

// The menu number of item n (from 1): "&1 " to "&9 ", "1&0 ", then the
// first digit followed by '&' ("1&1 ").
QString RecentItemNumber(int n);
