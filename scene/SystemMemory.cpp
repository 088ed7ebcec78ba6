#include "scene/SystemMemory.h"

#include <malloc.h>

// Declared weak, so that a build without tcmalloc links and finds it missing at run time.
extern "C" void MallocExtension_ReleaseFreeMemory(void) __attribute__((weak));

void ReturnFreeMemory() {
    if (MallocExtension_ReleaseFreeMemory)
        MallocExtension_ReleaseFreeMemory();
    else
        malloc_trim(0);
}
