// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfRenderer.h"

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlainRecords.h"
#include "platform/picture/EmfPlayback.h"
#include "platform/picture/EmfRecordPlayer.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

namespace picture {

using namespace plain;

namespace {

// Whether a record can start at `at`: the file ends there (but for a few bytes of padding), or a
// known record type of a size that fits.
bool recordCanStart(const EmfByteReader& d, std::size_t at) {
    if (at > d.size())
        return false;
    if (d.size() - at < 8)
        return true;
    const std::uint32_t type = d.u32At(at);
    const std::uint32_t size = d.u32At(at + 4);
    return type >= 1 && type <= kLastRecordType && size >= 8 && size <= d.size() - at;
}

} // namespace

bool looksLikeEmf(std::span<const std::byte> d) {
    const EmfByteReader file(d);
    return d.size() >= kMinHeaderSize && file.u32At(0) == Header && file.u32At(40) == kSignature;
}

std::optional<EmfGeometry> emfGeometry(std::span<const std::byte> d) {
    if (!looksLikeEmf(d))
        return std::nullopt;
    const EmfByteReader file(d);
    const auto rect = [&file](std::size_t at) {
        return std::array<double, 4>{static_cast<double>(file.i32At(at)), static_cast<double>(file.i32At(at + 4)),
                                     static_cast<double>(file.i32At(at + 8)), static_cast<double>(file.i32At(at + 12))};
    };
    const auto bounds = rect(8);
    const auto frame = rect(24);
    // Producers write frames right to left or bottom to top; the picture is the same.
    const double frameWidth = std::abs(frame[2] - frame[0]);
    const double frameHeight = std::abs(frame[3] - frame[1]);
    const bool hasFrame = frameWidth > 0 && frameHeight > 0;
    // Bounds are inclusive; (0, 0, -1, -1) says nothing was drawn.
    const double boundsWidth = bounds[2] - bounds[0] + 1;
    const double boundsHeight = bounds[3] - bounds[1] + 1;
    const bool hasBounds = boundsWidth > 0 && boundsHeight > 0;
    const std::uint32_t headerSize = file.u32At(4);
    const auto ratio = [&](std::size_t pxAt, std::size_t mmAt, std::size_t umAt, double framed, double drawn) {
        const double px = file.i32At(pxAt);
        const double mm = file.i32At(mmAt);
        if (px > 0 && mm > 0)
            return px / mm;
        if (px > 0 && headerSize >= 108 && d.size() >= 108 && file.i32At(umAt) > 0)
            return px * 1000.0 / file.i32At(umAt);
        if (hasFrame && hasBounds)
            return drawn / (framed / 100.0);
        return 96.0 / 25.4;
    };
    EmfGeometry g;
    g.pxPerMmX = ratio(72, 80, 100, frameWidth, boundsWidth);
    g.pxPerMmY = ratio(76, 84, 104, frameHeight, boundsHeight);
    if (hasFrame) {
        g.frame = QRectF(QPointF(std::min(frame[0], frame[2]), std::min(frame[1], frame[3])),
                         QSizeF(frameWidth, frameHeight));
    } else if (hasBounds) {
        const double kx = 100.0 / g.pxPerMmX;
        const double ky = 100.0 / g.pxPerMmY;
        g.frame = QRectF(bounds[0] * kx, bounds[1] * ky, boundsWidth * kx, boundsHeight * ky);
    } else {
        return std::nullopt;
    }
    return g;
}

std::optional<QSize> emfFrameHimetric(std::span<const std::byte> d) {
    const auto geometry = emfGeometry(d);
    if (!geometry)
        return std::nullopt;
    const double width = std::round(geometry->frame.width());
    const double height = std::round(geometry->frame.height());
    // Up to about 21 metres a side; larger frames are damage, not drawings.
    constexpr double kMaxFrame = 2'100'000;
    if (!(width >= 1 && height >= 1 && width <= kMaxFrame && height <= kMaxFrame))
        return std::nullopt;
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

std::size_t emfRecordStep(std::span<const std::byte> d, std::size_t pos) {
    const EmfByteReader file(d);
    if (pos > d.size() || d.size() - pos < 8)
        return 0;
    const std::size_t size = file.u32At(pos + 4);
    if (size < 8 || size > d.size() - pos)
        return 0;
    if (recordCanStart(file, pos + size))
        return size;
    // The next record lies after the padding the size left out, or (for a comment whose size
    // disagrees with its data) where the comment's own data ends.
    std::vector<std::size_t> steps{(size + 3) & ~std::size_t{3}};
    if (file.u32At(pos) == Comment && size >= 12) {
        const std::size_t data = file.u32At(pos + 8);
        if (data <= d.size() - pos - 12)
            steps.insert(steps.end(), {12 + data, (12 + data + 3) & ~std::size_t{3}});
    }
    for (std::size_t step : steps)
        if (step >= 8 && step <= d.size() - pos && recordCanStart(file, pos + step))
            return step;
    return size;
}

QString checkEmf(std::span<const std::byte> d, const EmfLimits& limits) {
    if (!looksLikeEmf(d))
        return QStringLiteral("not a picture format we read");
    const EmfByteReader file(d);
    const std::uint32_t headerSize = file.u32At(4);
    if (headerSize < kMinHeaderSize || headerSize % 4 != 0 || headerSize > d.size())
        return QStringLiteral("damaged header");
    if (!emfFrameHimetric(d))
        return QStringLiteral("damaged header");
    // The header's description and pixel format are not read, so whatever stands after its first
    // 88 bytes (often the description itself) is no reason to refuse the file.
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos + 8 <= d.size()) {
        const std::uint32_t type = file.u32At(pos);
        const std::uint32_t size = file.u32At(pos + 4);
        if (size < 8 || (pos > 0 && type == Header))
            return QStringLiteral("damaged metafile record");
        if (size > d.size() - pos)
            return QStringLiteral("metafile cut short");
        if (++count > limits.maxRecords)
            return QStringLiteral("too many metafile records");
        if (type == Eof)
            return {};
        pos += emfRecordStep(d, pos);
    }
    // The records end with the file, without an end record: whole, unless the header counts more
    // bytes than there are.
    if (file.u32At(48) > d.size())
        return QStringLiteral("metafile cut short");
    return {};
}

bool playEmfWithin(std::span<const std::byte> data, QPainter& painter, const QRectF& frame,
                   const DecodeLimits& decodeLimits, const EmfLimits& limits, EmfBudget& budget, EmfStream stream) {
    if (!looksLikeEmf(data) || frame.isEmpty() || budget.depth >= kMaxMetafileDepth || budget.expired())
        return false;
    const auto geometry = emfGeometry(data);
    if (!geometry)
        return false;
    try {
        RecordPlayer player(data, *geometry, painter, frame, decodeLimits, limits, budget, stream);
        const bool finished = player.play();
        if (!player.plusFellShort())
            return finished;
        return RecordPlayer(data, *geometry, painter, frame, decodeLimits, limits, budget, EmfStream::PlainOnly).play();
    } catch (const std::exception&) {
        return false;
    }
}

bool playEmf(std::span<const std::byte> data, QPainter& painter, const QRectF& frame, const DecodeLimits& decodeLimits,
             const EmfLimits& limits, EmfStream stream) {
    EmfBudget budget;
    budget.deadline = std::chrono::steady_clock::now() + limits.maxDrawTime;
    budget.recordsLeft = limits.maxRecords;
    return playEmfWithin(data, painter, frame, decodeLimits, limits, budget, stream);
}

} // namespace picture
