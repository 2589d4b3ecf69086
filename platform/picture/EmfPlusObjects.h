// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "platform/picture/DecodeLimits.h"
#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlusRecords.h"
#include "platform/picture/EmfRenderer.h"

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QSizeF>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

namespace picture::plus {

struct Brush {
    QBrush brush{Qt::black};
    bool deviceSpace = false;           // a hatch: its pattern stands on device pixels
    std::optional<QPainterPath> bounds; // a path gradient paints only inside its path (world units)
};

enum class CapKind { Flat, Square, Round, Triangle, NoAnchor, SquareAnchor, RoundAnchor, DiamondAnchor, ArrowAnchor };

struct Cap {
    CapKind kind = CapKind::Flat;
    bool custom = false;
    double arrowWidth = 0; // an adjustable arrow, in pen widths
    double arrowHeight = 0;
    bool arrowFilled = true;
};

struct Pen {
    double width = 1;
    Unit unit = Unit::World;
    QBrush brush{Qt::black};
    Qt::PenStyle style = Qt::SolidLine;
    QList<qreal> dashes;
    double dashOffset = 0;
    Qt::PenCapStyle dashCap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    Cap start;
    Cap end;
};

struct Region {
    QPainterPath path;
};

struct Image {
    QImage bitmap;
    QByteArray metafile;   // an enhanced metafile drawn as an image
    QSizeF size;           // in pixels
    std::size_t bytes = 0; // what it holds in memory
    bool usable() const { return !bitmap.isNull() || !metafile.isEmpty(); }
};

struct Font {
    double emSize = 12;
    Unit unit = Unit::Point;
    QFont font;
};

struct StringFormat {
    std::uint32_t flags = 0;
    std::uint32_t align = 0;
    std::uint32_t lineAlign = 0;
};

struct ImageAttributes {
    std::uint32_t wrap = 0;
    QRgb clamp = 0;
};

/// What reading an image object may cost: decoded bitmaps within `decodeLimits`; metafiles checked
/// against `limits`, and only while the drawing at `depth` may go one deeper.
struct ImageReading {
    DecodeLimits decodeLimits;
    EmfLimits limits;
    int depth = 0;
};

/// The 64 object slots of a metafile's EMF+ records (brushes, pens, paths, regions, images, fonts,
/// string formats, image attributes): reads each object from its records, also when its data comes
/// over several, and holds at most `decodeLimits.maxBytes` of decoded images. Lives for one drawing
/// on the drawing thread, owned by the EMF+ player.
class ObjectTable {
public:
    explicit ObjectTable(const ImageReading& reading);

    /// Takes an Object record: defines the object of the slot its flags name, or keeps its data
    /// until the rest arrives.
    void objectRecord(std::uint16_t flags, std::span<const std::byte> data);

    /// The object of a slot when it is a `T`.
    template <typename T> const T* get(std::uint32_t id) const {
        if (id >= kObjectSlots)
            return nullptr;
        return std::get_if<T>(&m_objects[id]);
    }
    /// The brush a drawing record names: a colour when the record's flags say so, else a brush object.
    std::optional<Brush> brushFor(std::uint16_t flags, std::uint32_t value) const;

private:
    using Value =
        std::variant<std::monostate, Brush, Pen, QPainterPath, Region, Image, Font, StringFormat, ImageAttributes>;

    void define(int id, int type, std::span<const std::byte> data);
    void defineWhole(int id, int type);

    ImageReading m_reading;
    std::array<Value, kObjectSlots> m_objects;
    std::size_t m_objectBytes = 0;
    // An object whose data comes in several records.
    struct Pending {
        int id = -1;
        int type = 0;
        std::size_t total = 0;
        QByteArray data;
    } m_pending;
};

/// A path object: points, their types, and figures closed where the types say.
QPainterPath readPath(EmfByteReader& r);

} // namespace picture::plus
