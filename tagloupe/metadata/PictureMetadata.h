// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class QPainter;

namespace metadata {

/// EXIF (TIFF 6.0) data type codes.
namespace exiftype {
inline constexpr int kByte = 1;
inline constexpr int kAscii = 2;
inline constexpr int kShort = 3;
inline constexpr int kLong = 4;
inline constexpr int kRational = 5;
inline constexpr int kSByte = 6;
inline constexpr int kUndefined = 7;
inline constexpr int kSShort = 8;
inline constexpr int kSLong = 9;
inline constexpr int kSRational = 10;
inline constexpr int kFloat = 11;
inline constexpr int kDouble = 12;
} // namespace exiftype

/// The component's global object. `Startup` makes the decoders ready; `Shutdown` may be called
/// whether or not `Startup` succeeded. Virtual so that the viewer's start-up failure can be tested.
class MetadataComponent {
public:
    virtual ~MetadataComponent() = default;
    /// True when the JPEG decoder and the EXIF reader are ready.
    virtual bool Startup();
    virtual void Shutdown();
};

/// One EXIF property item as stored in the file: its published tag name, its TIFF type code, its
/// value count and its value bytes (kept little-endian, whatever the file's byte order).
class PropertyItem {
public:
    PropertyItem(QString name, int type, int count, std::vector<std::byte> littleEndianBytes);

    QString ItemName() const { return m_name; }
    int ItemType() const { return m_type; }
    /// Size of the value in bytes.
    int ItemLength() const { return static_cast<int>(m_bytes.size()); }
    /// Number of values of the item's type; the number of bytes for UNDEFINED.
    int ValueCount() const { return m_count; }
    /// The ASCII value up to its first NUL.
    QString TextValue() const;
    /// SHORT value `index` (1 ... ValueCount), unsigned as EXIF stores it. Error 9 outside the range.
    std::uint16_t ShortValue(int index) const;
    /// LONG value `index` (1 ... ValueCount), unsigned. Error 9 outside the range.
    std::uint32_t LongValue(int index) const;
    /// RATIONAL or SRATIONAL value `index` (1 ... ValueCount): {numerator, denominator}, unsigned for
    /// RATIONAL and signed for SRATIONAL. Error 9 outside the range.
    std::array<std::int64_t, 2> RationalValue(int index) const;
    /// Fills `buffer` with the value bytes. The buffer must hold exactly ValueCount bytes (error 9).
    void RawBytes(std::span<std::uint8_t> buffer) const;

private:
    std::uint32_t word32(std::size_t offset) const;
    std::size_t checkedOffset(int index, std::size_t elementSize) const;

    QString m_name;
    int m_type;
    int m_count;
    std::vector<std::byte> m_bytes;
};

/// A loaded JPEG: its decoded picture and its EXIF property items in file order. Owned by the window
/// that loaded it; GUI thread only.
class MetadataImage {
public:
    MetadataImage();
    ~MetadataImage();
    MetadataImage(const MetadataImage&) = delete;
    MetadataImage& operator=(const MetadataImage&) = delete;

    /// Loads the picture and its items. Raises an AppError with a description for the user when the
    /// file is missing, empty, not a JPEG, has a corrupt EXIF block, or has no picture to show (cut
    /// short, no picture data, pixels that can't be decoded) and no items either. A JPEG without
    /// EXIF is no error, and neither is one whose picture is missing but whose items are there
    /// (PictureMissing says why).
    void LoadFile(const QString& path);
    /// The same from bytes in memory; with `decodePixels` false only the header is read for the size.
    void LoadBytes(const QByteArray& bytes, bool decodePixels = true);

    int PixelWidth() const { return m_width; }
    /// True when the picture data is damaged (cut off, a stray marker, no end marker): the picture
    /// shows as far as it decodes, grey after that, and the EXIF items are listed as usual.
    bool PictureDamaged() const { return m_pictureDamaged; }
    int PixelHeight() const { return m_height; }
    /// Why the file shows no picture although its items are listed ("the file holds no picture
    /// data."), or empty when it has a picture. The size is 0 x 0 then.
    const QString& PictureMissing() const { return m_pictureMissing; }
    int ExifItemCount() const { return static_cast<int>(m_items.size()); }
    /// Item `index`, 1 ... ExifItemCount (error 9 outside).
    const PropertyItem& ExifItem(int index) const;
    /// Frees the picture and the items.
    void Release();

    const QImage& picture() const { return m_picture; }
    /// The source rectangle of the picture scaled to `size`, cached for repeated paints of one size.
    const QImage& scaledPart(const QRect& source, const QSize& size, bool smooth) const;

private:
    QImage m_picture;
    bool m_pictureDamaged = false;
    QString m_pictureMissing;
    int m_width = 0;
    int m_height = 0;
    std::vector<PropertyItem> m_items;
    mutable QImage m_scaled;
    mutable QRect m_scaledSource;
    mutable QSize m_scaledSize;
    mutable bool m_scaledSmooth = false;
};

/// Draws images into a QPainter, the way a device context is drawn into. Made for one paint.
class DrawingSurface {
public:
    static constexpr int kUnitPixel = 2;
    static constexpr int kQualitySmooth = 4;

    void Attach(QPainter& painter);
    /// Mode 4 is smooth, high-quality scaling; every other mode scales by nearest pixel.
    void SetQuality(int mode);
    /// Draws the source rectangle (pixels; `sourceUnit` must be 2) of `image` scaled into the
    /// destination rectangle (pixels). The three trailing arguments are accepted and must be 0.
    void DrawStretched(const MetadataImage& image, int left, int top, int width, int height, int sourceLeft,
                       int sourceTop, int sourceWidth, int sourceHeight, int sourceUnit, int reserved1 = 0,
                       int reserved2 = 0, int reserved3 = 0);
    void Detach();
    /// The device pixels a `logical` rectangle covers at `ratio`: the size DrawStretched scales to.
    static QSize deviceSize(QSize logical, double ratio);

private:
    QPainter* m_painter = nullptr;
    int m_quality = 0;
};

} // namespace metadata
