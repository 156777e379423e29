// A driver-information source that answers from tables the test fills:
// texts, 16-bit and 32-bit values by info type (anything not set reads as
// the driver's rejection would: empty or 0), the function table, the
// type-information rows, and a failure to raise after some of those rows.
#pragma once

#include "drvinfo/DriverInfoSource.h"

#include <map>
#include <vector>

class FakeInfoSource final : public DriverInfoSource
{
public:
    bool open = true;
    std::map<SQLUSMALLINT, QString> texts;
    std::map<SQLUSMALLINT, std::uint16_t> words;
    std::map<SQLUSMALLINT, std::uint32_t> dwords;
    FunctionTable functions{};
    std::vector<TypeInfoRow> types;
    // Rows delivered before ReadTypeInfo fails with failure, when set.
    std::optional<size_t> failAfterRows;
    ADODB::CDBException failure{SQL_ERROR, QString(), QString()};
    QString connect;

    bool IsOpen() const override { return open; }
    QString InfoText(SQLUSMALLINT infoType, int maxChars) override
    {
        const auto found = texts.find(infoType);
        return found == texts.end() ? QString() : found->second.left(maxChars);
    }
    std::uint16_t InfoWord(SQLUSMALLINT infoType) override
    {
        const auto found = words.find(infoType);
        return found == words.end() ? 0 : found->second;
    }
    std::uint32_t InfoDWord(SQLUSMALLINT infoType) override
    {
        const auto found = dwords.find(infoType);
        return found == dwords.end() ? 0 : found->second;
    }
    FunctionTable Functions() override { return functions; }
    void ReadTypeInfo(const std::function<void(const TypeInfoRow&)>& row) override
    {
        for (size_t i = 0; i < types.size(); ++i)
        {
            if (failAfterRows && i == *failAfterRows)
                throw failure;
            row(types[i]);
        }
        if (failAfterRows && *failAfterRows >= types.size())
            throw failure;
    }
    QString ConnectString() const override { return connect; }

    void SetFunction(std::uint16_t id)
    {
        functions[id >> 4] |= static_cast<std::uint16_t>(1u << (id & 0xF));
    }
};
