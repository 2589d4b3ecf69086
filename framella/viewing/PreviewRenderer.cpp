// SPDX-License-Identifier: GPL-2.0-or-later
#include "framella/viewing/PreviewRenderer.h"

#include "common/AppError.h"
#include "common/Units.h"
#include "framella/viewing/modGraphics.h"
#include "platform/picture/ImagePicture.h"
#include "platform/picture/LoadedPictures.h"

#include <QElapsedTimer>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <new>

namespace preview {
namespace {

// Every live pyramid by the picture object it belongs to; entries go when their last holder does.
// The picture is kept as a weak reference too, so a new picture at a freed address never finds
// another picture's pixels.
struct PyramidEntry {
    // Compared with the caller's picture on lookup, so an entry left at a reused address is not
    // taken for the new picture.
    std::weak_ptr<const Picture> picture;
    // Weak, so the map never keeps a pyramid alive; its holders do.
    std::weak_ptr<PixelPyramid> pyramid;
};

// A single function-local map shared by every renderer, created on first use.
std::map<const Picture*, PyramidEntry>& pyramids() {
    static std::map<const Picture*, PyramidEntry> map;
    return map;
}

// Only two 32-bit formats come out of this, which is why halveImage can read and write every pixel
// as one quint32. Images already in the wanted format pass through unconverted.
QImage drawableImage(QImage image) {
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    return image;
}

// Magnified pixels are shown as sharp squares from this device scale on, as picture viewers do.
constexpr double kSharpPixelsFrom = 4.0;

} // namespace

// The full image is brought to a drawable 32-bit format once, before any halves are made from it.
PixelPyramid::PixelPyramid(QImage full) : m_full(drawableImage(std::move(full))) {}

// Entries whose picture or pyramid has expired are pruned on every call, before the null check. A
// found pyramid is reused only if the entry's picture is still this very picture. Otherwise the
// full image is decoded, and both bad_alloc and a null image become an out-of-memory AppError.
std::shared_ptr<PixelPyramid> PixelPyramid::of(const PicturePtr& picture) {
    auto& map = pyramids();
    for (auto it = map.begin(); it != map.end();) {
        if (it->second.pyramid.expired() || it->second.picture.expired())
            it = map.erase(it);
        else
            ++it;
    }
    if (!picture)
        return nullptr;
    if (auto found = map.find(picture.get()); found != map.end()) {
        auto pyramid = found->second.pyramid.lock();
        if (pyramid && found->second.picture.lock() == picture)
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
    // Overwrites any stale entry at the same address.
    map[picture.get()] = PyramidEntry{picture, pyramid};
    return pyramid;
}

// Never decodes; gives null when no pyramid exists for this exact picture or when it has already
// expired.
std::shared_ptr<PixelPyramid> PixelPyramid::existing(const PicturePtr& picture) {
    if (!picture)
        return nullptr;
    auto& map = pyramids();
    const auto found = map.find(picture.get());
    if (found == map.end() || found->second.picture.lock() != picture)
        return nullptr;
    return found->second.pyramid.lock();
}

// A pyramid made meanwhile for the same picture wins over `full`, so two decodes never leave two
// pyramids for one picture.
std::shared_ptr<PixelPyramid> PixelPyramid::adopt(const PicturePtr& picture, QImage full) {
    if (auto made = existing(picture))
        return made;
    auto pyramid = std::make_shared<PixelPyramid>(std::move(full));
    pyramids()[picture.get()] = PyramidEntry{picture, pyramid};
    return pyramid;
}

// Counts entries whose pyramid is still alive, even if their picture has expired, since entries
// are pruned only in `of`.
int PixelPyramid::liveCount() {
    int n = 0;
    for (const auto& [key, entry] : pyramids())
        n += entry.pyramid.expired() ? 0 : 1;
    return n;
}

// Descends while the wanted scale is below half of the current level, building missing halves on
// the way and keeping them in m_halves. Scale 0.3 stops at the half (0.3 is not below 0.25). Scale
// 0.1 stops at the eighth. Descent also ends at a 1-pixel side or when halving fails, returning
// the last good level.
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

// Adds exactly one level per call after the last one made, whether forScale or an earlier call
// made it. Returns false once a side is at most kSmallestSide or allocation fails.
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

// Only the reduced levels count; the full image is not included.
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
    // Output is ceil(w/2) x ceil(h/2): a 5x3 image gives 3x2.
    const int w = std::max(1, (source.width() + 1) / 2);
    const int h = std::max(1, (source.height() + 1) / 2);
    QImage out(w, h, source.format());
    if (out.isNull())
        return {};
    // For an odd width or height, the clamped indices average the last column or row with itself.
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
            // The same for bytes 1 and 3, brought down by 8 bits first.
            const quint32 hi = (((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                                ((d >> 8) & 0x00FF00FFu) + 0x00020002u) >>
                               2;
            // The masks drop the two low bits that each upper lane shifted into the lane below it.
            dst[x] = (lo & 0x00FF00FFu) | ((hi & 0x00FF00FFu) << 8);
        }
    }
    return out;
}

namespace {

/// Draws the part `deviceRect` of a surface of `logicalSize` pixels at `dpr` onto white: the whole
/// picture fills the surface, as DrawFittedPicture fits it. Raster pictures come from `pyramid`.
QImage drawPart(const Picture& picture, QSize logicalSize, double dpr, const QRect& deviceRect, PixelPyramid* pyramid) {
    // The part is exactly the requested window; a failed allocation returns the null image for the
    // caller to detect.
    QImage part(deviceRect.size(), QImage::Format_RGB32);
    if (part.isNull())
        return part;
    // White shows wherever the fitted picture leaves the surface uncovered, and is all that
    // remains if fitting fails.
    part.fill(Qt::white);
    const int pw = picture.widthHimetric();
    const int ph = picture.heightHimetric();
    const auto fitted = modGraphics::fittedRect(pw, ph, logicalSize.width(), logicalSize.height());
    if (!fitted)
        return part;
    // The target is the whole fitted picture in surface device pixels; the translation lets only
    // the deviceRect window land in `part`.
    const QRectF target(fitted->X * dpr, fitted->Y * dpr, fitted->Width * dpr, fitted->Height * dpr);
    QPainter painter(&part);
    painter.translate(-deviceRect.x(), -deviceRect.y());
    // Without a pyramid the picture draws itself, as metafiles and perform() do.
    if (!pyramid) {
        // The source is the picture's pixel size as the HIMETRIC factor gives it, as CopyImage draws it.
        picture.draw(painter, target, QRectF(0, 0, units::pixelsFromHimetric(pw), units::pixelsFromHimetric(ph)));
        return part;
    }
    // The whole picture fills the surface. Its pixel size by the HIMETRIC factor is a little larger
    // than its real pixels (4000 count as 4003.14); stretching the real pixels over the surface keeps
    // the edge free of an empty band, which at 5000 % would be 150 pixels wide.
    const QImage& full = pyramid->full();
    // Device pixels per full-image pixel. A full width of 4000 drawn 1000 wide gives 0.25, for
    // which forScale returns the 2000-wide half.
    const double scale = target.width() / std::max(1, full.width());
    const QImage& image = pyramid->forScale(scale);
    if (image.isNull())
        return part;
    const QRectF source(0, 0, image.width(), image.height());
    // Measured against the chosen level: a 100-pixel level drawn 500 wide gives 5, so smoothing is
    // turned off.
    const double magnification = target.width() / source.width();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, magnification < kSharpPixelsFrom);
    painter.drawImage(target, image, source);
    return part;
}

/// The tile-aligned rectangle around the tile origins, within `bounds`.
QRect tileBounds(const std::vector<QPoint>& origins, int side, const QRect& bounds) {
    // An empty origin list gives an empty rectangle.
    QRect r;
    for (const QPoint& o : origins)
        r = r.united(QRect(o, QSize(side, side)));
    return r.intersected(bounds);
}

} // namespace

