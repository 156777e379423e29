// The VARIANT value type: each constructor picks the kind ADO expects, and
// copies are independent values.
#include "platform/ado/Variant.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// Builds variants from typed arguments and checks two things for each: the tag in vt and the
// member that tag selects. Integer kinds run through a table, while reals, dates, currency,
// decimals and text are checked one by one because their members differ in type. The remaining
// tests change or clear a value after construction to see what its copy or its own members then
// hold. Each test creates its own values, so they can run in any order.
TEST(VariantTest, EachConstructorPicksItsKind)
{
    // The literal's C++ type chooses the constructor, so suffixes and braces matter: 4000000000u
    // is unsigned int, and -5000000000L needs a 64-bit long. Booleans are normalised: SHORT 7 must
    // be stored as VARIANT_TRUE, which is -1, not as 7.
    const struct
    {
        const char* name;
        _variant_t value;
        VARTYPE vt;
        long long integer; // the integer member of the kind, where it has one
    } cases[] = {
        {"default", _variant_t(), VT_EMPTY, 0},
        {"short", _variant_t(SHORT{-7}), VT_I2, -7},
        {"short as bool", _variant_t(SHORT{7}, VT_BOOL), VT_BOOL, VARIANT_TRUE},
        {"int", _variant_t(-70000), VT_I4, -70000},
        {"int as error", _variant_t(LONG{-5}, VT_ERROR), VT_ERROR, -5},
        {"int as INT", _variant_t(LONG{9}, VT_INT), VT_INT, 9},
        {"zero as bool", _variant_t(LONG{0}, VT_BOOL), VT_BOOL, VARIANT_FALSE},
        {"bool", _variant_t(true), VT_BOOL, VARIANT_TRUE},
        {"byte", _variant_t(BYTE{200}), VT_UI1, 200},
        {"char", _variant_t(CHAR{-3}), VT_I1, -3},
        {"ushort", _variant_t(USHORT{65535}), VT_UI2, 65535},
        {"uint", _variant_t(4000000000u), VT_UI4, 4000000000LL},
        {"uint as UINT", _variant_t(ULONG{8}, VT_UINT), VT_UINT, 8},
        {"long", _variant_t(-5000000000L), VT_I8, -5000000000LL},
        {"long long", _variant_t(LLONG_MIN), VT_I8, LLONG_MIN},
        {"unsigned long long", _variant_t(7ULL), VT_UI8, 7},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.value.vt, c.vt) << c.name;
        long long integer = 0;
        // Switches on the tag actually found, so after a kind mismatch the value check still reads
        // the member belonging to that tag. VT_EMPTY takes the default branch and leaves 0, as its
        // row expects.
        switch (c.value.vt)
        {
        case VT_I2:
            integer = c.value.iVal;
            break;
        case VT_BOOL:
            integer = c.value.boolVal;
            break;
        case VT_I4:
            integer = c.value.lVal;
            break;
        case VT_ERROR:
            integer = c.value.scode;
            break;
        case VT_INT:
            integer = c.value.intVal;
            break;
        case VT_UI1:
            integer = c.value.bVal;
            break;
        case VT_I1:
            integer = c.value.cVal;
            break;
        case VT_UI2:
            integer = c.value.uiVal;
            break;
        case VT_UI4:
            integer = c.value.ulVal;
            break;
        case VT_UINT:
            integer = c.value.uintVal;
            break;
        case VT_I8:
            integer = c.value.llVal;
            break;
        case VT_UI8:
            // The expected column is signed, so a row above LLONG_MAX would not compare by its
            // plain value here.
            integer = static_cast<long long>(c.value.ullVal);
            break;
        default:
            break;
        }
        EXPECT_EQ(integer, c.integer) << c.name;
    }
}

TEST(VariantTest, RealDateCurrencyAndTextKinds)
{
    EXPECT_EQ(_variant_t(1.5f).vt, VT_R4);
    EXPECT_EQ(_variant_t(1.5f).fltVal, 1.5f);
    EXPECT_EQ(_variant_t(2.25).vt, VT_R8);
    EXPECT_EQ(_variant_t(2.25).dblVal, 2.25);
    // Without the second argument a double becomes VT_R8, as checked above.
    const _variant_t date(36526.5, VT_DATE);
    EXPECT_EQ(date.vt, VT_DATE);
    EXPECT_EQ(date.date, 36526.5);
    // CY counts ten-thousandths, so this is -12.3456.
    const _variant_t money(CY{-123456});
    EXPECT_EQ(money.vt, VT_CY);
    EXPECT_EQ(money.cyVal.int64, -123456);
    // Scale 2 with the sign set makes 12345 mean -123.45.
    DECIMAL dec{};
    dec.scale = 2;
    dec.sign = DECIMAL_NEG;
    dec.Lo64 = 12345;
    const _variant_t exact(dec);
    EXPECT_EQ(exact.vt, VT_DECIMAL);
    EXPECT_EQ(exact.decVal.scale, 2);
    EXPECT_EQ(exact.decVal.sign, DECIMAL_NEG);
    EXPECT_EQ(exact.decVal.Lo64, 12345u);
    const _variant_t text("Grüße");
    EXPECT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(text.bstrVal, QString::fromUtf8("Grüße"));
    EXPECT_EQ(_variant_t::Null().vt, VT_NULL);
}

TEST(VariantTest, CopiesAreIndependentValues)
{
    _variant_t original(QStringLiteral("first"));
    const _variant_t copy = original;
    // Were the text shared, the copy would now read "first changed".
    original.bstrVal += QStringLiteral(" changed");
    EXPECT_EQ(copy.bstrVal, QStringLiteral("first"));

    // The VARIANT reference selects construction from a plain VARIANT instead of the copy
    // constructor.
    const VARIANT& plain = original;
    const _variant_t fromPlain(plain);
    EXPECT_EQ(fromPlain.vt, VT_BSTR);
    EXPECT_EQ(fromPlain.bstrVal, QStringLiteral("first changed"));
}

TEST(VariantTest, ClearLeavesAnEmptyValue)
{
    _variant_t value(QStringLiteral("text"));
    value.Clear();
    EXPECT_EQ(value.vt, VT_EMPTY);
    // Resetting only the tag would leave the old text behind.
    EXPECT_TRUE(value.bstrVal.isEmpty());
    EXPECT_EQ(value.llVal, 0);
}

} // namespace
