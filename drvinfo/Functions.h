// CFunctions: the "Functions" page: which ODBC API functions the driver has
// (SQLGetFunctions) and which ODBC scalar functions it supports (the five
// SQLGetInfo masks of the scalar-function categories), one row each with a
// check mark when supported. The caption of the scalar list links to a page
// that explains the scalar functions. The report lists the API functions by
// id and the scalar functions by bit, whatever order the lists show.
#pragma once

#include "drvinfo/ODBCInfoPage.h"

#include <cstdint>
#include <map>

class CListCtrl;
class CStaticLink;

struct ApiFunctionEntry
{
    std::uint16_t nFunctionId;
    QString strName;
};

struct ScalarFunctionEntry
{
    std::uint32_t nBit;
    QString strName;
    QString strCategory;
};

using ApiFunctionMap = std::map<std::uint16_t, ApiFunctionEntry>;
using ScalarFunctionMap = std::map<std::uint32_t, ScalarFunctionEntry>;

class CFunctions final : public CODBCInfoPage
{
public:
    explicit CFunctions(DriverInfoSource* pDatabase);

    void Load() override;
    void WriteToFile(CReportFile& file) override;

    // The standard SQL_FUNC_EXISTS test on the SQLGetFunctions table.
    static bool FunctionExists(const FunctionTable& table, std::uint16_t id);

    bool m_bVistaOrLater = false;
    int m_nExplorerTheme = 0;
    // What the scalar list's caption opens.
    QString m_strScalarFunctionsLink;
    CListCtrl* m_listScalarFunctions = nullptr;
    CListCtrl* m_listApiFunctions = nullptr;

protected:
    void OnInitDialog() override;

private:
    struct Category
    {
        ScalarFunctionMap* map;
        SQLUSMALLINT infoType;
        const char* heading;
    };
    std::vector<Category> Categories();
    void BuildScalarFunctionMaps();
    void BuildApiFunctionMap();
    int AddScalarCategoryRows(const ScalarFunctionMap& map, std::uint32_t mask, int index);
    void WriteScalarCategory(CReportFile& file, const ScalarFunctionMap& map, std::uint32_t mask);
    void OnColumnClick(CListCtrl* list, int column);

    ScalarFunctionMap m_mapStringFunctions;
    ScalarFunctionMap m_mapNumericFunctions;
    ScalarFunctionMap m_mapTimeDateFunctions;
    ScalarFunctionMap m_mapSystemFunctions;
    ScalarFunctionMap m_mapConversionFunctions;
    ApiFunctionMap m_mapApiFunctions;
    bool m_bSortAscending = true;
    CStaticLink* m_linkScalarFunctions = nullptr;
};
