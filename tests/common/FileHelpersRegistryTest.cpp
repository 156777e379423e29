/*
 * Checks that CollectRegistrySubkeys walks the whole subtree below an open key and adds the path
 * of each key it meets to a sorted set owned by the caller. The keys live in a registry store kept
 * in a file in a temp folder.
 */
#include "common/FileHelpers.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(CollectRegistrySubkeysTest, CollectsEveryKeyBelowInByteOrder)
{
    CRegistryStore store(testsupport::MakeTempFolder("registry") + "/registry.reg");
    const QString nonAscii = QString::fromUtf8("\xc3\x84nderungen");
    // Creating the deep path also brings the keys b and b\x into being, so both are expected as
    // entries of their own.
    const QString paths[] = {"Root\\b\\x\\deep", "Root\\C", "Root\\a", "Root\\" + nonAscii};
    for (const QString& path : paths)
    {
        CRegKey key;
        ASSERT_EQ(key.Create(store.CurrentUser(), path), ERROR_SUCCESS) << path.toStdString();
    }
    CRegKey root;
    ASSERT_EQ(root.Open(store.CurrentUser(), "Root", KEY_READ), ERROR_SUCCESS);

    struct Case
    {
        // An empty prefix yields paths with no leading backslash: "b\x", but "Root\b\x" with the
        // prefix "Root".
        QString prefix;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"", {"C", "a", "b", "b\\x", "b\\x\\deep", nonAscii}},
        {"Root",
         {"Root\\C", "Root\\a", "Root\\b", "Root\\b\\x", "Root\\b\\x\\deep", "Root\\" + nonAscii}},
    };
    for (const Case& c : cases)
    {
        SortedTextSet paths;
        CollectRegistrySubkeys(root, paths, c.prefix);
        EXPECT_EQ(std::vector<QString>(paths.begin(), paths.end()), c.expected)
            << c.prefix.toStdString();
    }
}

TEST(CollectRegistrySubkeysTest, KeyThatCannotBeAskedAddsNothing)
{
    SortedTextSet paths{"kept"};
    CollectRegistrySubkeys(nullptr, paths, "");
    EXPECT_EQ(paths.size(), 1u);
}

} // namespace
