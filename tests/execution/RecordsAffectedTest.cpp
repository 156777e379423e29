// The count of rows a statement affected, read from the value the provider
// gives for it, whatever type that value has.
#include "execution/WorkerValues.h"

#include <gtest/gtest.h>

namespace
{

TEST(RecordsAffectedTest, TheCountIsReadFromEachKindOfValueAndNoneIsMinusOne)
{
    const struct
    {
        const char* name;
        _variant_t value;
        long count;
    } cases[] = {
        {"32-bit count", _variant_t(static_cast<LONG>(1)), 1},
        {"32-bit zero", _variant_t(static_cast<LONG>(0)), 0},
        {"32-bit largest", _variant_t(static_cast<LONG>(2147483647)), 2147483647L},
        {"32-bit unknown", _variant_t(static_cast<LONG>(-1)), -1},
        {"64-bit count", _variant_t(static_cast<long long>(4000000000LL)), 4000000000L},
        {"text count", _variant_t(QStringLiteral("12")), 12},
        {"text that is no count", _variant_t(QStringLiteral("x")), -1},
        {"no value", _variant_t(), -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordsAffectedOf(c.value), c.count);
    }
}

} // namespace
