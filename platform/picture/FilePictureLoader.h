// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/InFlightCalls.h"
#include "platform/picture/PictureLoader.h"
#include "platform/picture/PixelCache.h"

#include <memory>

/// The real picture loader: JPEG (shown upright after its EXIF orientation), PNG, GIF (first frame),
/// BMP, ICO, PCX and EMF, recognised by content whatever the file's extension. Raster pictures decode
/// at the size they are drawn through one PixelCache with a memory budget, shared by every picture
/// this loader makes. Thread-safe; the thumbnail list calls it from worker threads.
class FilePictureLoader final : public PictureLoader {
public:
    explicit FilePictureLoader(std::shared_ptr<picture::PixelCache> cache = std::make_shared<picture::PixelCache>(),
                               picture::DecodeLimits limits = {});
    /// Waits for the worker threads still loading through it.
    ~FilePictureLoader() override;

    PicturePtr LoadPicture(const QString& path) const override;

    const std::shared_ptr<picture::PixelCache>& cache() const { return m_cache; }

    /// Largest side of the small rendition decoded when a picture is loaded (it proves the file
    /// decodes and serves thumbnails without a second decode).
    static constexpr int kProbeSide = 160;

private:
    std::shared_ptr<picture::PixelCache> m_cache;
    picture::DecodeLimits m_limits;
    mutable picture::InFlightCalls m_calls;
};
