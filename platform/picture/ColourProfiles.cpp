// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/ColourProfiles.h"

#include <QIODevice>

#include <array>
#include <cstring>

namespace picture {
namespace {

// Built once, on the first call, and then shared by every later call; C++ makes that first
// construction happen once even when several threads arrive together.
const QColorSpace& srgb() {
    static const QColorSpace space(QColorSpace::SRgb);
    return space;
}

} // namespace

void convertToSrgb(QImage& image) {
    const QColorSpace space = image.colorSpace();
    // An invalid colour space means the image carried no profile, so the image is returned
    // untouched.
    if (!space.isValid())
        return;
    // Only a space that differs from sRGB costs a pixel conversion; an sRGB tag skips straight to
    // clearing.
    if (space != srgb())
        image.convertToColorSpace(srgb());
    // Clearing the tag in both cases means every image that leaves here carries no colour space.
    image.setColorSpace(QColorSpace());
}

QColorSpace colourSpaceOfProfile(const QByteArray& icc) {
    if (icc.isEmpty())
        return {};
    return QColorSpace::fromIccProfile(icc);
}

QByteArray jpegIccProfile(std::span<const std::byte> jpeg) {
    const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(jpeg[i]); };
    // Anything that does not open with the JPEG start-of-image marker FF D8 yields no profile.
    if (jpeg.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return {};
    static constexpr char kTag[] = "ICC_PROFILE"; // and its NUL: 12 bytes
    constexpr std::size_t kTagSize = sizeof(kTag);
    // Sequence numbers run from 1 to 255 and are kept at index sequence - 1, so chunks arriving
    // out of order still join in order.
    std::array<std::span<const std::byte>, 256> chunks{};
    unsigned expected = 0;
    std::size_t pos = 2;
    // Each step needs the two marker bytes and the two length bytes, which also keeps every at()
    // below inside the span.
    while (pos + 4 <= jpeg.size()) {
        if (at(pos) != 0xFF)
            break;
        const unsigned marker = at(pos + 1);
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        // Start-of-image, the restart markers D0 to D7 and 01 have no length field, so only the
        // two marker bytes are stepped over.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            pos += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the picture data begins
            break;
        // The big-endian length counts its own two bytes but not the marker. For example, at pos 2
        // a length of 16 gives a body at 6 of 14 bytes, and the next marker at 20.
        const std::size_t length = at(pos + 2) << 8 | at(pos + 3);
        if (length < 2 || jpeg.size() - (pos + 2) < length)
            break;
        const std::size_t body = pos + 4;
        const std::size_t bodyLength = length - 2;
        // The segment must be longer than the tag plus the sequence and count bytes, so at least
        // one profile byte follows them.
        if (marker == 0xE2 && bodyLength > kTagSize + 2 && std::memcmp(jpeg.data() + body, kTag, kTagSize) == 0) {
            const unsigned sequence = at(body + kTagSize);
            const unsigned count = at(body + kTagSize + 1);
            // Every chunk must give the same nonzero count and a sequence inside it; one that does
            // not makes the whole profile unusable.
            if (sequence == 0 || count == 0 || sequence > count || (expected != 0 && count != expected))
                return {};
            expected = count;
            // A repeated sequence number replaces the chunk stored earlier.
            chunks[sequence - 1] = jpeg.subspan(body + kTagSize + 2, bodyLength - kTagSize - 2);
        }
        pos += 2 + length;
    }
    QByteArray icc;
    // With no ICC segments, expected stays 0 and the result is an empty array; a gap in the
    // sequence also gives empty.
    for (unsigned i = 0; i < expected; ++i) {
        if (chunks[i].empty())
            return {};
        icc.append(reinterpret_cast<const char*>(chunks[i].data()), static_cast<qsizetype>(chunks[i].size()));
    }
    return icc;
}

bool pngHasIccProfile(QIODevice& device) {
    const qint64 start = device.pos();
    bool found = false;
    // Steps over the 8-byte PNG signature without checking it.
    if (device.seek(start + 8)) {
        // Chunks: length (4 bytes, big-endian), type (4), data, CRC (4). A profile comes before the
        // palette and the picture data; nothing after them is looked at.
        char header[8];
        while (device.read(header, 8) == 8) {
            const auto byte = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(header[i])); };
            const quint32 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
            const QByteArray type(header + 4, 4);
            if (type == "iCCP") {
                found = true;
                break;
            }
            if (type == "PLTE" || type == "IDAT" || type == "IEND" || length > 0x7FFFFFFFu)
                break;
            // Skips the chunk data and its 4-byte CRC to reach the next chunk header.
            if (!device.seek(device.pos() + static_cast<qint64>(length) + 4))
                break;
        }
    }
    // Restores the starting position whether or not the profile was found or the seek failed.
    device.seek(start);
    return found;
}

} // namespace picture
