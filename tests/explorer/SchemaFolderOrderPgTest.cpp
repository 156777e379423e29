// The order of a Tables folder's nodes on PostgreSQL, whose quoted names may
// differ in case alone: by node text ignoring case as the tree compares
// texts (QString::compare), nodes of equal text in the order the provider's
// TABLES rowset gives them. The names hold the characters where folding one
// UTF-16 unit at a time differs from folding whole texts or ASCII alone:
// letters with several case forms, letters whose fold is longer than
// themselves, letters beyond the Basic Multilingual Plane (surrogate
// pairs), and the ASCII signs between the upper and lower case letters.
#include "tests/explorer/ExplorerTestSupport.h"
#include "tests/explorer/ExplorerWindowTest.h"

#include "platform/ado/Ado.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace explorertest;

namespace
{
const char* const kNames[] = {
    // Equal ignoring case: they keep the provider's order.
    "ab", "AB", "Ab", "aB",
    // Sharp s, its capital (which folds to it), and the two letters its
    // full fold gives.
    "\u00DF", "\u1E9E", "ss", "SS", "st",
    // Sigma's three forms; the Kelvin and Ohm signs, which fold to k and
    // omega.
    "\u03C3", "\u03A3", "\u03C2", "k", "K", "\u212A", "\u03C9", "\u03A9", "\u2126",
    // Capital I with dot (no one-letter fold), i with a combining dot, i, I.
    "\u0130", "i\u0307", "i", "I",
    // A title case digraph and its upper and lower case.
    "\u01C5", "\u01C4", "\u01C6",
    // The ligature ff (whose fold is two letters) and ff.
    "\uFB00", "ff",
    // Deseret capital and small long I (surrogate pairs), with a letter
    // after them in the other case, an emoji, and a letter just below the
    // surrogates.
    "\U00010400", "\U00010428", "\U00010400x", "\U00010428X", "\U00010400b", "\U00010428a",
    "\U0001F600", "\uD7B0",
    // The signs between Z and a, which sort before letters ignoring case.
    "[x", "\\x", "]x", "^x", "_x", "`x", "zx", "Zx", "ax",
    // Prefixes of one another, and a with a combining diaeresis beside a
    // with diaeresis in both cases.
    "a", "a b", "a_b", "A(b", "a\u0308", "\u00E4", "\u00C4"};

const QString kSchema = QStringLiteral("exp_fold");

// The texts in UTF-8, which a failure prints readably.
std::vector<std::string> Utf8(const std::vector<QString>& texts)
{
    std::vector<std::string> result;
    for (const QString& text : texts)
        result.push_back(text.toStdString());
    return result;
}

class SchemaFolderOrderPgTest : public ExplorerWindowTest
{
protected:
    void SetUp() override
    {
        OV_REQUIRE_PG_CLUSTER();
        ExplorerWindowTest::SetUp();
        QStringList setup = {QStringLiteral("DROP SCHEMA IF EXISTS exp_fold CASCADE"),
                             QStringLiteral("CREATE SCHEMA exp_fold")};
        for (const char* name : kNames)
        {
            QString quoted = QString::fromUtf8(name);
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            setup << QStringLiteral("CREATE TABLE exp_fold.\"%1\" (id integer)").arg(quoted);
        }
        ASSERT_NO_FATAL_FAILURE(OpenPgExplorer(setup));
    }

    // The node texts of the schema's tables in the order the provider's
    // TABLES rowset lists them, read on the window's connection with the
    // folder's restriction.
    std::vector<QString> ProviderTexts() const
    {
        std::vector<_variant_t> restrictions(4);
        restrictions[3] = _variant_t(QStringLiteral("'TABLE'"));
        const ADODB::RecordsetPtr rowset =
            WindowStateOf(*window).m_pConnection->OpenSchema(ADODB::adSchemaTables, restrictions);
        std::vector<QString> texts;
        for (; !rowset->EndOfFile(); rowset->MoveNext())
        {
            const QString schema =
                rowset->Fields()->Item(QStringLiteral("TABLE_SCHEMA"))->Value().bstrVal;
            if (schema == kSchema)
                texts.push_back(
                    rowset->Fields()->Item(QStringLiteral("TABLE_NAME"))->Value().bstrVal +
                    QStringLiteral(" (") + schema + QLatin1Char(')'));
        }
        return texts;
    }
};

TEST_F(SchemaFolderOrderPgTest, NodesSortByTextIgnoringCaseAndEqualTextsKeepTheProvidersOrder)
{
    std::vector<QString> expected = ProviderTexts();
    ASSERT_EQ(expected.size(), std::size(kNames));
    std::stable_sort(expected.begin(), expected.end(),
                     [](const QString& a, const QString& b)
                     { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });

    const HTREEITEM tables = FindChild(view, root, QStringLiteral("Tables"));
    ASSERT_TRUE(tables);
    ASSERT_TRUE(OpenByKey(view, tables));
    const QString suffix = QStringLiteral(" (") + kSchema + QLatin1Char(')');
    std::vector<QString> shown;
    for (const QString& text : ChildTexts(view, tables))
    {
        if (text.endsWith(suffix))
            shown.push_back(text);
    }
    EXPECT_EQ(Utf8(shown), Utf8(expected));
}
} // namespace