// Uses only the Work's own fields and no renderer state. A full decode returns the converted full
// image; a region is drawn with no pyramid. Allocation failures become an out-of-memory AppError.
QImage PreviewRenderer::perform(const Work& work) {
    if (!work.picture)
        return {};
    if (work.kind == Work::Kind::FullDecode) {
        QImage full;
        try {
            full = drawableImage(work.picture->fullImage());
        } catch (const std::bad_alloc&) {
            throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
        }
        if (full.isNull())
            throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
        return full;
    }
    try {
        return drawPart(*work.picture, work.logicalSize, work.devicePixelRatio, work.deviceRect, nullptr);
    } catch (const std::bad_alloc&) {
        throw AppError(errors::kOutOfMemory, QStringLiteral("Out of memory"));
    }
}

// Clears everything belonging to the old picture. m_inFlight is left as it is; workDone drops its
// result because its picture no longer matches.
void PreviewRenderer::setPicture(PicturePtr picture, QImage atHand) {
    m_picture = std::move(picture);
    m_pyramid.reset();
    m_tiles.clear();
    m_tilesDrawn = 0;
    m_plays = 0;
    m_lastPlayMs = -1;
    m_error.clear();
    // A new generation keeps any region result still under way from being cut into tiles.
    ++m_generation;
    m_wanted.reset();
    m_atHand = std::move(atHand);
    m_lastDrawing = QImage();
}

