// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/FakeClipboardService.h"

// Throws the set failure before changing anything; otherwise it replaces the held contents and
// counts one more copy.
void FakeClipboardService::setContents(std::unique_ptr<QMimeData> data) {
    if (failure)
        throw *failure;
    contents = std::move(data);
    ++copies;
}
