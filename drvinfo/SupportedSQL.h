// CSupportedSQL: the "Supported SQL" page: ALTER TABLE, column aliases,
// correlation names, ORDER BY and GROUP BY rules, the LIKE escape clause,
// outer joins, positioned statements, subqueries and UNION. Bit-mask
// answers show as check boxes, the others as texts.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <vector>

class CSupportedSQL final : public CODBCInfoPage
{
public:
    explicit CSupportedSQL(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    bool m_bAddColumn = false, m_bDropColumn = false;
    QString m_strExpressionsInOrderBy, m_strGroupBy, m_strOrderByInSelect, m_strOuterJoins;
    bool m_bComparison = false, m_bCorrelated = false, m_bExists = false, m_bIn = false,
         m_bQuantified = false;
    bool m_bUnion = false, m_bUnionAll = false;
    QString m_strColumnAliases, m_strLikeEscape;
    bool m_bPosDelete = false, m_bPosUpdate = false, m_bPosSelectForUpdate = false;
    QString m_strCorrelationNames;

protected:
    void OnInitDialog() override;

private:
    void UpdateData();

    std::vector<std::pair<QLabel*, const QString*>> m_texts;
    std::vector<std::pair<QCheckBox*, const bool*>> m_flags;
};