void PreviewRenderer::setSurface(QSize logicalSize, double devicePixelRatio) {
    // The comparison is with the stored, already corrected ratio.
    if (logicalSize == m_logicalSize && devicePixelRatio == m_dpr)
        return;
    m_logicalSize = logicalSize;
    // A zero or negative ratio is taken as 1.0.
    m_dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    m_tiles.clear();
    m_tilesDrawn = 0;
    ++m_generation;
    // A part played for the former zoom is no use now; the picture's decode still is.
    if (m_wanted && m_wanted->kind == Work::Kind::Region)
        m_wanted.reset();
}

std::int64_t PreviewRenderer::tileBytes() const {
    std::int64_t n = 0;
    for (const Tile& t : m_tiles)
        n += t.image.sizeInBytes();
    return n;
}

bool PreviewRenderer::isMetafile() const {
    return m_picture && m_picture->kind() == PictureKind::Metafile;
}

// Once a play has been timed, its duration decides. Before that, only a metafile whose EMF data
// exceeds kHeavyMetafileBytes plays in the background; any other picture plays here.
bool PreviewRenderer::playsInBackground() const {
    if (m_lastPlayMs >= 0)
        return m_lastPlayMs > kSlowPlayMs;
    const auto* metafile = dynamic_cast<const picture::MetafilePicture*>(m_picture.get());
    return metafile && metafile->emfData().size() > kHeavyMetafileBytes;
}

// There is one wanted slot, so a newer request replaces an older one not yet taken.
void PreviewRenderer::want(Work work) {
    work.picture = m_picture;
    work.generation = m_generation;
    // Already under way: not asked for again.
    if (m_inFlight && m_inFlight->picture == m_picture && m_inFlight->kind == work.kind &&
        (work.kind == Work::Kind::FullDecode ||
         (m_inFlight->generation == work.generation && m_inFlight->deviceRect.contains(work.deviceRect))))
        return;
    m_wanted = std::move(work);
}

// Returns true when drawing can proceed now. A metafile needs no pyramid. A recorded error stops
// further decode attempts. A pyramid another renderer made is shared. A large picture that is not
// an ImagePicture is queued for a background decode, returning false until workDone adopts it.
bool PreviewRenderer::ensureSource() {
    if (!m_picture)
        return false;
    if (isMetafile() || m_pyramid)
        return true;
    if (!m_error.isEmpty())
        return false;
    if ((m_pyramid = PixelPyramid::existing(m_picture)))
        return true;
    // Computed in double, so the product of two large sides cannot overflow.
    const double pixels =
        units::pixelsFromHimetric(m_picture->widthHimetric()) * units::pixelsFromHimetric(m_picture->heightHimetric());
    // Pixels in memory, or few of them: decoded here. A photo's full decode goes to the pool.
    if (!dynamic_cast<const ImagePicture*>(m_picture.get()) && pixels > double(kSlowDecodePixels)) {
        Work decode;
        decode.kind = Work::Kind::FullDecode;
        want(decode);
        return false;
    }
    try {
        m_pyramid = PixelPyramid::of(m_picture);
    } catch (const AppError& e) {
        m_error = e.description();
        return false;
    }
    return m_pyramid != nullptr;
}

