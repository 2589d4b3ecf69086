// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/picture/PictureFormats.h"

#include "platform/picture/BmpDecoder.h"
#include "platform/picture/EmfRenderer.h"
#include "platform/picture/PcxDecoder.h"

#include <array>
#include <cstring>

namespace picture {
namespace {

// One row of kFormats: an empty qtReader marks a format decoded by the program's own decoders
// rather than by a Qt reader, and an empty mimeType marks one with no thumbnail-cache type (Emf).
struct FormatNames {
    FileFormat format;
    const char* qtReader;
    const char* mimeType;
    const char* name;
};

// One row per format: every table the loader and the thumbnail cache need.
constexpr std::array<FormatNames, 11> kFormats{{
    {FileFormat::Jpeg, "jpeg", "image/jpeg", "JPEG"},
    {FileFormat::Png, "png", "image/png", "PNG"},
    {FileFormat::Gif, "gif", "image/gif", "GIF"},
    {FileFormat::Bmp, "", "image/bmp", "BMP"},
    {FileFormat::Ico, "ico", "image/vnd.microsoft.icon", "ICO"},
    {FileFormat::Pcx, "", "image/vnd.zbrush.pcx", "PCX"},
    {FileFormat::Emf, "", "", "EMF"},
    {FileFormat::WebP, "webp", "image/webp", "WebP"},
    {FileFormat::Tiff, "tiff", "image/tiff", "TIFF"},
    {FileFormat::Heif, "", "image/heif", "HEIF"},
    {FileFormat::Avif, "", "image/avif", "AVIF"},
}};

// A linear search of the eleven rows; Unknown has no row, so it gets nullptr, and every lookup
// below then falls back to an empty result.
const FormatNames* namesOf(FileFormat format) {
    for (const FormatNames& row : kFormats)
        if (row.format == format)
            return &row;
    return nullptr;
}

// True only when all of `text` lies inside `head` from offset `at` on, so a short head gives false
// instead of being read past its end; the terminating nul of `text` is not compared.
bool startsWith(std::span<const std::byte> head, std::size_t at, const char* text) {
    const std::size_t n = std::strlen(text);
    return head.size() >= at + n && std::memcmp(head.data() + at, text, n) == 0;
}

// An ISO media file ("ftyp" box first) whose brands name a HEIF still picture: HEIC, AVIF, or the
// generic HEIF brands, with AVIF told apart by its brand among the compatible ones.
FileFormat heifBrand(std::span<const std::byte> head) {
    // Sixteen bytes are the least that hold the box size (0 to 3), "ftyp" (4 to 7), the major
    // brand (8 to 11) and the minor version (12 to 15).
    if (!startsWith(head, 4, "ftyp") || head.size() < 16)
        return FileFormat::Unknown;
    const auto byte = [&](std::size_t i) { return std::to_integer<std::uint32_t>(head[i]); };
    // The box size is big-endian: bytes 00 00 00 18 give 24, so brands are read at 8, 16 and 20,
    // and the loop stops at 24 because 24 + 4 > 24.
    const std::size_t boxSize = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    // Brands past the box or past the bytes held are never read; a box size under 12 leaves no
    // brand to check at all.
    const std::size_t end = std::min(head.size(), boxSize);
    static constexpr const char* kAvif[] = {"avif", "avis"};
    static constexpr const char* kHeic[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"};
    static constexpr const char* kGeneric[] = {"mif1", "msf1"};
    bool generic = false;
    bool heic = false;
    // The major brand at 8, then the compatible brands from 16 on (12 holds the minor version).
    for (std::size_t at = 8; at + 4 <= end; at += at == 8 ? 8 : 4) {
        // An AVIF brand returns at once, even when a HEIC or generic brand was seen earlier in the
        // list.
        for (const char* brand : kAvif)
            if (startsWith(head, at, brand))
                return FileFormat::Avif;
        for (const char* brand : kHeic)
            heic = heic || startsWith(head, at, brand);
        for (const char* brand : kGeneric)
            generic = generic || startsWith(head, at, brand);
    }
    // A HEIC brand and a generic brand both give Heif; with neither, the file is not taken as
    // HEIF.
    return heic || generic ? FileFormat::Heif : FileFormat::Unknown;
}

} // namespace

FileFormat sniffFormat(std::span<const std::byte> head) {
    // Past the end of `head`, b gives -1, which matches no byte value, so the fixed-signature
    // tests below fail on a short head.
    const auto b = [&head](std::size_t i) { return i < head.size() ? std::to_integer<int>(head[i]) : -1; };
    if (b(0) == 0xFF && b(1) == 0xD8 && b(2) == 0xFF)
        return FileFormat::Jpeg;
    if (startsWith(head, 0, "\x89PNG\r\n\x1a\n"))
        return FileFormat::Png;
    if (startsWith(head, 0, "GIF87a") || startsWith(head, 0, "GIF89a"))
        return FileFormat::Gif;
    if (startsWith(head, 0, "BM"))
        return FileFormat::Bmp;
    // Bytes 0 to 3 are the reserved word and type 1; bytes 4 and 5, the image count, must not both
    // be zero.
    if (b(0) == 0 && b(1) == 0 && b(2) == 1 && b(3) == 0 && (b(4) > 0 || b(5) > 0))
        return FileFormat::Ico;
    if (startsWith(head, 0, "RIFF") && startsWith(head, 8, "WEBP"))
        return FileFormat::WebP;
    // Classic and big TIFF, either byte order.
    if ((b(0) == 'I' && b(1) == 'I' && (b(2) == 42 || b(2) == 43) && b(3) == 0) ||
        (b(0) == 'M' && b(1) == 'M' && b(2) == 0 && (b(3) == 42 || b(3) == 43)))
        return FileFormat::Tiff;
    // The fixed signatures come first; the HEIF, EMF and PCX tests follow, and the bare bitmap
    // header last.
    if (const FileFormat heif = heifBrand(head); heif != FileFormat::Unknown)
        return heif;
    if (looksLikeEmf(head))
        return FileFormat::Emf;
    if (looksLikePcx(head))
        return FileFormat::Pcx;
    // Last: a bare bitmap header is recognised only by the plausibility of its fields.
    if (looksLikeDib(head))
        return FileFormat::Bmp;
    return FileFormat::Unknown;
}

// Empty both for Unknown and for formats with an own decoder.
QByteArray qtReaderName(FileFormat format) {
    const FormatNames* names = namesOf(format);
    return names ? QByteArray(names->qtReader) : QByteArray();
}

QString mimeType(FileFormat format) {
    const FormatNames* names = namesOf(format);
    return names ? QString::fromLatin1(names->mimeType) : QString();
}

// The empty type is refused first because Emf's row has an empty mimeType, and the loop would
// otherwise return Emf for it.
FileFormat formatOfMimeType(const QString& type) {
    if (type.isEmpty())
        return FileFormat::Unknown;
    for (const FormatNames& row : kFormats)
        if (type == QLatin1String(row.mimeType))
            return row.format;
    return FileFormat::Unknown;
}

// Unknown, having no row, gets an empty name.
QString formatName(FileFormat format) {
    const FormatNames* names = namesOf(format);
    return names ? QString::fromLatin1(names->name) : QString();
}

} // namespace picture
