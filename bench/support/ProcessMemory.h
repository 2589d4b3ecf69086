// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

/// A memory figure of this process from /proc/self/status, in MB: "VmRSS:" (resident now) or
/// "VmHWM:" (the resident high-water mark). 0 where the file or the key is missing.
double processMemoryMb(const char* key);
