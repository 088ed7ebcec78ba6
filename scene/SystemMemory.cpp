#include "scene/SystemMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Declared weak, so that a build without tcmalloc links and finds it missing at run time.
extern "C" void MallocExtension_ReleaseFreeMemory(void) __attribute__((weak));

void ReturnFreeMemory() {
    if (MallocExtension_ReleaseFreeMemory)
        MallocExtension_ReleaseFreeMemory();
    else
        malloc_trim(0);
}

void PopulateForWriting(void* begin, void* end) {
    constexpr uintptr_t kPage = 4096;
    const uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
    const uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
    if (e <= b || e - b < (uintptr_t(1) << 20)) return;
    (void)madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE);
}
