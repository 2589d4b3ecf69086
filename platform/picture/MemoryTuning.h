// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace picture {

/// Keeps the large pixel buffers of full decodes (about 46 MB for 12 megapixels) in the process's
/// heap once freed, instead of handing each back to the system and faulting the next one in afresh:
/// raises glibc's mmap and trim thresholds. Call once at start-up, before other threads run.
/// Returns false where the allocator has no such settings (or refused them).
bool tuneAllocatorForLargeImages();

} // namespace picture
