// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/MemoryTuning.h"

#include <cstdlib> // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace picture {

bool tuneAllocatorForLargeImages() {
#if defined(__GLIBC__)
    // Buffers up to 128 MB (a 32-megapixel picture) come from the heap and are reused; up to 256 MB
    // of free heap may stay with the process. Setting the thresholds also stops glibc from adjusting
    // them itself.
    constexpr int kMmapThreshold = 128 * 1024 * 1024;
    constexpr int kTrimThreshold = 256 * 1024 * 1024;
    const bool mmapSet = mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1;
    const bool trimSet = mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    return mmapSet && trimSet;
#else
    return false;
#endif
}

} // namespace picture
