// The small blocks a thread frees are merged into free room when asked, not
// left apart for the next large allocation to merge all at once.
#include "execution/FreedMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace
{

#ifdef __GLIBC__
TEST(FreedMemoryTest, MergeLeavesNoFreedSmallBlocksApart)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers put an allocator of their own in place of glibc's, so
    // glibc's heap holds none of these blocks and its figures say nothing.
    GTEST_SKIP() << "glibc's allocator is replaced by the sanitizer's in this build";
#endif
    // Many more blocks than the allocator keeps per thread for reuse, of a
    // size its fast bins take; freed with no large allocation between.
    constexpr std::size_t kBlocks = 20000;
    constexpr std::size_t kBlockBytes = 48;
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    for (std::size_t i = 0; i < kBlocks; ++i)
        blocks.push_back(std::malloc(kBlockBytes));
    for (void* block : blocks)
        std::free(block);
    const std::size_t nApart = mallinfo2().fsmblks;
    ASSERT_GE(nApart, kBlocks * kBlockBytes / 2) << "the freed blocks were merged already";

    MergeFreedBlocks();

    EXPECT_LT(mallinfo2().fsmblks, nApart / 20);
}
#endif

} // namespace
