// Giving the memory the program holds but no longer uses back to the system.
#pragma once

// The programs allocate through tcmalloc, which keeps freed pages for the allocations to come:
// after a big model is closed or replaced, or a read's or an export's copy of the scene is
// gone, it would go on holding hundreds of megabytes for nothing. Called after such moments;
// costs a few milliseconds. Without tcmalloc, glibc's heap is trimmed instead.
void ReturnFreeMemory();
