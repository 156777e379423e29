// CMisc2: the "Misc. 2" page: long data and NULL handling, procedure and
// row-update support, and the fetch, positioning, scrolling and schema and
// catalog usage capabilities. It writes the second half of the report's
// "Miscellaneous" section, after CMisc1's.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <vector>

class CMisc2 final : public CODBCInfoPage
{
public:
    explicit CMisc2(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    bool m_bSchemaDml = false, m_bSchemaIndexDef = false, m_bSchemaPrivilegeDef = false,
         m_bSchemaProcInvocation = false, m_bSchemaTableDef = false;
    bool m_bCatalogDml = false, m_bCatalogIndexDef = false, m_bCatalogPrivilegeDef = false,
         m_bCatalogProcInvocation = false, m_bCatalogTableDef = false;
    bool m_bScrollDynamic = false, m_bScrollForwardOnly = false, m_bScrollKeysetDriven = false,
         m_bScrollMixed = false, m_bScrollStatic = false;
    bool m_bConcurLock = false, m_bConcurRowVer = false, m_bConcurValues = false,
         m_bConcurReadOnly = false;
    bool m_bPosAdd = false, m_bPosDelete = false, m_bPosPosition = false, m_bPosRefresh = false,
         m_bPosUpdate = false;
    bool m_bFetchAbsolute = false, m_bFetchBookmark = false, m_bFetchFirst = false,
         m_bFetchLast = false, m_bFetchNext = false, m_bFetchPrior = false,
         m_bFetchRelative = false;
    bool m_bGetDataAnyColumn = false, m_bGetDataAnyOrder = false, m_bGetDataBlock = false,
         m_bGetDataBound = false;
    QString m_strNullConcatenation, m_strNeedLongDataLen, m_strNonNullableColumns,
        m_strNullCollation, m_strProcedures, m_strRowUpdates;

protected:
    void OnInitDialog() override;

private:
    void UpdateData();

    std::vector<std::pair<QLabel*, const QString*>> m_texts;
    std::vector<std::pair<QCheckBox*, const bool*>> m_flags;
};
