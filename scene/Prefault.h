// Fresh memory is faulted in by the kernel one page at a time, a trap per 4 KiB. A read of a big
// model fills hundreds of megabytes it has just reserved, page after page; asking the kernel to
// populate the reserved range in one call spares the traps (about a sixth of the processor
// time of reading a million-triangle model). Best effort: a kernel without the request
// (before 5.14) refuses it and the pages come in one by one as before.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Populates the whole pages inside [begin, end) for writing; ranges under a megabyte are left
// alone, where the call would cost more than it spares.
inline void PrefaultForWriting(const void* begin, const void* end) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
    if (e <= b || e - b < (uintptr_t(1) << 20)) return;
    (void)madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);
}

// The same for what a vector has reserved beyond its entries.
template <class T, class A>
void PrefaultSpare(std::vector<T, A>& v) {
    PrefaultForWriting(v.data() + v.size(), v.data() + v.capacity());
}
