// SPDX-License-Identifier: GPL-2.0-or-later
#include "bench/support/ProcessMemory.h"

#include <fstream>
#include <string>

double processMemoryMb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    // The key must carry its colon, as in "VmHWM:".
    while (status >> word) {
        if (word == key) {
            double kb = 0;
            // The figure is in kB, so 204800 gives 200.
            status >> kb;
            return kb / 1024.0;
        }
        // Skips the rest of a line that does not match.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}
