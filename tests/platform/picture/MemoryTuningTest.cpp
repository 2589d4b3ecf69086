// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/MemoryTuning.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Both compilers' ways of announcing AddressSanitizer set the same macro. Under it, as on any
// system without glibc, the test below skips rather than fails.
#define FRAMELLA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FRAMELLA_ASAN 1
#endif

TEST(MemoryTuning, TakesEffectWithGlibc) {
#if defined(__GLIBC__) && !defined(FRAMELLA_ASAN)
    EXPECT_TRUE(picture::tuneAllocatorForLargeImages());
#else
    GTEST_SKIP() << "the allocator here has no such settings";
#endif
}
