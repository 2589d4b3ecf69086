// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QString>

/// Loads picture files into Picture handles. Thread-safe: the thumbnail list calls it from worker
/// threads. Formats are recognised by content, not by extension.
class PictureLoader {
public:
    virtual ~PictureLoader() = default;

    /// Loads the picture at `path`. Throws AppError 53 ("File not found") for a missing file and
    /// 481 ("Invalid picture") for one that cannot be decoded; both descriptions name the file, and
    /// 481's gives a short reason in brackets after it.
    virtual PicturePtr LoadPicture(const QString& path) const = 0;
};
