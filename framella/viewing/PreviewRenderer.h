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
#include <optional>
#include <vector>

class QPainter;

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

    /// The pyramid another holder of `picture` made already, or null; never decodes.
    static std::shared_ptr<PixelPyramid> existing(const PicturePtr& picture);
    /// The pyramid of `picture` from its full pixels decoded elsewhere (on a worker thread); when
    /// another holder made one meanwhile, that one.
    static std::shared_ptr<PixelPyramid> adopt(const PicturePtr& picture, QImage full);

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
/// rendition below 50 %), metafiles as vectors at every zoom, played once for all the tiles a view
/// needs. Never holds an image of the whole zoomed size. What takes long (a photo's full decode, a
/// heavy metafile's playing) is handed out as background work (`takeWork`); until it is back the
/// preview shows what it has at hand, scaled: the last drawing of a metafile, or the thumbnail it
/// was given. Owned by the preview; GUI thread only.
class PreviewRenderer {
public:
    static constexpr int kTileSide = 128;
    /// A metafile of more bytes than this, or whose last playing took longer than kSlowPlayMs, is
    /// played in the background.
    static constexpr int kHeavyMetafileBytes = 256 * 1024;
    static constexpr int kSlowPlayMs = 12;
    /// Raster pictures of more pixels than this whose pixels are not at hand are decoded in the
    /// background.
    static constexpr std::int64_t kSlowDecodePixels = 2'000'000;

    struct Tile {
        QPoint origin; ///< device pixels, relative to the surface's top left
        QImage image;
    };

    /// Work for the pool: the picture's full decode, or a metafile played into a part of the
    /// surface (device pixels) at a zoom.
    struct Work {
        enum class Kind { FullDecode, Region };
        Kind kind = Kind::FullDecode;
        PicturePtr picture;
        QSize logicalSize;
        double devicePixelRatio = 1.0;
        QRect deviceRect;
        std::uint64_t generation = 0;
    };
    /// Does the work (safe on a worker thread): the full pixels or the drawn part. Throws AppError
    /// when the picture can no longer be read.
    static QImage perform(const Work& work);

    /// A new picture; `atHand` is a small image of the whole picture (its thumbnail) to show until
    /// the picture itself is drawn, or null.
    void setPicture(PicturePtr picture, QImage atHand = {});
    /// The surface's size in logical pixels and the device pixel ratio it is drawn at. Drops the kept
    /// tiles when they change.
    void setSurface(QSize logicalSize, double devicePixelRatio);
    double devicePixelRatio() const { return m_dpr; }

    /// Draws every missing tile of `visible` (device pixels relative to the surface), or asks for
    /// background work to draw them. Returns false when the picture cannot be drawn; errorText()
    /// then says why.
    bool prepare(const QRect& visible);

    /// Draws at most `maxTiles` missing tiles of `around` (device pixels relative to the surface, for
    /// instance the visible part and a ring of tiles around it) and keeps every tile of it. Returns
    /// true while tiles of `around` are still missing. For idle time, so a scroll finds its pixels.
    bool prefetch(const QRect& around, int maxTiles);
    /// The visible part with one ring of tiles around it: what a preview keeps for scrolling.
    static QRect ringAround(const QRect& visible);
    /// Makes the next halved rendition of a raster picture in idle time; false when there is none to make.
    bool prepareSmallerRendition();

    /// The background work wanted now (the latest only: what an earlier view wanted and did not get
    /// started is dropped), or none. The caller runs it with `perform` and hands the result back.
    std::optional<Work> takeWork();
    /// A piece of background work came back (an empty `error` when it went well). True when it
    /// changed what the preview shows; the caller then prepares and paints again.
    bool workDone(const Work& work, QImage result, const QString& error);
    /// Whether background work is wanted or under way.
    bool isWaiting() const { return m_wanted.has_value() || m_inFlight.has_value(); }

    /// The kept tiles that meet `visible`, for painting.
    std::vector<const Tile*> tilesIn(const QRect& visible) const;
    /// Whether kept tiles cover all of `visible` (device pixels relative to the surface).
    bool covers(const QRect& visible) const;
    /// Draws what is at hand over `surface` (the zoomed surface in the painter's coordinates):
    /// the last drawing of a metafile at its place, else the thumbnail stretched over the picture.
    void paintAtHand(QPainter& painter, const QRectF& surface) const;

    const QString& errorText() const { return m_error; }
    bool hasPicture() const { return m_picture != nullptr; }
    /// Tiles drawn since the picture or surface last changed (a scroll that needs none draws none).
    int tilesDrawn() const { return m_tilesDrawn; }
    /// How often the metafile was played since the picture last changed.
    int metafilePlays() const { return m_plays; }
    /// Bytes held by kept tiles.
    std::int64_t tileBytes() const;

private:
    /// Draws a part of the surface (device pixels); null, with errorText set, when it cannot.
    QImage drawChecked(const QRect& deviceRect);
    /// Keeps a metafile's drawing of a part of a surface of `surface` device pixels as the stand-in
    /// for other zooms.
    void rememberDrawing(QImage drawing, const QRect& deviceRect, QSize surface);
    bool ensureSource();
    bool isMetafile() const;
    bool playsInBackground() const;
    QSize deviceSize() const;
    /// Draws the missing tiles of `area`, at most `budget` of them; false on failure.
    bool drawMissing(const QRect& area, int& budget, bool& missingLeft);
    /// Plays the metafile once for all missing tiles of `area` (or asks for it to be played).
    bool playMissing(const QRect& area, bool& missingLeft);
    void keepRegion(const QRect& deviceRect, const QImage& image);
    bool hasTile(QPoint origin) const;
    void want(Work work);

    PicturePtr m_picture;
    std::shared_ptr<PixelPyramid> m_pyramid;
    QSize m_logicalSize;
    double m_dpr = 1.0;
    std::list<Tile> m_tiles; // most recently used first
    static constexpr int kMinTiles = 16;
    int m_tileLimit = kMinTiles;
    int m_tilesDrawn = 0;
    int m_plays = 0;
    qint64 m_lastPlayMs = -1;
    QString m_error;

    // Background work and what stands in for the picture until it is back.
    std::uint64_t m_generation = 0;
    std::optional<Work> m_wanted;
    std::optional<Work> m_inFlight;
    QImage m_atHand;
    QImage m_lastDrawing;         // a metafile's last played part, shown scaled at another zoom
    QRectF m_lastDrawingFraction; // where it stood, as a fraction of its surface
};

} // namespace preview
