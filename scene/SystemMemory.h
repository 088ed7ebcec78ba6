// How the program's memory meets the system's: pages taken in one go, pages given back.
#pragma once

#include <cstddef>
#include <vector>

// The programs allocate through tcmalloc, which keeps freed pages for the allocations to come:
// after a big model is closed or replaced, or a read's or an export's copy of the scene is
// gone, it would go on holding hundreds of megabytes for nothing. Called after such moments;
// costs a few milliseconds. Without tcmalloc, glibc's heap is trimmed instead.
void ReturnFreeMemory();

// Fresh memory is faulted in a page at a time, a trap per 4 KiB. A read that fills a list it
// has just reserved for the whole of a big object (the faces of a .mqo object) has the pages
// populated in one call instead: about 3% of the processor time of reading a million
// triangles. Ranges under a megabyte, and kernels without the call (before 5.14), are left to
// fault as before.
void PopulateForWriting(void* begin, void* end);

// The same for what a vector has reserved beyond its entries.
template <class T, class A>
void PopulateSpare(std::vector<T, A>& v) {
    PopulateForWriting(v.data() + v.size(), v.data() + v.capacity());
}
