// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/PreviewRenderer.h"

#include "common/AppError.h"
#include "common/Units.h"
#include "framella/viewing/modGraphics.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>

namespace preview {
namespace {

// Every live pyramid by the picture object it belongs to; entries go when their last holder does.
std::map<const Picture*, std::weak_ptr<PixelPyramid>>& pyramids() {
    static std::map<const Picture*, std::weak_ptr<PixelPyramid>> map;
    return map;
}

QImage drawableImage(QImage image) {
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

// Magnified pixels are shown as sharp squares from this device scale on, as picture viewers do.
constexpr double kSharpPixelsFrom = 4.0;

} // namespace

PixelPyramid::PixelPyramid(QImage full) : m_full(drawableImage(std::move(full))) {}

std::shared_ptr<PixelPyramid> PixelPyramid::of(const PicturePtr& picture) {
    auto& map = pyramids();
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.expired())
            it = map.erase(it);
        else
            ++it;
    }
    if (!picture)
        return nullptr;
    if (auto found = map.find(picture.get()); found != map.end()) {
        if (auto pyramid = found->second.lock())
            return pyramid;
    }
    QImage full;
    try {
        full = picture->fullImage();
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
    if (full.isNull())
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    auto pyramid = std::make_shared<PixelPyramid>(std::move(full));
    map[picture.get()] = pyramid;
    return pyramid;
}

int PixelPyramid::liveCount() {
    int n = 0;
    for (const auto& [key, weak] : pyramids())
        n += weak.expired() ? 0 : 1;
    return n;
}

const QImage& PixelPyramid::forScale(double scale) {
    const QImage* best = &m_full;
    double levelScale = 1.0;
    std::size_t level = 0;
    while (scale < levelScale * 0.5 && best->width() > 1 && best->height() > 1) {
        if (level == m_halves.size()) {
            QImage half = halveImage(*best);
            if (half.isNull())
                break;
            m_halves.push_back(std::move(half));
        }
        best = &m_halves[level];
        levelScale *= 0.5;
        ++level;
    }
    return *best;
}

bool PixelPyramid::buildNextHalf() {
    const QImage& last = m_halves.empty() ? m_full : m_halves.back();
    if (last.width() <= kSmallestSide || last.height() <= kSmallestSide)
        return false;
    QImage half = halveImage(last);
    if (half.isNull())
        return false;
    m_halves.push_back(std::move(half));
    return true;
}

std::int64_t PixelPyramid::reducedBytes() const {
    std::int64_t n = 0;
    for (const QImage& image : m_halves)
        n += image.sizeInBytes();
    return n;
}

QImage halveImage(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage source = drawableImage(image);
    const int w = std::max(1, (source.width() + 1) / 2);
    const int h = std::max(1, (source.height() + 1) / 2);
    QImage out(w, h, source.format());
    if (out.isNull())
        return {};
    const int lastX = source.width() - 1;
    const int lastY = source.height() - 1;
    for (int y = 0; y < h; ++y) {
        const auto* row0 = reinterpret_cast<const quint32*>(source.constScanLine(std::min(2 * y, lastY)));
        const auto* row1 = reinterpret_cast<const quint32*>(source.constScanLine(std::min(2 * y + 1, lastY)));
        auto* dst = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, lastX);
            const int x1 = std::min(2 * x + 1, lastX);
            const quint32 a = row0[x0], b = row0[x1], c = row1[x0], d = row1[x1];
            // Two channels at a time: 0x00FF00FF masks keep each sum of four bytes in its own lane.
            const quint32 lo =
                ((a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu) + 0x00020002u) >> 2;
            const quint32 hi = (((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                                ((d >> 8) & 0x00FF00FFu) + 0x00020002u) >>
                               2;
            dst[x] = (lo & 0x00FF00FFu) | ((hi & 0x00FF00FFu) << 8);
        }
    }
    return out;
}

void PreviewRenderer::setPicture(PicturePtr picture) {
    m_picture = std::move(picture);
    m_pyramid.reset();
    m_tiles.clear();
    m_tilesDrawn = 0;
    m_error.clear();
}

void PreviewRenderer::setSurface(QSize logicalSize, double devicePixelRatio) {
    if (logicalSize == m_logicalSize && devicePixelRatio == m_dpr)
        return;
    m_logicalSize = logicalSize;
    m_dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    m_tiles.clear();
    m_tilesDrawn = 0;
}

std::int64_t PreviewRenderer::tileBytes() const {
    std::int64_t n = 0;
    for (const Tile& t : m_tiles)
        n += t.image.sizeInBytes();
    return n;
}

bool PreviewRenderer::ensureSource() {
    if (!m_picture)
        return false;
    if (m_picture->kind() == PictureKind::Metafile || m_pyramid)
        return true;
    if (!m_error.isEmpty())
        return false;
    try {
        m_pyramid = PixelPyramid::of(m_picture);
    } catch (const AppError& e) {
        m_error = e.description();
        return false;
    }
    return m_pyramid != nullptr;
}

QSize PreviewRenderer::deviceSize() const {
    return QSize(static_cast<int>(std::llround(m_logicalSize.width() * m_dpr)),
                 static_cast<int>(std::llround(m_logicalSize.height() * m_dpr)));
}

bool PreviewRenderer::drawMissing(const QRect& wanted, int& budget, bool& missingLeft) {
    missingLeft = false;
    const QRect area = wanted.intersected(QRect(QPoint(0, 0), deviceSize()));
    if (area.isEmpty())
        return true;
    const int firstX = area.left() / kTileSide;
    const int lastX = area.right() / kTileSide;
    const int firstY = area.top() / kTileSide;
    const int lastY = area.bottom() / kTileSide;
    const int count = (lastX - firstX + 1) * (lastY - firstY + 1);
    m_tileLimit = std::max(m_tileLimit, count);
    for (int ty = firstY; ty <= lastY; ++ty) {
        for (int tx = firstX; tx <= lastX; ++tx) {
            const QPoint origin(tx * kTileSide, ty * kTileSide);
            auto found =
                std::find_if(m_tiles.begin(), m_tiles.end(), [&](const Tile& t) { return t.origin == origin; });
            if (found != m_tiles.end()) {
                m_tiles.splice(m_tiles.begin(), m_tiles, found);
                continue;
            }
            if (budget <= 0) {
                missingLeft = true;
                continue;
            }
            const QRect rect =
                QRect(origin, QSize(kTileSide, kTileSide)).intersected(QRect(QPoint(0, 0), deviceSize()));
            QImage image;
            try {
                image = drawTile(rect);
            } catch (const AppError& e) {
                m_error = e.description();
                return false;
            } catch (const std::bad_alloc&) {
                m_error = QStringLiteral("Out of memory");
                return false;
            }
            if (image.isNull()) {
                m_error = QStringLiteral("Out of memory");
                return false;
            }
            m_tiles.push_front(Tile{origin, std::move(image)});
            ++m_tilesDrawn;
            --budget;
        }
    }
    while (static_cast<int>(m_tiles.size()) > m_tileLimit)
        m_tiles.pop_back();
    return true;
}

bool PreviewRenderer::prepare(const QRect& visible) {
    if (!m_picture || visible.isEmpty())
        return m_error.isEmpty();
    if (!ensureSource())
        return false;
    // The kept tiles are those of the latest view and the ring around it; a new view sets the limit afresh.
    const QRect ring = ringAround(visible).intersected(QRect(QPoint(0, 0), deviceSize()));
    m_tileLimit = std::max(kMinTiles, (ring.right() / kTileSide - ring.left() / kTileSide + 1) *
                                          (ring.bottom() / kTileSide - ring.top() / kTileSide + 1));
    int budget = std::numeric_limits<int>::max();
    bool missing = false;
    return drawMissing(visible, budget, missing);
}

QRect PreviewRenderer::ringAround(const QRect& visible) {
    return visible.adjusted(-kTileSide, -kTileSide, kTileSide, kTileSide);
}

bool PreviewRenderer::prefetch(const QRect& around, int maxTiles) {
    if (!m_picture || around.isEmpty() || !m_error.isEmpty() || !ensureSource())
        return false;
    int budget = maxTiles;
    bool missing = false;
    if (!drawMissing(around, budget, missing))
        return false;
    return missing;
}

bool PreviewRenderer::prepareSmallerRendition() {
    return m_pyramid && m_pyramid->buildNextHalf();
}

std::vector<const PreviewRenderer::Tile*> PreviewRenderer::tilesIn(const QRect& visible) const {
    std::vector<const Tile*> out;
    for (const Tile& t : m_tiles) {
        if (QRect(t.origin, t.image.size()).intersects(visible))
            out.push_back(&t);
    }
    return out;
}

QImage PreviewRenderer::drawTile(const QRect& deviceRect) {
    QImage tile(deviceRect.size(), QImage::Format_RGB32);
    if (tile.isNull())
        return tile;
    tile.fill(Qt::white);
    const int pw = m_picture->widthHimetric();
    const int ph = m_picture->heightHimetric();
    // The picture fills the surface as DrawFittedPicture fits it; the source is its pixel size as
    // the HIMETRIC factor gives it, as CopyImage draws it.
    const auto fitted = modGraphics::fittedRect(pw, ph, m_logicalSize.width(), m_logicalSize.height());
    if (!fitted)
        return tile;
    const QRectF target(fitted->X * m_dpr, fitted->Y * m_dpr, fitted->Width * m_dpr, fitted->Height * m_dpr);
    QPainter painter(&tile);
    painter.translate(-deviceRect.x(), -deviceRect.y());
    if (!m_pyramid) {
        m_picture->draw(painter, target, QRectF(0, 0, units::pixelsFromHimetric(pw), units::pixelsFromHimetric(ph)));
        return tile;
    }
    // The whole picture fills the surface. Its pixel size by the HIMETRIC factor is a little larger
    // than its real pixels (4000 count as 4003.14); stretching the real pixels over the surface keeps
    // the edge free of an empty band, which at 5000 % would be 150 pixels wide.
    const QImage& full = m_pyramid->full();
    const double scale = target.width() / std::max(1, full.width());
    const QImage& image = m_pyramid->forScale(scale);
    if (image.isNull())
        return tile;
    const QRectF clipped(0, 0, image.width(), image.height());
    const QRectF& dest = target;
    const double magnification = dest.width() / clipped.width();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, magnification < kSharpPixelsFrom);
    painter.drawImage(dest, image, clipped);
    return tile;
}

} // namespace preview
