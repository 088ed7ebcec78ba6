// Splits a loop over independent items into contiguous chunks run side by side. Each chunk sees
// only its own items, so the result does not depend on how many chunks there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// How many chunks ParallelChunks will use for n items.
inline size_t ChunkCount(size_t n, size_t minPerChunk) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min(std::min<size_t>(cores, 8), n / std::max<size_t>(minPerChunk, 1)));
}

// Calls fn(chunk, begin, end) for `chunks` contiguous ranges covering [0, n); chunk 0 runs on the
// calling thread. Returns when all are done.
template <class Fn>
void ParallelChunks(size_t n, size_t chunks, Fn&& fn) {
    if (chunks <= 1) {
        fn(size_t{0}, size_t{0}, n);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(chunks - 1);
    for (size_t c = 1; c < chunks; ++c)
        workers.emplace_back([&fn, c, n, chunks] { fn(c, n * c / chunks, n * (c + 1) / chunks); });
    fn(size_t{0}, size_t{0}, n / chunks);
    for (std::thread& t : workers) t.join();
}
