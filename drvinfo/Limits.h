// CLimits: the "Limits" page: the driver's size limits from SQLGetInfo and
// the intervals it supports for TIMESTAMPADD and TIMESTAMPDIFF. A limit of
// 0 means the driver reports no fixed limit and shows as "<none>".
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <array>

class CListCtrl;

class CLimits final : public CODBCInfoPage
{
public:
    explicit CLimits(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    // The labels of the intervals set in a mask, in the report's order.
    static QStringList IntervalLabels(std::uint32_t mask);

    bool m_bVistaOrLater = false;
    int m_nExplorerTheme = 0;
    CListCtrl* m_listDiffIntervals = nullptr;
    CListCtrl* m_listAddIntervals = nullptr;
    // The nineteen limit texts, in the order of the page and the report.
    std::array<QString, 19> m_strLimits;

protected:
    void OnInitDialog() override;

private:
    void FillIntervalList(CListCtrl* list, std::uint32_t mask, bool supported);
    void FillLists();
    void UpdateData();

    std::array<QLabel*, 19> m_labels{};
};
