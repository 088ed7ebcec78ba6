// Large lists filled once, front to back (the faces of a big model, their corner lists), cost
// the kernel one page fault per 4 KiB when they are first written: on a model of a million
// faces that is tens of thousands of faults, a third of the import's processor time. Asking
// for transparent huge pages on such a list lets one fault map 2 MiB instead. Only advice:
// where the kernel has none to give, or the system has them switched off, nothing changes,
// and the contents of the list never depend on it.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

// Lists smaller than this are not worth a system call.
inline constexpr size_t kHugePageAdviceBytes = size_t(8) << 20;

// Advises huge pages for the whole 2 MiB pages inside [data, data + bytes). Call it before the
// memory is first written (right after reserving), or it only helps pages not yet touched.
inline void AdviseHugePages(const void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    if (!data || bytes < kHugePageAdviceBytes) return;
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// The same for the spare capacity of a vector that is about to be filled.
template <class Vector>
void AdviseHugePagesForCapacity(const Vector& v) {
    AdviseHugePages(v.data(), v.capacity() * sizeof(typename Vector::value_type));
}
