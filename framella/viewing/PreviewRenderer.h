// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "common/Picture.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace preview {

/// The full-resolution pixels of one raster picture and its halved renditions (1/2, 1/4, ...), made
/// on demand and shared by every preview that shows the same picture object, so a second preview
/// window adds no second decode. GUI thread only.
class PixelPyramid {
public:
    /// The pyramid of `picture`, shared with every other holder of the same picture object. Throws
    /// AppError when the picture's pixels can no longer be read.
    static std::shared_ptr<PixelPyramid> of(const PicturePtr& picture);

    const QImage& full() const { return m_full; }
    /// The smallest rendition that is at least `scale` times the full size in both directions (the
    /// full pixels for a scale of 1/2 and more).
    const QImage& forScale(double scale);
    /// Makes the next halved rendition; false when every useful one exists (the last is at most
    /// kSmallestSide wide or high). Lets idle time prepare them before a zoom needs them.
    bool buildNextHalf();
    /// Bytes held by the halved renditions made so far (the full pixels not counted).
    std::int64_t reducedBytes() const;

    static constexpr int kSmallestSide = 64;

    /// Pyramids alive in this process (for tests and benchmarks).
    static int liveCount();

    explicit PixelPyramid(QImage full);

private:
    QImage m_full;
    std::vector<QImage> m_halves;
};

/// Halves an image in both directions by averaging each 2 x 2 block (an odd last row or column is
/// averaged with itself). Format RGB32 or ARGB32 premultiplied in and out.
QImage halveImage(const QImage& image);

/// Draws the part of the zoomed picture surface that the frame shows, in tiles of device pixels that
/// it keeps: scrolling only paints kept tiles and draws the few that come into view; a new zoom
/// draws only the visible ones again. Raster pictures are drawn from the full decode (from a halved
/// rendition below 50 %), metafiles as vectors at every zoom. Never holds an image of the whole
/// zoomed size. Owned by the preview; GUI thread only.
class PreviewRenderer {
public:
    static constexpr int kTileSide = 128;

    struct Tile {
        QPoint origin; ///< device pixels, relative to the surface's top left
        QImage image;
    };

    void setPicture(PicturePtr picture);
    /// The surface's size in logical pixels and the device pixel ratio it is drawn at. Drops the kept
    /// tiles when they change.
    void setSurface(QSize logicalSize, double devicePixelRatio);
    double devicePixelRatio() const { return m_dpr; }

    /// Draws every missing tile of `visible` (device pixels relative to the surface). Returns false
    /// when the picture cannot be drawn; errorText() then says why.
    bool prepare(const QRect& visible);

    /// Draws at most `maxTiles` missing tiles of `around` (device pixels relative to the surface, for
    /// instance the visible part and a ring of tiles around it) and keeps every tile of it. Returns
    /// true while tiles of `around` are still missing. For idle time, so a scroll finds its pixels.
    bool prefetch(const QRect& around, int maxTiles);
    /// The visible part with one ring of tiles around it: what a preview keeps for scrolling.
    static QRect ringAround(const QRect& visible);
    /// Makes the next halved rendition of a raster picture in idle time; false when there is none to make.
    bool prepareSmallerRendition();

    /// The kept tiles that meet `visible`, for painting.
    std::vector<const Tile*> tilesIn(const QRect& visible) const;

    const QString& errorText() const { return m_error; }
    bool hasPicture() const { return m_picture != nullptr; }
    /// Tiles drawn since the picture or surface last changed (a scroll that needs none draws none).
    int tilesDrawn() const { return m_tilesDrawn; }
    /// Bytes held by kept tiles.
    std::int64_t tileBytes() const;

private:
    QImage drawTile(const QRect& deviceRect);
    bool ensureSource();
    QSize deviceSize() const;
    /// Draws the missing tiles of `area`, at most `budget` of them; false on failure.
    bool drawMissing(const QRect& area, int& budget, bool& missingLeft);

    PicturePtr m_picture;
    std::shared_ptr<PixelPyramid> m_pyramid;
    QSize m_logicalSize;
    double m_dpr = 1.0;
    std::list<Tile> m_tiles; // most recently used first
    static constexpr int kMinTiles = 16;
    int m_tileLimit = kMinTiles;
    int m_tilesDrawn = 0;
    QString m_error;
};

} // namespace preview
