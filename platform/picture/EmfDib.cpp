// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/EmfDib.h"

#include "platform/picture/BmpDecoder.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

namespace picture::plain {
namespace {

// The colours of the default logical palette.
constexpr QRgb kDefaultPalette[] = {qRgb(0, 0, 0),       qRgb(128, 0, 0),     qRgb(0, 128, 0),     qRgb(128, 128, 0),
                                    qRgb(0, 0, 128),     qRgb(128, 0, 128),   qRgb(0, 128, 128),   qRgb(192, 192, 192),
                                    qRgb(192, 220, 192), qRgb(166, 202, 240), qRgb(255, 251, 240), qRgb(160, 160, 164),
                                    qRgb(128, 128, 128), qRgb(255, 0, 0),     qRgb(0, 255, 0),     qRgb(255, 255, 0),
                                    qRgb(0, 0, 255),     qRgb(255, 0, 255),   qRgb(0, 255, 255),   qRgb(255, 255, 255)};

// The colour is written as blue, green, red and a zero byte, the order of a bitmap colour-table
// entry.
void appendQuad(QByteArray& out, const QColor& c) {
    const char quad[4] = {static_cast<char>(c.blue()), static_cast<char>(c.green()), static_cast<char>(c.red()), 0};
    out.append(quad, 4);
}

// A bitmap's colour table of 16-bit indices into the selected logical palette, as the colours
// themselves.
QByteArray paletteColours(const EmfByteReader& bmi, const State& state) {
    const std::uint32_t headerSize = bmi.u32At(0);
    // The header must be at least an info header (40 bytes) and lie inside the data; otherwise the
    // empty result makes readDib give a null image.
    if (headerSize < 40 || headerSize > bmi.size())
        return {};
    const unsigned bits = bmi.u16At(14);
    std::size_t entries = bmi.u32At(32);
    // A count of zero at eight bits or fewer means a full table: 4 bits gives 1 << 4 = 16 entries.
    if (entries == 0 && bits <= 8)
        entries = std::size_t{1} << bits;
    // The count is also capped at 256 and at the number of 16-bit indices the data holds after the
    // header.
    entries = std::min<std::size_t>({entries, 256, (bmi.size() - headerSize) / 2});
    // The header is copied unchanged, and the translated colours follow it.
    QByteArray out(reinterpret_cast<const char*>(bmi.data().data()), static_cast<qsizetype>(headerSize));
    const Colours fallback(std::begin(kDefaultPalette), std::end(kDefaultPalette));
    const Colours& palette = state.palette ? *state.palette : fallback;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t index = bmi.u16At(headerSize + 2 * i);
        // An index past the palette's end takes its last colour, and an empty palette gives black.
        appendQuad(out, QColor(palette.empty() ? qRgb(0, 0, 0) : palette[std::min(index, palette.size() - 1)]));
    }
    // The table now holds four bytes an entry; the header says how many.
    const auto count = static_cast<std::uint32_t>(entries);
    for (int i = 0; i < 4; ++i)
        out[32 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    return out;
}

// Pixels whose colours are already multiplied by their alpha, taken as they are (a colour above
// its alpha is held at it).
QImage premultipliedAsItIs(QImage image) {
    // Converting first ensures a 32-bit layout, so each pixel can be edited in place as a QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(line[x]);
            // Clamping each channel to its alpha keeps every value valid as a premultiplied
            // colour.
            line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
        }
    }
    // Reinterpreting only relabels the pixels without converting them, so the stored bytes are
    // read as already premultiplied.
    image.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QImage readDib(const EmfByteReader& record, const DibPlace& place, DibColours colours, const State& state,
               const DecodeLimits& decodeLimits) {
    const auto [bmiAt, bmiSize, bitsAt, bitsSize, usage] = place;
    // Twelve bytes is the smallest bitmap header accepted here. The header and the pixels must
    // both lie inside the record, or a null image is returned.
    if (bmiSize < 12 || !record.holds(bmiAt, bmiSize) || !record.holds(bitsAt, bitsSize))
        return {};
    const std::span<const std::byte> bytes = record.data();
    QByteArray info(reinterpret_cast<const char*>(bytes.data() + bmiAt), static_cast<qsizetype>(bmiSize));
    // With usage 1 the header gets the colours its palette indices stand for, and a header that
    // cannot be translated gives a null image.
    if (usage == 1) { // the colour table indexes the logical palette
        info = paletteColours(EmfByteReader(bytes.subspan(bmiAt, bmiSize)), state);
        if (info.isEmpty())
            return {};
    }
    // The header size, bit count (offset 14) and compression (offset 16) are read from the
    // record's own header, so these tests hold even after the palette translation.
    const bool infoHeader = info.size() >= 40 && record.u32At(bmiAt) == 40;
    const int bitCount = record.i16At(bmiAt + 14);
    const bool plain32 = infoHeader && bitCount == 32 && record.u32At(bmiAt + 16) == 0;
    // A monochrome bitmap is cut to its 40-byte header with a two-entry table, the text colour
    // then the background colour, and bytes 32 to 35 say 2 colours. A 0 pixel thus draws in the
    // text colour and a 1 pixel in the background colour.
    if (colours == DibColours::TextAndBack && infoHeader && bitCount == 1) {
        info = info.left(40);
        info[32] = 2; // colours in the table
        for (int i = 33; i < 36; ++i)
            info[i] = 0;
        for (const QColor& c : {state.textColour, state.bkColour})
            appendQuad(info, c);
    }
    if (colours == DibColours::SourceAlpha && plain32) {
        // Read as the same pixels with an alpha mask over the fourth byte.
        info = info.left(40);
        // Compression 6 is the form with bit-field masks that include alpha. The four masks that
        // follow pick red, green, blue and then alpha from each little-endian pixel.
        info[16] = 6;
        for (std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
            for (int i = 0; i < 4; ++i)
                info.append(static_cast<char>((mask >> (8 * i)) & 0xFF));
    }
    // The device-independent bitmap read as the bitmap file it would be.
    QByteArray file("BM", 2);
    const auto le32 = [&file](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The 14-byte file header gives the total size, four reserved zero bytes, and the offset of
    // the pixels just past the header and colour table.
    le32(static_cast<std::uint32_t>(14 + static_cast<std::size_t>(info.size()) + bitsSize));
    le32(0);
    le32(static_cast<std::uint32_t>(14 + info.size()));
    file.append(info);
    file.append(reinterpret_cast<const char*>(bytes.data() + bitsAt), static_cast<qsizetype>(bitsSize));
    DecodedImage decoded = decodeBmp(
        {reinterpret_cast<const std::byte*>(file.constData()), static_cast<std::size_t>(file.size())}, decodeLimits);
    // Only a decoded image that has an alpha channel is re-read as premultiplied; any other image
    // is returned as decoded.
    if (colours == DibColours::SourceAlpha && decoded.image.hasAlphaChannel())
        return premultipliedAsItIs(std::move(decoded.image));
    return decoded.image;
}

} // namespace picture::plain
