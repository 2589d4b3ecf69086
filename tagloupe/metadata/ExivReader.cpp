// SPDX-License-Identifier: GPL-2.0-or-later
#include "tagloupe/metadata/ExivReader.h"

// exiv2 0.27 still hands out std::auto_ptr; keep its deprecation warnings out of this file only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <exception>
#include <limits>
#include <stdexcept>

namespace metadata {

namespace {

// The reader's log handler is a plain function, so its messages go into this one buffer; the
// component runs on the GUI thread only (and the fuzz target on one thread).
QString& collectedErrors() {
    static QString errors;
    return errors;
}

void collectLogMessage(int level, const char* message) {
    if (level >= Exiv2::LogMsg::error && collectedErrors().isEmpty())
        collectedErrors() = QString::fromUtf8(message).trimmed();
}

// Only the items of the standard TIFF and EXIF directories count. exiv2 also decodes maker notes
// into items of its own naming (and adds bookkeeping entries for them); the maker note itself stays
// one UNDEFINED item.
bool isStandardItem(const Exiv2::Exifdatum& datum) {
    return Exiv2::ExifTags::isExifGroup(datum.groupName());
}

// Lists the standard items of `exif` into `result`.
void listItems(const Exiv2::ExifData& exif, ExivResult& result) {
    result.items.reserve(exif.count());
    for (const Exiv2::Exifdatum& datum : exif) {
        if (!isStandardItem(datum))
            continue;
        const long size = datum.size();
        const long count = datum.count();
        if (size < 0 || count < 0 || count > std::numeric_limits<int>::max() || size > std::numeric_limits<int>::max())
            continue;
        std::vector<std::byte> bytes(static_cast<std::size_t>(size));
        if (size > 0)
            datum.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
        result.items.emplace_back(QString::fromStdString(datum.tagName()), static_cast<int>(datum.typeId()),
                                  static_cast<int>(count), std::move(bytes));
    }
}

/// Runs `read` (which fills the result's items), turning the reader's exceptions and logged errors
/// into the result's error.
template <typename Read> ExivResult guarded(std::size_t size, Read read) {
    ExivResult result;
    collectedErrors().clear();
    if (size > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        result.error = QStringLiteral("the file is too large.");
        result.failed = true;
        return result;
    }
    try {
        read(result);
    } catch (const Exiv2::AnyError& e) {
        result.items.clear();
        result.error = QString::fromUtf8(e.what()).trimmed();
        result.failed = true;
    } catch (const std::exception& e) {
        result.items.clear();
        result.error = QString::fromUtf8(e.what()).trimmed();
        result.failed = true;
    }
    if (result.error.isEmpty())
        result.error = collectedErrors();
    return result;
}

} // namespace

void quietExivLog() {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    Exiv2::LogMsg::setHandler(&collectLogMessage);
}

ExivResult readExifItems(std::span<const std::byte> data) {
    return guarded(data.size(), [&](ExivResult& result) {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data.data()),
                                                                static_cast<long>(data.size()));
        if (image.get() == nullptr) {
            result.error = QStringLiteral("the EXIF reader does not know this file type.");
            result.failed = true;
            return;
        }
        image->readMetadata();
        listItems(image->exifData(), result);
    });
}

ExivResult readExifBlock(std::span<const std::byte> tiff) {
    return guarded(tiff.size(), [&](ExivResult& result) {
        if (tiff.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("the EXIF block is too large.");
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                                  static_cast<std::uint32_t>(tiff.size()));
        listItems(exif, result);
    });
}

} // namespace metadata

#pragma GCC diagnostic pop