QSize PreviewRenderer::deviceSize() const {
    // Example: 333x200 at 1.5 gives 499.5, rounded away from zero to 500, by 300.
    return QSize(static_cast<int>(std::llround(m_logicalSize.width() * m_dpr)),
                 static_cast<int>(std::llround(m_logicalSize.height() * m_dpr)));
}

bool PreviewRenderer::hasTile(QPoint origin) const {
    return std::any_of(m_tiles.begin(), m_tiles.end(), [&](const Tile& t) { return t.origin == origin; });
}

void PreviewRenderer::keepRegion(const QRect& deviceRect, const QImage& image) {
    m_lastDrawing = image;
    const QSize device = deviceSize();
    m_lastDrawingFraction = QRectF(double(deviceRect.x()) / std::max(1, device.width()),
                                   double(deviceRect.y()) / std::max(1, device.height()),
                                   double(deviceRect.width()) / std::max(1, device.width()),
                                   double(deviceRect.height()) / std::max(1, device.height()));
    const QRect surface(QPoint(0, 0), device);
    for (int y = deviceRect.top() / kTileSide; y <= deviceRect.bottom() / kTileSide; ++y) {
        for (int x = deviceRect.left() / kTileSide; x <= deviceRect.right() / kTileSide; ++x) {
            const QPoint origin(x * kTileSide, y * kTileSide);
            const QRect rect = QRect(origin, QSize(kTileSide, kTileSide)).intersected(surface);
            if (!deviceRect.contains(rect) || hasTile(origin))
                continue;
            m_tiles.push_front(Tile{origin, image.copy(rect.translated(-deviceRect.topLeft()))});
            ++m_tilesDrawn;
        }
    }
    while (static_cast<int>(m_tiles.size()) > m_tileLimit)
        m_tiles.pop_back();
}

// Tiles already present are moved to the front, as most recently used, and the rest are collected
// as missing. Returns false only when drawing here fails, in which case drawChecked has set
// m_error.
bool PreviewRenderer::playMissing(const QRect& wanted, bool& missingLeft) {
    missingLeft = false;
    const QRect surface(QPoint(0, 0), deviceSize());
    const QRect area = wanted.intersected(surface);
    if (area.isEmpty())
        return true;
    std::vector<QPoint> missing;
    for (int ty = area.top() / kTileSide; ty <= area.bottom() / kTileSide; ++ty) {
        for (int tx = area.left() / kTileSide; tx <= area.right() / kTileSide; ++tx) {
            const QPoint origin(tx * kTileSide, ty * kTileSide);
            auto found =
                std::find_if(m_tiles.begin(), m_tiles.end(), [&](const Tile& t) { return t.origin == origin; });
            if (found != m_tiles.end())
                m_tiles.splice(m_tiles.begin(), m_tiles, found);
            else
                missing.push_back(origin);
        }
    }
    if (missing.empty())
        return true;
    // One playing for every tile the view needs: a metafile's records are the cost, not its pixels.
    const QRect part = tileBounds(missing, kTileSide, surface);
    // Raised so that the tiles about to be cut are not trimmed at once.
    m_tileLimit = std::max<int>(m_tileLimit, static_cast<int>(m_tiles.size() + missing.size()));
    if (playsInBackground()) {
        Work play;
        play.kind = Work::Kind::Region;
        play.logicalSize = m_logicalSize;
        play.devicePixelRatio = m_dpr;
        play.deviceRect = part;
        want(play);
        // missingLeft tells the caller the tiles will arrive through workDone.
        missingLeft = true;
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    const QImage drawn = drawChecked(part);
    if (drawn.isNull())
        return false;
    m_lastPlayMs = clock.elapsed();
    ++m_plays;
    keepRegion(part, drawn);
    return true;
}

// For raster pictures each missing tile is drawn on its own, as long as the budget lasts. Once it
// is spent, missing tiles only set missingLeft, while present ones are still moved to the front.
// The first failed drawing returns false at once.
bool PreviewRenderer::drawMissing(const QRect& wanted, int& budget, bool& missingLeft) {
    if (isMetafile())
        return playMissing(wanted, missingLeft);
    missingLeft = false;
    const QRect area = wanted.intersected(QRect(QPoint(0, 0), deviceSize()));
    if (area.isEmpty())
        return true;
    const int firstX = area.left() / kTileSide;
    const int lastX = area.right() / kTileSide;
    const int firstY = area.top() / kTileSide;
    const int lastY = area.bottom() / kTileSide;
    // Tiles from columns 0..2 and rows 1..3 give 9.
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
            QImage image = drawChecked(rect);
            if (image.isNull())
                return false;
            m_tiles.push_front(Tile{origin, std::move(image)});
            ++m_tilesDrawn;
            --budget;
        }
    }
    while (static_cast<int>(m_tiles.size()) > m_tileLimit)
        m_tiles.pop_back();
    return true;
}

