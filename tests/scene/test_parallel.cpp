// Splitting a loop over threads: every item once, and a failure in any chunk reaches the
// caller as it would from a plain loop, after every chunk has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "scene/Parallel.h"

TEST(ParallelChunks, EveryItemOnceInItsChunk) {
    const struct {
        size_t n, chunks;
    } cases[] = {{0, 1}, {1, 1}, {10, 3}, {7, 8}, {100000, 2}, {100001, 8}};
    for (const auto& c : cases) {
        std::vector<int> seen(c.n, 0);
        std::vector<std::atomic<int>> calls(c.chunks);
        ParallelChunks(c.n, c.chunks, [&](size_t chunk, size_t begin, size_t end) {
            ++calls[chunk];
            for (size_t i = begin; i < end; ++i) ++seen[i];
        });
        for (size_t i = 0; i < c.n; ++i) ASSERT_EQ(seen[i], 1) << "n " << c.n << " chunks " << c.chunks << " item " << i;
        for (size_t k = 0; k < c.chunks; ++k) EXPECT_EQ(calls[k].load(), 1) << "chunk " << k;
    }
}

TEST(ParallelChunks, AFailingChunkReachesTheCallerAfterAllEnd) {
    for (const size_t failing : {size_t{0}, size_t{1}, size_t{3}}) {
        std::atomic<int> finished{0};
        bool caught = false;
        try {
            ParallelChunks(4000, 4, [&](size_t chunk, size_t, size_t) {
                if (chunk == failing) throw std::bad_alloc();
                ++finished;
            });
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << "chunk " << failing;
        EXPECT_EQ(finished.load(), 3) << "chunk " << failing << ": the other chunks ran to their end";
    }
}
