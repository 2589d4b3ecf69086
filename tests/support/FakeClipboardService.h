// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/AppError.h"
#include "platform/clipboard/ClipboardService.h"

#include <QMimeData>

#include <memory>
#include <optional>

/// Keeps what was put on the clipboard in memory; fails with `failure` when one is set.
class FakeClipboardService final : public clipboard::ClipboardService {
public:
    void setContents(std::unique_ptr<QMimeData> contents) override;
    /// What is on the clipboard now; null before the first copy.
    std::unique_ptr<QMimeData> contents;
    int copies = 0;
    std::optional<AppError> failure;
};