// Returns false only when an error is recorded; a missing picture, an empty view or a source not
// yet ready returns the error state. The unlimited budget makes every visible raster tile drawn
// now.
bool PreviewRenderer::prepare(const QRect& visible) {
    if (!m_picture || visible.isEmpty())
        return m_error.isEmpty();
    if (!ensureSource())
        return m_error.isEmpty();
    // The kept tiles are those of the latest view and the ring around it; a new view sets the limit afresh.
    const QRect ring = ringAround(visible).intersected(QRect(QPoint(0, 0), deviceSize()));
    // A ring over tile columns 0..4 and rows 0..3 gives a limit of 20, or kMinTiles if that is
    // larger.
    m_tileLimit = std::max(kMinTiles, (ring.right() / kTileSide - ring.left() / kTileSide + 1) *
                                          (ring.bottom() / kTileSide - ring.top() / kTileSide + 1));
    int budget = std::numeric_limits<int>::max();
    bool missing = false;
    // A metafile is played once for the view and the ring around it when the view lacks tiles, so
    // a short scroll finds its tiles without playing it again.
    if (isMetafile())
        return covers(visible) || drawMissing(ring, budget, missing);
    return drawMissing(visible, budget, missing);
}

// One tile side beyond each edge; callers clip the result to the surface.
QRect PreviewRenderer::ringAround(const QRect& visible) {
    return visible.adjusted(-kTileSide, -kTileSide, kTileSide, kTileSide);
}

// maxTiles bounds the raster tiles drawn per call; playMissing ignores the budget. True means
// raster tiles are still missing around the view.
bool PreviewRenderer::prefetch(const QRect& around, int maxTiles) {
    if (!m_picture || around.isEmpty() || !m_error.isEmpty() || !ensureSource())
        return false;
    int budget = maxTiles;
    bool missing = false;
    if (!drawMissing(around, budget, missing))
        return false;
    // Background playing reports back by itself; idle time need not come again for it.
    return missing && !isMetafile();
}

// Builds at most one level per call; false when there is no pyramid or no level left to add.
bool PreviewRenderer::prepareSmallerRendition() {
    return m_pyramid && m_pyramid->buildNextHalf();
}

// One job at a time: nothing is handed out while another is under way. The wanted job becomes the
// one in flight.
std::optional<PreviewRenderer::Work> PreviewRenderer::takeWork() {
    if (!m_wanted || m_inFlight)
        return std::nullopt;
    m_inFlight = std::exchange(m_wanted, std::nullopt);
    return m_inFlight;
}

