#include "app/MruFileManager.h"

void CMruFileManager::CreateList(int baseCommandId, const QString& section,
                                 const QString& entryFormat, int size, int kind)
{
    m_bCreated = true;
    m_nBaseId = baseCommandId;
    m_strSection = section;
    m_strEntryFormat = entryFormat;
    m_nSize = size;
    m_nKind = kind;
    m_entries.clear();
}

void CMruFileManager::WriteLists()
{
    // The list is never filled yet, so writing it would only erase what
    // the registry holds.
}
