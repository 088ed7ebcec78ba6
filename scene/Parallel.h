// Splits a loop over independent items into contiguous chunks run side by side. Each chunk sees
// only its own items, so the result does not depend on how many chunks there are.
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

// How many chunks ParallelChunks will use for n items.
inline size_t ChunkCount(size_t n, size_t minPerChunk) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::max<size_t>(1, std::min(std::min<size_t>(cores, 8), n / std::max<size_t>(minPerChunk, 1)));
}

// Calls fn(chunk, begin, end) for `chunks` contiguous ranges covering [0, n); chunk 0 runs on the
// calling thread. Returns when all are done. An exception from any chunk (out of memory, say)
// reaches the caller once every chunk has ended, as it would from a loop; a chunk for which no
// thread can be had runs on the calling thread.
template <class Fn>
void ParallelChunks(size_t n, size_t chunks, Fn&& fn) {
    if (chunks <= 1) {
        fn(size_t{0}, size_t{0}, n);
        return;
    }
    std::vector<std::exception_ptr> failures(chunks);
    auto run = [&fn, &failures, n, chunks](size_t c) {
        try {
            fn(c, n * c / chunks, n * (c + 1) / chunks);
        } catch (...) {
            failures[c] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    size_t started = 1;
    try {
        workers.reserve(chunks - 1);
        for (; started < chunks; ++started) workers.emplace_back(run, started);
    } catch (...) {
        // No more threads (or no room to note them): the chunks left run here.
    }
    run(0);
    for (size_t c = started; c < chunks; ++c) run(c);
    for (std::thread& t : workers) t.join();
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}
