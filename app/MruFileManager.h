// CMruFileManager: one recently used list of the program (SQL files or
// connections), with its command-id range, registry section and entry
// names. Only the list's shape exists so far: CreateList records it, the
// list starts empty, and nothing is written back, so the entries stored in
// the registry stay untouched.
#pragma once

#include <QString>
#include <QStringList>

class CMruFileManager
{
public:
    enum ListKind
    {
        ConnectionStrings = 0,
        FilePaths = 1,
    };

    // Creates (or re-creates) the list; any earlier list is dropped.
    void CreateList(int baseCommandId, const QString& section, const QString& entryFormat,
                    int size, int kind);
    // Writes the list back when saving is allowed.
    void WriteLists();

    bool IsCreated() const { return m_bCreated; }
    int GetBaseCommandId() const { return m_nBaseId; }
    QString GetSection() const { return m_strSection; }
    QString GetEntryFormat() const { return m_strEntryFormat; }
    int GetSize() const { return m_nSize; }
    int GetKind() const { return m_nKind; }
    const QStringList& GetEntries() const { return m_entries; }

private:
    bool m_bCreated = false;
    int m_nBaseId = 0;
    QString m_strSection;
    QString m_strEntryFormat;
    int m_nSize = 0;
    int m_nKind = 0;
    QStringList m_entries;
};
