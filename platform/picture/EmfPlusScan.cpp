// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfPlusScan.h"

#include "platform/picture/EmfByteReader.h"
#include "platform/picture/EmfPlainRecords.h"
#include "platform/picture/EmfPlusRecords.h"
#include "platform/picture/EmfRenderer.h"

#include <algorithm>

namespace picture {
namespace {

// Plain drawing records that begin with the bounds of what they draw.
bool recordHasBounds(std::uint32_t type) {
    using namespace plain;
    switch (type) {
    case PolyBezier: // polygons, lines and curves
    case Polygon:
    case Polyline:
    case PolyBezierTo:
    case PolylineTo:
    case PolyPolyline:
    case PolyPolygon:
    case FillPath: // paths filled and stroked
    case StrokeAndFillPath:
    case StrokePath:
    case FillRgn: // regions
    case FrameRgn:
    case InvertRgn:
    case PaintRgn:
    case BitBlt: // bitmaps
    case StretchBlt:
    case MaskBlt:
    case PlgBlt:
    case SetDIBitsToDevice:
    case StretchDIBits:
    case ExtTextOutA: // text
    case ExtTextOutW:
    case PolyTextOutA:
    case PolyTextOutW:
    case AlphaBlend:
    case TransparentBlt:
    case GradientFill:
        return true;
    default:
        return type >= PolyBezier16 && type <= PolyDraw16; // the 16-bit polygons, lines and curves
    }
}

// Whether an object record defines an image holding a Windows metafile (which is not drawn here).
// Only the first record of an object continued over several says what it is.
bool readsAsWindowsMetafile(std::uint16_t flags, EmfByteReader& data, int& continued) {
    const int id = flags & 0xFF;
    const bool first = continued != id;
    continued = (flags & 0x8000) ? id : -1;
    if (!first || ((flags >> 8) & 0x7F) != 5)
        return false;
    if (flags & 0x8000)
        data.u32(); // the whole object's size
    data.u32();     // version
    if (data.u32() != 2)
        return false;
    const std::uint32_t kind = data.u32();
    return data.ok() && (kind == 1 || kind == 2);
}

// The EMF+ header: whether the file is dual, and the device the records were made for.
void readHeader(std::uint16_t flags, EmfByteReader& data, EmfPlusScan& scan) {
    scan.present = true;
    scan.dual = flags & 1;
    data.u32(); // version
    scan.videoDisplay = data.u32() & 1;
    const double dx = data.u32();
    const double dy = data.u32();
    if (dx >= 1 && dx <= 100000 && dy >= 1 && dy <= 100000) {
        scan.dpiX = dx;
        scan.dpiY = dy;
    }
}

} // namespace

std::optional<std::span<const std::byte>> emfPlusRecordsOf(std::span<const std::byte> record) {
    const EmfByteReader r(record);
    if (record.size() < 16 || r.u32At(0) != plain::Comment || r.u32At(12) != plus::kEmfPlusIdentifier)
        return std::nullopt;
    const std::size_t dataSize = r.u32At(8);
    const std::size_t end = std::min(record.size(), 12 + std::min<std::size_t>(dataSize, record.size()));
    if (end <= 16)
        return std::span<const std::byte>{};
    return record.subspan(16, end - 16);
}

EmfPlusScan scanEmfPlus(std::span<const std::byte> emf) {
    EmfPlusScan scan;
    if (emf.size() < 8)
        return scan;
    const EmfByteReader file(emf);
    std::size_t pos = file.u32At(4); // after the header record
    bool afterGetDc = false;
    bool first = true;
    int continued = -1; // the object whose data runs on into the next record
    while (pos + 8 <= emf.size()) {
        const std::uint32_t type = file.u32At(pos);
        const std::size_t size = emfRecordStep(emf, pos);
        if (size == 0 || type == plain::Eof)
            break;
        const auto plusRecords = emfPlusRecordsOf(emf.subspan(pos, size));
        if (plusRecords) {
            EmfByteReader r(*plusRecords);
            while (r.left() >= 12) {
                const std::uint16_t t = r.u16();
                const std::uint16_t flags = r.u16();
                const std::size_t recordSize = r.u32();
                const std::size_t dataSize = r.u32();
                if (recordSize < 12 || recordSize - 12 > r.left() || dataSize > recordSize - 12) {
                    scan.intact = false;
                    break;
                }
                EmfByteReader data(r.bytes(recordSize - 12));
                if (first) {
                    first = false;
                    if (t != plus::Header)
                        return scan; // EMF+ records without their header are not followed
                    readHeader(flags, data, scan);
                    continue;
                }
                afterGetDc = t == plus::GetDC;
                if (plus::drawsSomething(t))
                    ++scan.drawings;
                if (t == plus::EndOfFile)
                    scan.ended = true;
                if (t == plus::Object && readsAsWindowsMetafile(flags, data, continued))
                    scan.unreadableImages = true;
            }
            if (r.left() != 0 && r.left() < 12)
                scan.intact = false;
        } else if (afterGetDc && type != plain::Comment) {
            ++scan.plainDrawsAfterGetDc;
        } else if (scan.dual && recordHasBounds(type) && size >= 24) {
            // Inclusive device units; writers leave (0, 0, -1, -1), or nothing at all, when they keep none.
            const auto at = [&](std::size_t offset) { return static_cast<double>(file.i32At(pos + offset)); };
            const QRectF bounds(QPointF(at(8), at(12)), QPointF(at(16) + 1, at(20) + 1));
            if (bounds.width() > 1 || bounds.height() > 1)
                scan.plainBounds |= bounds.normalized();
        }
        pos += size;
    }
    return scan;
}

} // namespace picture