bool PreviewRenderer::workDone(const Work& work, QImage result, const QString& error) {
    // Cleared before any check, so even a stale result frees the slot for the next takeWork.
    m_inFlight.reset();
    if (work.picture != m_picture)
        return false;
    if (!error.isEmpty()) {
        m_error = error;
        return true;
    }
    if (work.kind == Work::Kind::FullDecode) {
        // An existing pyramid for the picture wins over this decode. Tiles are dropped so that the
        // next drawing uses the pyramid.
        m_pyramid = PixelPyramid::adopt(m_picture, std::move(result));
        m_tiles.clear();
        return true;
    }
    ++m_plays;
    if (work.generation == m_generation) {
        keepRegion(work.deviceRect, result);
        return true;
    }
    // Played for a zoom that has passed: still the best stand-in until the present one is played.
    rememberDrawing(std::move(result), work.deviceRect,
                    QSize(static_cast<int>(std::llround(work.logicalSize.width() * work.devicePixelRatio)),
                          static_cast<int>(std::llround(work.logicalSize.height() * work.devicePixelRatio))));
    return true;
}

bool PreviewRenderer::covers(const QRect& visible) const {
    const QRect area = visible.intersected(QRect(QPoint(0, 0), deviceSize()));
    // An empty area counts as covered; the loop guard skips it.
    for (int ty = area.top() / kTileSide; ty <= area.bottom() / kTileSide && !area.isEmpty(); ++ty)
        for (int tx = area.left() / kTileSide; tx <= area.right() / kTileSide; ++tx)
            if (!hasTile(QPoint(tx * kTileSide, ty * kTileSide)))
                return false;
    return true;
}

// The last drawing is stretched to its fractional place in `surface`; only without one is the
// at-hand image stretched over the whole surface. save/restore keeps the smoothing hint from
// reaching later painting.
void PreviewRenderer::paintAtHand(QPainter& painter, const QRectF& surface) const {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (!m_lastDrawing.isNull()) {
        const QRectF f = m_lastDrawingFraction;
        painter.drawImage(QRectF(surface.x() + f.x() * surface.width(), surface.y() + f.y() * surface.height(),
                                 f.width() * surface.width(), f.height() * surface.height()),
                          m_lastDrawing);
    } else if (!m_atHand.isNull()) {
        painter.drawImage(surface, m_atHand);
    }
    painter.restore();
}

// Tiles come in recency order, front first. Edge tiles are tested by their own, smaller image
// size. The pointers go stale when those tiles are trimmed or cleared.
std::vector<const PreviewRenderer::Tile*> PreviewRenderer::tilesIn(const QRect& visible) const {
    std::vector<const Tile*> out;
    for (const Tile& t : m_tiles) {
        if (QRect(t.origin, t.image.size()).intersects(visible))
            out.push_back(&t);
    }
    return out;
}

// Every failure becomes a null image with m_error set: the AppError's description, or "Out of
// memory" for bad_alloc or a null result. Callers therefore check only isNull.
QImage PreviewRenderer::drawChecked(const QRect& deviceRect) {
    QImage drawn;
    try {
        drawn = drawPart(*m_picture, m_logicalSize, m_dpr, deviceRect, m_pyramid.get());
    } catch (const AppError& e) {
        m_error = e.description();
        return {};
    } catch (const std::bad_alloc&) {
        drawn = QImage();
    }
    if (drawn.isNull())
        m_error = QStringLiteral("Out of memory");
    return drawn;
}

void PreviewRenderer::rememberDrawing(QImage drawing, const QRect& deviceRect, QSize surface) {
    m_lastDrawing = std::move(drawing);
    // At least 1, so an empty surface gives finite fractions.
    const double w = std::max(1, surface.width());
    const double h = std::max(1, surface.height());
    m_lastDrawingFraction =
        QRectF(deviceRect.x() / w, deviceRect.y() / h, deviceRect.width() / w, deviceRect.height() / h);
}

} // namespace preview
